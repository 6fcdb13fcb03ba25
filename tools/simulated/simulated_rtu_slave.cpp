/*
 * Answers Modbus RTU on the master side of a pseudo-terminal whose slave side acts as the serial
 * port. One constructor opens and configures the pair; the other borrows a master descriptor,
 * leaves path_ empty and closes nothing at the end. Both start serve(), which takes one request at
 * a time from the line until stop_ is raised.
 */
#include "simulated_devices.h"
#include "modbus_handles.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mfsim {
namespace {

std::string systemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// The line carries bytes unchanged, whoever configures it later.
void makeRaw(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
}

} // namespace

SimulatedRtuSlave::SimulatedRtuSlave(int unit, std::vector<uint16_t> registers)
    : unit_(unit), registers_(std::move(registers))
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw DeviceError(systemError("cannot make a pseudo-terminal pair"));
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) != 0)
        throw DeviceError(systemError("cannot name the pseudo-terminal"));
    path_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        throw DeviceError(systemError("cannot open " + path_));
    // Without raw mode the terminal layer would alter frames: byte 0x03, the function code for
    // reading holding registers, is also Ctrl-C and would be taken as an interrupt.
    makeRaw(slave_);
    thread_ = std::thread([this] { serve(); });
}

SimulatedRtuSlave::SimulatedRtuSlave(int unit, std::vector<uint16_t> registers, int masterFd)
    : unit_(unit), registers_(std::move(registers)), master_(masterFd), ownsPair_(false)
{
    thread_ = std::thread([this] { serve(); });
}

SimulatedRtuSlave::~SimulatedRtuSlave()
{
    stop_.raise();
    if (thread_.joinable())
        thread_.join();
    if (!ownsPair_)
        return;
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
}

void SimulatedRtuSlave::serve()
{
    // libmodbus works on the master's descriptor; the device name it is
    // given is never opened.
    ModbusContext ctx(modbus_new_rtu("/dev/null", 9600, 'N', 8, 1));
    const ModbusMapping map = holdingRegisters(registers_);
    if (!ctx || !map)
        return;
    modbus_set_slave(ctx.get(), unit_);
    modbus_set_socket(ctx.get(), master_);
    // Limits the wait for a request to one second, so that a wake-up with nothing to read cannot
    // keep the thread inside modbus_receive, where it does not see stop_.
    modbus_set_indication_timeout(ctx.get(), 1, 0);
    uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    while (waitFor(master_, stop_, -1) == Wait::Ready) {
        const int length = modbus_receive(ctx.get(), request);
        // A frame for another unit gives length 0 and changes neither counter.
        if (length > 0 && modbus_reply(ctx.get(), request, length, map.get()) > 0)
            ++answered_;
        else if (length < 0)
            ++refused_;
    }
}

} // namespace mfsim
