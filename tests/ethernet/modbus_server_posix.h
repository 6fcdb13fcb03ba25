// A libmodbus Modbus TCP server on 127.0.0.1, serving holding registers to
// one client on a thread of its own until it is destroyed.
#ifndef MF_TESTS_MODBUS_SERVER_POSIX_H
#define MF_TESTS_MODBUS_SERVER_POSIX_H

#include <modbus.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace mftest {

class ModbusServer {
public:
    // Holding registers 0.. hold registers, in order.
    explicit ModbusServer(const std::vector<uint16_t> &registers);
    ~ModbusServer();
    ModbusServer(const ModbusServer &) = delete;
    ModbusServer &operator=(const ModbusServer &) = delete;

    uint16_t port() const { return port_; }
    bool listening() const { return listener_ >= 0; }
    // Requests answered so far.
    int answered() const { return answered_; }

private:
    void serve();

    modbus_t *context_ = nullptr;
    modbus_mapping_t *mapping_ = nullptr;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

} // namespace mftest

#endif
