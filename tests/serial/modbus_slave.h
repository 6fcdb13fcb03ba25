// A Modbus RTU slave from libmodbus, on its own thread, answering on the
// device side of a pty pair with registers the test knows.
#ifndef MF_TESTS_SERIAL_MODBUS_SLAVE_H
#define MF_TESTS_SERIAL_MODBUS_SLAVE_H

#include <atomic>
#include <cstdint>
#include <thread>

struct _modbus;
struct _modbus_mapping_t;

namespace mftest {

class ModbusSlave {
public:
    // Holding registers 0..kRegisters-1 hold registerValue(i).
    static constexpr int kRegisters = 0x80;
    static uint16_t registerValue(int address);

    // Serves on fd (the pty master) as unit address; the fd stays the
    // caller's.
    ModbusSlave(int fd, int address);
    ~ModbusSlave(); // stops the thread through its own wake-up handle
    ModbusSlave(const ModbusSlave &) = delete;
    ModbusSlave &operator=(const ModbusSlave &) = delete;

    bool ok() const { return thread_.joinable(); }
    // Requests answered, and frames refused (a bad CRC).
    int answered() const { return answered_.load(); }
    int refused() const { return refused_.load(); }
    // Waits until refused() reaches count; false at the deadline.
    bool waitRefused(int count) const;

private:
    void serve();

    _modbus *context_ = nullptr;
    _modbus_mapping_t *registers_ = nullptr;
    int fd_;
    int wake_ = -1; // an eventfd: readable means stop
    std::atomic<int> answered_{0}, refused_{0};
    std::thread thread_;
};

} // namespace mftest

#endif
