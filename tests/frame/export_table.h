// The library's export table: every name it exports, in ordinal order from 1.
#ifndef MF_TESTS_EXPORT_TABLE_H
#define MF_TESTS_EXPORT_TABLE_H

#include <array>

namespace mftest {

// The position is the ordinal less one, so a name put in or taken out shifts the ordinals of all
// names after it. The names stand in byte order: capitals, then the underscore, then small
// letters. A new count also touches the tests that spell out 41 or 42.
inline constexpr std::array<const char *, 41> kExportTable = {
    "ADDSUM", "ASCII2DEC", "ASCII2FLOAT", "ASCII2HEX", "BCD2BIN", "BIN2BCD", "CRC",
    "ClearEthernet", "CountsEthernet", "CurrentTime", "DEC2ASCII", "DELAY", "FLOAT2ASCII",
    "GETBIT", "GETSYSTIME", "GetTime", "HEX2ASCII", "HIByte", "HIWord", "INVBIT",
    "InitEthernet", "LOByte", "LOWord", "MakeTime", "SETBIT", "SETSYSTIME", "SWAPB", "SWAPW",
    "ServerClearEthernet", "ServerCountsEthernet", "ServerreadEthernet", "ServerwriteEthernet",
    "XORSUM", "_ZN13MacroFunctionC1Ev", "_ZN13MacroFunctionC2Ev", "comByteAvailable",
    "comClear", "getFromCom", "readEthernet", "sendToCom", "writeEthernet",
};

} // namespace mftest

#endif
