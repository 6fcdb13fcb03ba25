// The library's exports as the host resolves them: one typed pointer per
// name, filled by name from the loaded file.
#pragma once

#include "MacroFunction.h"
#include "constructor_entry.h"

#include <string>
#include <vector>

namespace mfhost {

struct ExportTable {
    decltype(&::ADDSUM) ADDSUM;
    decltype(&::ASCII2DEC) ASCII2DEC;
    decltype(&::ASCII2FLOAT) ASCII2FLOAT;
    decltype(&::ASCII2HEX) ASCII2HEX;
    decltype(&::BCD2BIN) BCD2BIN;
    decltype(&::BIN2BCD) BIN2BCD;
    decltype(&::CRC) CRC;
    decltype(&::ClearEthernet) ClearEthernet;
    decltype(&::CountsEthernet) CountsEthernet;
    decltype(&::CurrentTime) CurrentTime;
    decltype(&::DEC2ASCII) DEC2ASCII;
    decltype(&::DELAY) DELAY;
    decltype(&::FLOAT2ASCII) FLOAT2ASCII;
    decltype(&::GETBIT) GETBIT;
    decltype(&::GETSYSTIME) GETSYSTIME;
    decltype(&::GetTime) GetTime;
    decltype(&::HEX2ASCII) HEX2ASCII;
    decltype(&::HIByte) HIByte;
    decltype(&::HIWord) HIWord;
    decltype(&::INVBIT) INVBIT;
    decltype(&::InitEthernet) InitEthernet;
    decltype(&::LOByte) LOByte;
    decltype(&::LOWord) LOWord;
    decltype(&::MakeTime) MakeTime;
    decltype(&::SETBIT) SETBIT;
    decltype(&::SETSYSTIME) SETSYSTIME;
    decltype(&::SWAPB) SWAPB;
    decltype(&::SWAPW) SWAPW;
    decltype(&::ServerClearEthernet) ServerClearEthernet;
    decltype(&::ServerCountsEthernet) ServerCountsEthernet;
    decltype(&::ServerreadEthernet) ServerreadEthernet;
    decltype(&::ServerwriteEthernet) ServerwriteEthernet;
    decltype(&::XORSUM) XORSUM;
    ConstructorEntry constructComplete;
    ConstructorEntry constructBase;
    decltype(&::comByteAvailable) comByteAvailable;
    decltype(&::comClear) comClear;
    decltype(&::getFromCom) getFromCom;
    decltype(&::readEthernet) readEthernet;
    decltype(&::sendToCom) sendToCom;
    decltype(&::writeEthernet) writeEthernet;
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
