// What the demo's simulated devices hold, and so what its macro must read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mfhost::demo {

// Both Modbus devices answer as unit 1, registers from 0.
inline constexpr int kUnit = 1;

// A meter on serial port 0: an energy count in BCD, then a firmware
// version as two ASCII digits.
inline const std::vector<uint16_t> kMeterRegisters = {0x1234, 0x3432};
inline constexpr int32_t kMeterEnergy = 1234;
inline constexpr int32_t kMeterVersion = 42;

// A counter on Modbus TCP: one 32-bit count over two registers, low word
// first, as many devices store it.
inline const std::vector<uint16_t> kCounterRegisters = {0xE240, 0x0001};
inline constexpr int32_t kCounterValue = 123456;

// The client of the host's Ethernet server: a greeting with a zero byte in
// it, the macro's answer to it, and a trailer the macro discards.
inline const std::string kGreeting("PING\0 7", 7);
inline const std::string kAnswerPrefix = "OK:";
inline const std::string kTrailer = "BYE";

} // namespace mfhost::demo
