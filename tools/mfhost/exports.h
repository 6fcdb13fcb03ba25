// The library's exports as the host resolves them: one pointer per name, of
// the type MacroFunction.h gives it, filled by name from the loaded file.
#pragma once

#include "MacroFunction.h"
#include "constructor_entry.h"

#include <string>
#include <vector>

namespace mfhost {

struct ExportTable {
    MF_ADDSUM_FN ADDSUM;
    MF_ASCII2DEC_FN ASCII2DEC;
    MF_ASCII2FLOAT_FN ASCII2FLOAT;
    MF_ASCII2HEX_FN ASCII2HEX;
    MF_BCD2BIN_FN BCD2BIN;
    MF_BIN2BCD_FN BIN2BCD;
    MF_CRC_FN CRC;
    MF_ClearEthernet_FN ClearEthernet;
    MF_CountsEthernet_FN CountsEthernet;
    MF_CurrentTime_FN CurrentTime;
    MF_DEC2ASCII_FN DEC2ASCII;
    MF_DELAY_FN DELAY;
    MF_FLOAT2ASCII_FN FLOAT2ASCII;
    MF_GETBIT_FN GETBIT;
    MF_GETSYSTIME_FN GETSYSTIME;
    MF_GetTime_FN GetTime;
    MF_HEX2ASCII_FN HEX2ASCII;
    MF_HIByte_FN HIByte;
    MF_HIWord_FN HIWord;
    MF_INVBIT_FN INVBIT;
    MF_InitEthernet_FN InitEthernet;
    MF_LOByte_FN LOByte;
    MF_LOWord_FN LOWord;
    MF_MakeTime_FN MakeTime;
    MF_SETBIT_FN SETBIT;
    MF_SETSYSTIME_FN SETSYSTIME;
    MF_SWAPB_FN SWAPB;
    MF_SWAPW_FN SWAPW;
    MF_ServerClearEthernet_FN ServerClearEthernet;
    MF_ServerCountsEthernet_FN ServerCountsEthernet;
    MF_ServerreadEthernet_FN ServerreadEthernet;
    MF_ServerwriteEthernet_FN ServerwriteEthernet;
    MF_XORSUM_FN XORSUM;
    ConstructorEntry constructComplete;
    ConstructorEntry constructBase;
    MF_comByteAvailable_FN comByteAvailable;
    MF_comClear_FN comClear;
    MF_getFromCom_FN getFromCom;
    MF_readEthernet_FN readEthernet;
    MF_sendToCom_FN sendToCom;
    MF_writeEthernet_FN writeEthernet;
};

inline constexpr int kExportCount = 41;

// The loaded library; unloads on destruction.
class Library {
public:
    // Loads path (a bare file name goes through the loader's search) and
    // resolves all 41 exports. Throws StartError naming each missing one.
    explicit Library(const std::string &path);
    ~Library();
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    const ExportTable &exports() const { return table_; }
    // Where the loader found the file.
    const std::string &location() const { return location_; }

private:
    void *handle_ = nullptr;
    ExportTable table_{};
    std::string location_;
};

} // namespace mfhost
