// libmodbus's objects as the simulated devices own them. Private to
// mf_simulated.
#ifndef MF_SIMULATED_MODBUS_HANDLES_H
#define MF_SIMULATED_MODBUS_HANDLES_H

#include <modbus.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace mfsim {

struct ModbusDeleter {
    void operator()(modbus_t *ctx) const { modbus_free(ctx); }
    void operator()(modbus_mapping_t *map) const { modbus_mapping_free(map); }
};

using ModbusContext = std::unique_ptr<modbus_t, ModbusDeleter>;
using ModbusMapping = std::unique_ptr<modbus_mapping_t, ModbusDeleter>;

// Holding registers from address 0 with these values and no other tables;
// null when libmodbus finds no memory.
ModbusMapping holdingRegisters(const std::vector<uint16_t> &values);

} // namespace mfsim

#endif
