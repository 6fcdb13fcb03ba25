/*
 * Builds a libmodbus mapping of holding registers alone, numbered from 0 and filled from values;
 * null if libmodbus cannot allocate it.
 */
#include "modbus_handles.h"

#include <algorithm>

namespace mfsim {

ModbusMapping holdingRegisters(const std::vector<uint16_t> &values)
{
    ModbusMapping map(modbus_mapping_new(0, 0, static_cast<int>(values.size()), 0));
    if (map)
        std::copy(values.begin(), values.end(), map->tab_registers);
    return map;
}

} // namespace mfsim
