/* MacroFunction.h as C and as every C++ a host may use: each export's
 * pointer type must take the export itself. Compiled, never run. */
#include "MacroFunction.h"

#define MF_TAKES(name)                                                          \
    {                                                                           \
        MF_##name##_FN pointer = name;                                          \
        (void)pointer;                                                          \
    }

int mf_header_modes(void);

int mf_header_modes(void)
{
    MF_TAKES(SWAPB) MF_TAKES(SWAPW) MF_TAKES(HIByte) MF_TAKES(LOByte)
    MF_TAKES(HIWord) MF_TAKES(LOWord) MF_TAKES(GETBIT) MF_TAKES(SETBIT)
    MF_TAKES(INVBIT) MF_TAKES(BCD2BIN) MF_TAKES(BIN2BCD) MF_TAKES(ASCII2HEX)
    MF_TAKES(HEX2ASCII) MF_TAKES(ASCII2DEC) MF_TAKES(DEC2ASCII)
    MF_TAKES(ASCII2FLOAT) MF_TAKES(FLOAT2ASCII) MF_TAKES(ADDSUM)
    MF_TAKES(XORSUM) MF_TAKES(CRC) MF_TAKES(GetTime) MF_TAKES(MakeTime)
    MF_TAKES(CurrentTime) MF_TAKES(GETSYSTIME) MF_TAKES(SETSYSTIME)
    MF_TAKES(DELAY) MF_TAKES(comByteAvailable) MF_TAKES(sendToCom)
    MF_TAKES(getFromCom) MF_TAKES(comClear) MF_TAKES(InitEthernet)
    MF_TAKES(writeEthernet) MF_TAKES(readEthernet) MF_TAKES(ClearEthernet)
    MF_TAKES(CountsEthernet) MF_TAKES(ServerwriteEthernet)
    MF_TAKES(ServerreadEthernet) MF_TAKES(ServerCountsEthernet)
    MF_TAKES(ServerClearEthernet)
    /* A port is passed on as an opaque pointer, in C as in C++. */
    {
        QextSerialPort *none = 0;
        return comByteAvailable(none, none, 0);
    }
}
