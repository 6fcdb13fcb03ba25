/*
 * Loads the library and fills an ExportTable by name, refusing a file that lacks any of the
 * exports. The Library constructor loads the file, lets a Resolver look up each slot, and throws
 * StartError if loading failed or names are missing. A constructed Library therefore has a pointer
 * in every slot, and callers need no null checks.
 */
#include "errors.h"
#include "exports.h"
#include "library_platform.h"

namespace mfhost {
namespace {

// Resolves names one by one and remembers those the file lacks.
class Resolver {
public:
    explicit Resolver(void *handle) : handle_(handle) {}

    // The cast takes its type from the slot, so each name must be paired with its own slot; the
    // compiler cannot notice a mismatch. A missing name does not stop the search, so that one
    // error can list them all.
    template <typename Fn>
    void operator()(Fn &slot, const char *name)
    {
        void *symbol = findExport(handle_, name);
        if (symbol)
            slot = reinterpret_cast<Fn>(symbol);
        else
            missing_.push_back(name);
    }

    const std::vector<std::string> &missing() const { return missing_; }

private:
    void *handle_;
    std::vector<std::string> missing_;
};

// In the order of the export ordinals.
void resolveAll(Resolver &r, ExportTable &t)
{
    // A new export needs a slot in ExportTable, an entry here and a higher kExportCount.
    r(t.ADDSUM, "ADDSUM"), r(t.ASCII2DEC, "ASCII2DEC"), r(t.ASCII2FLOAT, "ASCII2FLOAT");
    r(t.ASCII2HEX, "ASCII2HEX"), r(t.BCD2BIN, "BCD2BIN"), r(t.BIN2BCD, "BIN2BCD");
    r(t.CRC, "CRC"), r(t.ClearEthernet, "ClearEthernet"), r(t.CountsEthernet, "CountsEthernet");
    r(t.CurrentTime, "CurrentTime"), r(t.DEC2ASCII, "DEC2ASCII"), r(t.DELAY, "DELAY");
    r(t.FLOAT2ASCII, "FLOAT2ASCII"), r(t.GETBIT, "GETBIT"), r(t.GETSYSTIME, "GETSYSTIME");
    r(t.GetTime, "GetTime"), r(t.HEX2ASCII, "HEX2ASCII"), r(t.HIByte, "HIByte");
    r(t.HIWord, "HIWord"), r(t.INVBIT, "INVBIT"), r(t.InitEthernet, "InitEthernet");
    r(t.LOByte, "LOByte"), r(t.LOWord, "LOWord"), r(t.MakeTime, "MakeTime");
    r(t.SETBIT, "SETBIT"), r(t.SETSYSTIME, "SETSYSTIME"), r(t.SWAPB, "SWAPB");
    r(t.SWAPW, "SWAPW"), r(t.ServerClearEthernet, "ServerClearEthernet");
    r(t.ServerCountsEthernet, "ServerCountsEthernet");
    r(t.ServerreadEthernet, "ServerreadEthernet");
    r(t.ServerwriteEthernet, "ServerwriteEthernet"), r(t.XORSUM, "XORSUM");
    // C++ gives no way to take a constructor's address, so both are looked up by their Itanium ABI
    // names: C1 is the complete-object constructor, C2 the base-object one.
    r(t.constructComplete, "_ZN13MacroFunctionC1Ev");
    r(t.constructBase, "_ZN13MacroFunctionC2Ev");
    r(t.comByteAvailable, "comByteAvailable"), r(t.comClear, "comClear");
    r(t.getFromCom, "getFromCom"), r(t.readEthernet, "readEthernet");
    r(t.sendToCom, "sendToCom"), r(t.writeEthernet, "writeEthernet");
}

// CRC and DELAY give "CRC, DELAY"; an empty list gives an empty text.
std::string joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

Library::Library(const std::string &path)
{
    std::string error;
    handle_ = loadLibrary(path, &location_, &error);
    if (!handle_)
        throw StartError("cannot load the library " + path + ": " + error);
    Resolver resolver(handle_);
    resolveAll(resolver, table_);
    if (!resolver.missing().empty()) {
        const auto &missing = resolver.missing();
        // The destructor does not run when a constructor throws, so the handle is released here.
        // The missing names are the resolver's own strings and stay usable afterwards.
        unloadLibrary(handle_);
        throw StartError(location_ + " lacks " + std::to_string(missing.size()) + " of the " +
                         std::to_string(kExportCount) + " exports: " + joined(missing));
    }
}

Library::~Library() { unloadLibrary(handle_); }

} // namespace mfhost
