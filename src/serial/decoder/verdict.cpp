/*
 * Decides which calling convention a Qt 4 core DLL follows from the code of seven exported member
 * functions. judge first turns away images that are invalid, not a DLL, not named like a Qt 4 core
 * or built with MSVC, then runs the probes. Four go through fromThis and three through fromReturn,
 * each adding a line of evidence and a vote. Unless the votes agree, the verdict is that it cannot
 * tell, with a reason.
 */
#include "serial/decoder/verdict.h"

#include "serial/decoder/function_scan.h"

#include <cctype>

namespace mf::decoder {

namespace {

struct Probe {
    const char *symbol;
    const char *name;
    // Stays 0 in the probes for fromThis, which does not read it. A probe for fromReturn needs a
    // non-zero value, or a plain ret would count as thiscall.
    uint16_t thiscallPops = 0; // bytes of arguments a thiscall return pops
};

// Each reads only a member of this: the first read shows where this is.
constexpr Probe kThisProbes[] = {
    {"_ZNK7QObject6threadEv", "QObject::thread() const"},
    {"_ZNK9QIODevice6isOpenEv", "QIODevice::isOpen() const"},
    {"_ZNK9QIODevice10isReadableEv", "QIODevice::isReadable() const"},
    {"_ZNK9QIODevice10isWritableEv", "QIODevice::isWritable() const"},
};
// Each takes stack arguments: thiscall pops them (ret $n), the older
// convention leaves them to the caller (ret).
constexpr Probe kReturnProbes[] = {
    {"_ZN7QObject12blockSignalsEb", "QObject::blockSignals(bool)", 4},
    {"_ZN9QIODevice4readEPcx", "QIODevice::read(char *, qint64)", 12},
    {"_ZN9QIODevice5writeEPKcx", "QIODevice::write(const char *, qint64)", 12},
};
// QObject::thread() const as MSVC names it.
constexpr const char *kMsvcThread = "?thread@QObject@@QBEPAVQThread@@XZ";

std::string lower(std::string_view text)
{
    std::string out(text);
    // tolower is defined for unsigned char values and EOF, so a negative char must be cast first.
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Convention fromThis(const PeImage &image, const CodeView &code, const Probe &probe,
                    std::vector<std::string> &evidence)
{
    const Convention found = thisSource(image, code);
    switch (found) {
    case Convention::Gcc47AndLater:
        evidence.push_back(std::string(probe.name) + " reads this from %ecx");
        break;
    case Convention::BeforeGcc47:
        evidence.push_back(std::string(probe.name) + " reads this from the stack");
        break;
    case Convention::CannotTell:
        evidence.push_back(std::string(probe.name) + ": no read of this found");
        break;
    }
    return found;
}

// A bool fills one 4-byte stack slot, and a pointer with a qint64 takes 4 + 8 = 12 bytes, hence
// the expected pops. For read, 12 means thiscall and 0 the older convention; 8 would fit neither
// and gives CannotTell.
Convention fromReturn(const PeImage &image, const CodeView &code, const Probe &probe, std::vector<std::string> &evidence)
{
    const auto popped = bytesPoppedOnReturn(image, code);
    if (!popped) {
        evidence.push_back(std::string(probe.name) + ": no single form of return found");
        return Convention::CannotTell;
    }
    evidence.push_back(std::string(probe.name) + " ends in "
                       + (*popped ? "ret $" + std::to_string(*popped) : std::string("ret")));
    if (*popped == probe.thiscallPops)
        return Convention::Gcc47AndLater;
    return *popped == 0 ? Convention::BeforeGcc47 : Convention::CannotTell;
}

std::string missing(const Probe &probe)
{
    return std::string("does not export ") + probe.name + " (" + probe.symbol + ")";
}

Verdict cannotTell(std::string reason, std::vector<std::string> evidence = {})
{
    return {Convention::CannotTell, std::move(reason), std::move(evidence)};
}

} // namespace

// QtCore<infix>4.dll, the infix empty or "d".
bool isQt4CoreName(std::string_view dllName)
{
    const std::string name = lower(dllName);
    // The two fixed parts have 6 and 5 characters, so 11 is the shortest match. The length test
    // must come first: for a name under 5 characters size() - 5 would wrap and compare would
    // throw.
    return name.size() >= 11 && name.compare(0, 6, "qtcore") == 0
           && name.compare(name.size() - 5, 5, "4.dll") == 0;
}

bool isImportedQtCore(std::string_view dllName)
{
    return lower(dllName) == lower(kImportedQtCore);
}

Verdict judge(const PeImage &image)
{
    if (!image.valid())
        return cannotTell(image.error());
    if (!image.isDll())
        return cannotTell("not a DLL");
    const auto dllName = image.exportedDllName();
    if (!dllName)
        return cannotTell("exports nothing: not Qt 4's QtCore4.dll");
    if (!isQt4CoreName(*dllName))
        return cannotTell("the DLL calls itself " + std::string(*dllName)
                          + ", not Qt 4's QtCore4.dll");
    // Tested before the probes, whose symbols use GCC's mangling, so that an MSVC build gets this
    // reason and not one about a missing export.
    if (image.exportedCode(kMsvcThread))
        return cannotTell("exports MSVC's names: a Qt built with MSVC, whose C++ conventions "
                          "MacroFunction.dll does not have");
    Verdict v;
    std::vector<Convention> found;
    for (const Probe &probe : kThisProbes) {
        const auto code = image.exportedCode(probe.symbol);
        if (!code)
            return cannotTell(missing(probe), std::move(v.evidence));
        // An undecided probe does not end the run, so the evidence goes on to the remaining
        // functions. A missing export does end it, keeping the lines gathered so far.
        found.push_back(fromThis(image, *code, probe, v.evidence));
    }
    for (const Probe &probe : kReturnProbes) {
        const auto code = image.exportedCode(probe.symbol);
        if (!code)
            return cannotTell(missing(probe), std::move(v.evidence));
        found.push_back(fromReturn(image, *code, probe, v.evidence));
    }
    for (const Convention c : found) {
        // The second test matters when found[0] is itself CannotTell: votes equal to it would
        // otherwise pass as agreement.
        if (c != found[0] || c == Convention::CannotTell)
            return cannotTell("the machine code gives no consistent answer", std::move(v.evidence));
    }
    v.convention = found[0];
    return v;
}

} // namespace mf::decoder
