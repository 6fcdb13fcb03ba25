// MacroFunction.dll as a host's loader sees it: resolved by name and by
// ordinal, called through the pointers it hands out.
#include "export_table.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdint>

namespace {

using mftest::kExportTable;

class Loaded : public ::testing::Test {
protected:
    // Each test takes its own reference to the DLL and gives it back in TearDown, so a pointer
    // from byName(), byOrdinal() or function() must not outlive the test body.
    void SetUp() override
    {
        library = LoadLibraryA("MacroFunction.dll");
        ASSERT_NE(library, nullptr) << "LoadLibrary failed, error " << GetLastError();
    }
    void TearDown() override
    {
        // TearDown runs even when the ASSERT in SetUp has failed, so the handle may still be null
        // here.
        if (library) {
            EXPECT_NE(FreeLibrary(library), FALSE);
        }
    }
    FARPROC byName(const char *name) const { return GetProcAddress(library, name); }
    FARPROC byOrdinal(uintptr_t ordinal) const
    {
        // GetProcAddress takes an ordinal in the low 16 bits of the name pointer with the rest
        // zero, so it must stay below 65536.
        return GetProcAddress(library, reinterpret_cast<LPCSTR>(ordinal));
    }
    template <typename Function>
    Function *function(const char *name) const
    {
        // The cast checks nothing: the caller must spell out the export's exact signature, __cdecl
        // included.
        return reinterpret_cast<Function *>(reinterpret_cast<void *>(byName(name)));
    }
    HMODULE library = nullptr;
};

TEST_F(Loaded, EveryNameResolvesToTheEntryOfItsOrdinal)
{
    for (size_t i = 0; i < kExportTable.size(); ++i) {
        const FARPROC entry = byName(kExportTable[i]);
        EXPECT_NE(entry, nullptr) << kExportTable[i];
        // The table counts from 0 and ordinals from 1: index 0, ADDSUM, is ordinal 1.
        EXPECT_EQ(byOrdinal(i + 1), entry) << kExportTable[i] << " is not ordinal " << i + 1;
    }
    // 41 names fill ordinals 1 to 41, so 42 is the first one past the end.
    EXPECT_EQ(byOrdinal(42), nullptr);
}

TEST_F(Loaded, DecoratedNamesDoNotResolve)
{
    for (const char *name : {"_CRC", "CRC@8", "_CRC@8", "__ZN13MacroFunctionC1Ev", "crc"})
        EXPECT_EQ(byName(name), nullptr) << name;
}

TEST_F(Loaded, CallsThroughResolvedPointersGiveTheExportsResults)
{
    const auto crc = function<int32_t __cdecl(const uint8_t *, int32_t)>("CRC");
    const auto swapw = function<int32_t __cdecl(int32_t)>("SWAPW");
    const auto makeTime = function<uint32_t __cdecl(int32_t, int32_t, int32_t, int32_t, int32_t,
                                                    int32_t)>("MakeTime");
    ASSERT_TRUE(crc && swapw && makeTime);
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // 0x4B37 is the published check value of the Modbus CRC-16 over the digits 1 to 9.
    EXPECT_EQ(crc(check, 9), 0x4B37);
    EXPECT_EQ(swapw(0x12345678), 0x56781234);
    // 2017 is no leap year, so 29 February does not exist and all ones come back.
    EXPECT_EQ(makeTime(2017, 2, 29, 0, 0, 0), 0xFFFFFFFFu);
}

} // namespace
