/*
 * Checks the code that tells from a DLL's machine code which calling convention its member
 * functions use. Whole files go as bytes through PeImage into judge(), whose Verdict carries a
 * convention, a reason and the evidence; the same is done for an image laid out as in memory.
 * Short hand-written byte sequences go through CodeView straight to thisSource() and
 * bytesPoppedOnReturn(), so those tests need no DLL. The last tests cut, alter or invent files and
 * require that damage leads to CannotTell or the right answer, not to the opposite one. Tests that
 * need built DLLs or an installed Qt 4 skip themselves where these are absent.
 */
#include "serial/decoder/function_scan.h"
#include "serial/decoder/pe_image.h"
#include "serial/decoder/verdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace mf::decoder;

// A file that cannot be opened gives an empty vector, and a read that fails midway gives the bytes
// so far, so callers assert on the size before they trust a verdict.
std::vector<uint8_t> readBytes(const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        uint8_t block[65536];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0)
            bytes.insert(bytes.end(), block, block + n);
        std::fclose(f);
    }
    return bytes;
}

// Tries to open the file for reading, so one that is there but unreadable counts as absent and its
// test is skipped.
bool exists(const std::string &path)
{
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// Takes the bytes by value: a caller that needs them again passes a copy, and one that is done
// with them moves them in.
Verdict judgeBytes(std::vector<uint8_t> bytes)
{
    return judge(PeImage(std::move(bytes)));
}

std::string builtDll(const char *folder, const char *file = "QtCore4.dll")
{
    return std::string(MF_TEST_DLLS) + "/" + folder + "/" + file;
}

// MF_TEST_DLLS is the folder of the built DLLs, and its first character being the terminator means
// that none were built. GTEST_SKIP returns from the enclosing function, so this belongs directly
// in a test body, ahead of any use of the files.
#define SKIP_WITHOUT_BUILT_DLLS()                                                                  \
    if (!*MF_TEST_DLLS)                                                                         \
    GTEST_SKIP() << "no MinGW compiler for i686: no test DLLs were built"

struct DllCase {
    const char *folder;
    const char *file;
    Convention expected;
    const char *reason; // part of the reason when it cannot tell
};

// Accepted builds come mostly in new and old pairs with the same options, so that an option which
// changes the entry code is tried under both conventions. judge() receives only bytes and no path,
// so the refusals over a wrong name must come from what the image itself says, not from the name
// of the file on disk.
const DllCase kDlls[] = {
    {"new-O2", "QtCore4.dll", Convention::Gcc47AndLater, ""},
    {"old-O2", "QtCore4.dll", Convention::BeforeGcc47, ""},
    {"new-O0", "QtCore4.dll", Convention::Gcc47AndLater, ""},
    {"old-O0", "QtCore4.dll", Convention::BeforeGcc47, ""},
    {"new-frame", "QtCore4.dll", Convention::Gcc47AndLater, ""},
    {"old-frame", "QtCore4.dll", Convention::BeforeGcc47, ""},
    {"old-Os", "QtCore4.dll", Convention::BeforeGcc47, ""},
    {"new-stack-protector", "QtCore4.dll", Convention::Gcc47AndLater, ""},
    {"old-stack-protector", "QtCore4.dll", Convention::BeforeGcc47, ""},
    {"new-realigned", "QtCore4.dll", Convention::Gcc47AndLater, ""},
    {"old-realigned", "QtCore4.dll", Convention::BeforeGcc47, ""},
    {"old-debug", "QtCored4.dll", Convention::BeforeGcc47, ""},
    {"mixed", "QtCore4.dll", Convention::CannotTell, "no consistent answer"},
    {"qt5-name", "Qt5Core.dll", Convention::CannotTell, "not Qt 4's QtCore4.dll"},
    {"no-qt-exports", "QtCore4.dll", Convention::CannotTell, "does not export QObject::thread"},
    {"unrelated", "unrelated.dll", Convention::CannotTell, "not Qt 4's QtCore4.dll"},
    {"msvc", "QtCore4.dll", Convention::CannotTell, "built with MSVC"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DllCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const DllCase &c, std::ostream *os)
{
    *os << c.folder << "/" << c.file;
}

class BuiltDll : public testing::TestWithParam<DllCase> {};

TEST_P(BuiltDll, NamesItsConventionOrSaysWhyNot)
{
    SKIP_WITHOUT_BUILT_DLLS();
    const DllCase &c = GetParam();
    const std::vector<uint8_t> bytes = readBytes(builtDll(c.folder, c.file));
    // Empty input is also judged CannotTell, so without this check a missing DLL could pass for
    // one that was rightly refused.
    ASSERT_FALSE(bytes.empty()) << builtDll(c.folder, c.file);
    const Verdict v = judgeBytes(bytes);
    EXPECT_EQ(v.convention, c.expected) << v.reason;
    EXPECT_NE(v.reason.find(c.reason), std::string::npos) << v.reason;
}

INSTANTIATE_TEST_SUITE_P(Decoder, BuiltDll, testing::ValuesIn(kDlls),
                         [](const testing::TestParamInfo<DllCase> &param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so new-O2 becomes new_O2. The names must also differ from
                             // each other, so a folder can stand in the table only once.
                             std::string name = param.param.folder;
                             for (char &ch : name)
                                 ch = ch == '-' ? '_' : ch;
                             return name;
                         });

struct PrefixCase {
    const char *name;
    const char *dll;
    Convention expected;
};

void PrintTo(const PrefixCase &c, std::ostream *os)
{
    *os << c.dll;
}

class QtPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(QtPrefix, QtCore4NamesTheBuildsConvention)
{
    const PrefixCase &c = GetParam();
    // Each prefix is skipped on its own, so a machine with just one of the two still tests that
    // one.
    if (!exists(c.dll))
        GTEST_SKIP() << c.dll << " is absent (no such Qt 4 prefix on this machine)";
    const Verdict v = judgeBytes(readBytes(c.dll));
    EXPECT_EQ(v.convention, c.expected) << v.reason;
    // The convention alone could be right on partial evidence; the count shows that nothing
    // expected went unread in a real QtCore4.dll.
    EXPECT_EQ(v.evidence.size(), 7u);
}

INSTANTIATE_TEST_SUITE_P(Decoder, QtPrefix,
                         testing::Values(PrefixCase{"Gcc47AndLater", MF_QT4_CORE,
                                                    Convention::Gcc47AndLater},
                                         PrefixCase{"BeforeGcc47", MF_QT4_OLD_CORE,
                                                    Convention::BeforeGcc47}),
                         [](const testing::TestParamInfo<PrefixCase> &param) {
                             return std::string(param.param.name);
                         });

// A file laid out as the loader maps it: headers, then each section's raw
// bytes at its address, the rest zero.
std::vector<uint8_t> mapLikeTheLoader(const std::vector<uint8_t> &file)
{
    // Reads four bytes, lowest first. The top byte is widened to unsigned before its shift,
    // because a value of 0x80 or more would not fit a signed int. Nothing here checks bounds, so
    // the file must be a whole, well-formed DLL.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16
                                     | uint32_t{file[at + 3]} << 24);
    };
    const size_t pe = u32(0x3c);
    const size_t sections = file[pe + 6] | file[pe + 7] << 8;
    // The optional header follows the 4-byte signature and the 20-byte file header; the section
    // table follows the optional header, whose size is read from the file header.
    const size_t optional = pe + 24;
    const size_t table = optional + (file[pe + 20] | file[pe + 21] << 8);
    // Sized by the image size the header declares and filled with zeros, so gaps between sections
    // and data without raw bytes read as zero.
    std::vector<uint8_t> image(u32(optional + 56), 0);
    std::memcpy(image.data(), file.data(), u32(optional + 60));
    for (size_t i = 0; i < sections; ++i) {
        const size_t at = table + 40 * i;
        // Raw data is padded to the file's alignment and can be longer than the section. With
        // 0x1400 raw bytes and a virtual size of 0x1234, only 0x1234 are copied; a section without
        // raw bytes copies nothing.
        const uint32_t rawSize = std::min(u32(at + 16), u32(at + 8));
        std::memcpy(image.data() + u32(at + 12), file.data() + u32(at + 20), rawSize);
    }
    return image;
}

