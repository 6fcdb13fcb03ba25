/*
 * Answers Modbus RTU requests on a given descriptor from a background thread, so that a test can
 * talk to a real slave. The constructor fills the register table and then starts the thread, which
 * polls the descriptor beside an eventfd. The destructor writes to that eventfd and joins before
 * it frees what the thread uses. The two counters are atomic because the test reads them while the
 * thread runs.
 */
#include "modbus_slave.h"
#include "pty_pair.h"

#include <modbus.h>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace mftest {

uint16_t ModbusSlave::registerValue(int address)
{
    // The three of the well-known example request 11 03 00 6B 00 03.
    switch (address) {
    case 0x6B: return 0xAE41;
    case 0x6C: return 0x5652;
    case 0x6D: return 0x4340;
    // Address 5, for example, gives 0x1005, so a reply shifted by one register shows.
    default: return static_cast<uint16_t>(0x1000 + address);
    }
}

ModbusSlave::ModbusSlave(int fd, int address) : fd_(fd)
{
    // The device name is unused: the context serves the descriptor given.
    context_ = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    registers_ = modbus_mapping_new(0, 0, kRegisters, 0);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // An early return leaves the thread unstarted, so ok() is false and the destructor frees
    // whatever was made.
    if (!context_ || !registers_ || wake_ < 0 || modbus_set_slave(context_, address) != 0 ||
        modbus_set_socket(context_, fd) != 0)
        return;
    for (int i = 0; i < kRegisters; ++i)
        registers_->tab_registers[i] = registerValue(i);
    thread_ = std::thread([this] { serve(); });
}

ModbusSlave::~ModbusSlave()
{
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0)
        ::close(wake_);
    if (registers_)
        modbus_mapping_free(registers_);
    // modbus_free leaves the descriptor open: it is the pty pair's.
    if (context_)
        modbus_free(context_);
}

void ModbusSlave::serve()
{
    std::vector<uint8_t> query(MODBUS_RTU_MAX_ADU_LENGTH);
    for (;;) {
        // Rebuilt on each pass, so revents is zero when poll is interrupted and the loop just goes
        // round again.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Checked before the request, so stopping wins over pending input.
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int length = modbus_receive(context_, query.data());
        // A length of 0 is a frame libmodbus ignored, such as one for another unit; it counts as
        // neither answered nor refused.
        if (length > 0 && modbus_reply(context_, query.data(), length, registers_) > 0)
            answered_.fetch_add(1);
        else if (length < 0)
            refused_.fetch_add(1);
    }
}

bool ModbusSlave::waitRefused(int count) const
{
    // No handle to wait on: the count is the slave thread's own.
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (refused() < count) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace mftest