TEST(MappedImage, ReadsAsItsFileReads)
{
    SKIP_WITHOUT_BUILT_DLLS();
    for (const char *folder : {"new-O2", "old-O2", "old-Os", "new-frame"}) {
        const std::vector<uint8_t> file = readBytes(builtDll(folder));
        ASSERT_GT(file.size(), 4096u) << folder;
        const std::vector<uint8_t> image = mapLikeTheLoader(file);
        const Verdict fromFile = judgeBytes(file);
        // mapped() gets a bare pointer and no length, so the vector has to stay alive while
        // judge() reads from it.
        const Verdict fromImage = judge(PeImage::mapped(image.data()));
        // Checked first, since two refusals would also compare equal below.
        EXPECT_NE(fromImage.convention, Convention::CannotTell) << folder << ": " << fromImage.reason;
        EXPECT_EQ(fromImage.convention, fromFile.convention) << folder;
        EXPECT_EQ(fromImage.evidence, fromFile.evidence) << folder;
    }
}

// Entry code as compilers write it, one case per way of reaching this.
TEST(FunctionScan, ThisSourceFromEntryCode)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> code;
        Convention expected;
    };
    // The stack cases depend on following %esp. On entry the return address is at 0(%esp) and the
    // first argument at 4(%esp). One push moves that argument to 8(%esp), and sub $12 moves it to
    // 16(%esp), because 12 + 4 = 16. An offset that does not land on the argument, or an %esp that
    // can no longer be followed, has to give CannotTell.
    const Case cases[] = {
        {"mov 4(%ecx),%eax; ret", {0x8b, 0x41, 0x04, 0xc3}, Convention::Gcc47AndLater},
        {"mov %ecx,-4(%ebp) at -O0", {0x55, 0x89, 0xe5, 0x83, 0xec, 0x04, 0x89, 0x4d, 0xfc},
         Convention::Gcc47AndLater},
        {"cmpl $0,0x4c(%ecx)", {0x83, 0x79, 0x4c, 0x00, 0x0f, 0x95, 0xc0, 0xc3}, Convention::Gcc47AndLater},
        {"mov 4(%esp),%eax", {0x8b, 0x44, 0x24, 0x04, 0x8b, 0x40, 0x04, 0xc3}, Convention::BeforeGcc47},
        {"push %ebx; mov 8(%esp),%eax", {0x53, 0x8b, 0x44, 0x24, 0x08, 0x5b, 0xc3},
         Convention::BeforeGcc47},
        {"sub $12,%esp; mov 16(%esp),%eax", {0x83, 0xec, 0x0c, 0x8b, 0x44, 0x24, 0x10},
         Convention::BeforeGcc47},
        {"push %ebp; mov %esp,%ebp; mov 8(%ebp),%eax", {0x55, 0x89, 0xe5, 0x8b, 0x45, 0x08},
         Convention::BeforeGcc47},
        {"push %ebx; mov 4(%esp),%eax reads the saved %ebx",
         {0x53, 0x8b, 0x44, 0x24, 0x04, 0x5b, 0xc3}, Convention::CannotTell},
        {"and $-16,%esp loses the offsets", {0x83, 0xe4, 0xf0, 0x8b, 0x44, 0x24, 0x04, 0xc3},
         Convention::CannotTell},
        {"lea 4(%esp),%eax takes an address, reads nothing", {0x8d, 0x44, 0x24, 0x04, 0xc3},
         Convention::CannotTell},
        {"push %edi; lea 8(%esp),%edi; realign; mov %ecx,%ebx",
         {0x57, 0x8d, 0x7c, 0x24, 0x08, 0x83, 0xe4, 0xe0, 0xff, 0x77, 0xfc, 0x55, 0x89, 0xe5,
          0x57, 0x89, 0xcb},
         Convention::Gcc47AndLater},
        {"lea 4(%esp),%ecx; realign; mov (%ecx),%ebx",
         {0x8d, 0x4c, 0x24, 0x04, 0x83, 0xe4, 0xe0, 0xff, 0x71, 0xfc, 0x55, 0x89, 0xe5, 0x51,
          0x8b, 0x19},
         Convention::BeforeGcc47},
        {"incl 4 (an absolute address) is no argument", {0xff, 0x05, 0x04, 0, 0, 0, 0xc3},
         Convention::CannotTell},
        {"the argument pointer overwritten", {0x8d, 0x4c, 0x24, 0x04, 0x8b, 0x08, 0x8b, 0x19},
         Convention::CannotTell},
        {"%ecx written before it is read", {0xb9, 0, 0, 0, 0, 0x8b, 0x41, 0x04, 0xc3},
         Convention::CannotTell},
        {"a call before any read", {0xe8, 0, 0, 0, 0, 0x8b, 0x41, 0x04}, Convention::CannotTell},
        {"an address-size prefix", {0x67, 0x8b, 0x41, 0x04}, Convention::CannotTell},
        {"cut inside an instruction", {0x8b, 0x44, 0x24}, Convention::CannotTell},
    };
    // An image without bytes, so the answers can come only from the code in the view.
    const PeImage none({});
    for (const Case &c : cases) {
        const CodeView view{c.code.data(), c.code.size(), 0x1000};
        EXPECT_EQ(thisSource(none, view), c.expected) << c.what;
    }
}

TEST(FunctionScan, BytesPoppedByEveryReachableReturn)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> code;
        std::optional<uint16_t> expected;
    };
    // Branch targets count from the end of the instruction. In the trap case, 74 03 at offset 0
    // goes to 2 + 3 = 5, where the call goes to 10 + 1 = 11, the trap 0f 0b. The c3 at offset 10
    // is therefore not reached, and the answer stays 4. In the last case the code at 11 has a path
    // that returns, so the walk goes on to that c3, finds 0 against 4 and gives no answer.
    const Case cases[] = {
        {"ret", {0xc3}, 0},
        {"ret $4 after a bit-field update",
         {0x53, 0x8b, 0x59, 0x04, 0x88, 0x53, 0x10, 0x5b, 0xc2, 0x04, 0x00},
         4},
        {"both paths of a branch ret $4", {0x74, 0x03, 0xc2, 0x04, 0x00, 0xc2, 0x04, 0x00}, 4},
        {"paths that disagree", {0x74, 0x01, 0xc3, 0xc2, 0x04, 0x00}, std::nullopt},
        {"a jump over data", {0xeb, 0x02, 0xff, 0xff, 0xc3}, 0},
        {"a tail call out of reach", {0xe9, 0x00, 0x00, 0x01, 0x00}, std::nullopt},
        {"a loop without a return", {0xeb, 0xfe}, std::nullopt},
        {"nothing decodable", {0x67, 0x67}, std::nullopt},
        // The next function's ret follows a call that does not come back.
        {"a call to a trap ends its path",
         {0x74, 0x03, 0xc2, 0x04, 0x00, 0xe8, 0x01, 0x00, 0x00, 0x00, 0xc3, 0x0f, 0x0b}, 4},
        {"a call to code that returns goes on",
         {0xe8, 0x03, 0x00, 0x00, 0x00, 0xc2, 0x04, 0x00, 0xc3}, 4},
        {"a call to a function that may return goes on",
         {0x74, 0x03, 0xc2, 0x04, 0x00, 0xe8, 0x01, 0x00, 0x00, 0x00, 0xc3, 0x74, 0x01, 0xc3, 0x0f,
          0x0b},
         std::nullopt},
    };
    const PeImage none({});
    for (const Case &c : cases) {
        const CodeView view{c.code.data(), c.code.size(), 0x1000};
        EXPECT_EQ(bytesPoppedOnReturn(none, view), c.expected) << c.what;
    }
}

// Every cut within the headers leaves too little to read; later cuts may
// lose the code, never turn the answer round.
TEST(DamagedDll, TruncatedFileCannotTellOrKeepsItsAnswer)
{
    SKIP_WITHOUT_BUILT_DLLS();
    for (const char *folder : {"new-O2", "old-O2"}) {
        const std::vector<uint8_t> whole = readBytes(builtDll(folder));
        ASSERT_GT(whole.size(), 4096u);
        const Convention right = judgeBytes(whole).convention;
        // If the whole file gave no answer, every cut could match it and the test would prove
        // nothing.
        ASSERT_NE(right, Convention::CannotTell);
        // Steps of 7 up to 1022 cover the headers closely, starting with an empty file; from 1029
        // on the step is a 64th of the file. The size check above keeps that step at 64 or more,
        // so the loop moves on.
        for (size_t cut = 0; cut < whole.size(); cut += cut < 1024 ? 7 : whole.size() / 64) {
            const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
            const Convention got = judgeBytes(part).convention;
            if (cut < 1024)
                EXPECT_EQ(got, Convention::CannotTell) << folder << " cut at " << cut;
            else
                EXPECT_TRUE(got == right || got == Convention::CannotTell)
                    << folder << " cut at " << cut;
        }
    }
}

// One changed byte anywhere (headers, tables, code) must not crash and must
// not give the other convention: that needs all three functions to change.
TEST(DamagedDll, ChangedByteNeverGivesTheOtherConvention)
{
    SKIP_WITHOUT_BUILT_DLLS();
    for (const char *folder : {"new-O2", "old-O2"}) {
        const std::vector<uint8_t> whole = readBytes(builtDll(folder));
        ASSERT_FALSE(whole.empty());
        const Convention right = judgeBytes(whole).convention;
        const Convention other = right == Convention::Gcc47AndLater ? Convention::BeforeGcc47
                                                                    : Convention::Gcc47AndLater;
        // A fixed seed, set again for each folder, makes a failure repeatable.
        uint32_t state = 12345;
        for (int i = 0; i < 3000; ++i) {
            // A linear congruential generator that relies on unsigned arithmetic wrapping at 32
            // bits.
            state = state * 1664525u + 1013904223u;
            std::vector<uint8_t> changed = whole;
            // The place comes from the higher bits, as the low bits of such a generator repeat
            // quickly. The first 1500 rounds stay within the first 1024 bytes, which uniform picks
            // over the whole file would seldom hit.
            const size_t at = (state >> 8) % (i < 1500 ? 1024 : changed.size());
            // Flips one bit, chosen by the low three bits of the state. Unlike storing a random
            // value, this is certain to change the byte.
            changed[at] = static_cast<uint8_t>(changed[at] ^ (1u << (state & 7)));
            EXPECT_NE(judgeBytes(std::move(changed)).convention, other) << folder << " at " << at;
        }
    }
}

TEST(DamagedDll, GarbageCannotTell)
{
    std::vector<uint8_t> noise(70000);
    uint32_t state = 99;
    for (uint8_t &b : noise) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    // The noise is passed as a copy, because it is altered and judged again below.
    EXPECT_EQ(judgeBytes(noise).convention, Convention::CannotTell);
    // A plausible start: MZ, and the PE header just after it.
    noise[0] = 'M';
    noise[1] = 'Z';
    // The offset of the PE header, lowest byte first: 0x40, directly behind the 64-byte DOS
    // header.
    noise[0x3c] = 0x40;
    noise[0x3d] = noise[0x3e] = noise[0x3f] = 0;
    // The signature and the i386 machine number are right, but the section count, sizes and
    // addresses after them are still noise, so the reader gets past the first checks and meets
    // fields that point anywhere.
    const uint8_t pe[] = {'P', 'E', 0, 0, 0x4c, 0x01};
    std::copy(std::begin(pe), std::end(pe), noise.begin() + 0x40);
    EXPECT_EQ(judgeBytes(noise).convention, Convention::CannotTell);
    EXPECT_EQ(judgeBytes({}).convention, Convention::CannotTell);
}

} // namespace
