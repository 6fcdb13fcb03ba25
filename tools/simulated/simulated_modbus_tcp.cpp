/*
 * Serves holding registers over Modbus TCP on loopback. The constructor listens and records the
 * port before it starts the thread, which accepts one connection, answers its requests in turn and
 * then takes the next. Clients share one register map, filled from registers_ when the thread
 * starts, so a value one client writes is what the next one reads.
 */
#include "simulated_devices.h"
#include "modbus_handles.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mfsim {
namespace {

uint16_t boundPort(int socket)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// Answers one client until it hangs up or the server is stopped; false when
// stopped.
bool serveClient(modbus_t *ctx, modbus_mapping_t *map, int client, const StopSignal &stop,
                 std::atomic<int> &answered)
{
    uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        if (waitFor(client, stop, -1) != Wait::Ready)
            return false;
        const int length = modbus_receive(ctx, request);
        // A hang-up also makes the descriptor readable; modbus_receive then fails, which ends this
        // client but not the server.
        if (length < 0)
            return true;
        // An exception reply, such as one for an address past the registers, is sent too and so
        // counts as answered.
        if (length > 0 && modbus_reply(ctx, request, length, map) > 0)
            ++answered;
    }
}

} // namespace

SimulatedModbusTcpServer::SimulatedModbusTcpServer(int unit, std::vector<uint16_t> registers)
    : unit_(unit), registers_(std::move(registers))
{
    // Port 0: any free port, which port() then tells.
    ModbusContext ctx(modbus_new_tcp("127.0.0.1", 0));
    if (!ctx)
        throw DeviceError(std::string("cannot make a Modbus TCP server: ") + modbus_strerror(errno));
    listener_ = modbus_tcp_listen(ctx.get(), 1);
    if (listener_ < 0)
        throw DeviceError(std::string("cannot listen on 127.0.0.1: ") + modbus_strerror(errno));
    port_ = boundPort(listener_);
    thread_ = std::thread([this] { serve(); });
}

SimulatedModbusTcpServer::~SimulatedModbusTcpServer()
{
    // The thread polls listener_, so it has to end before the descriptor is closed.
    stop_.raise();
    if (thread_.joinable())
        thread_.join();
    close(listener_);
}

void SimulatedModbusTcpServer::serve()
{
    ModbusContext ctx(modbus_new_tcp("127.0.0.1", port_));
    const ModbusMapping map = holdingRegisters(registers_);
    if (!ctx || !map)
        return;
    modbus_set_slave(ctx.get(), unit_);
    bool running = true;
    while (running && waitFor(listener_, stop_, -1) == Wait::Ready) {
        // modbus_tcp_accept takes a pointer, so it gets a copy: listener_ must keep its value for
        // the next round and for the destructor.
        int listener = listener_;
        const int client = modbus_tcp_accept(ctx.get(), &listener);
        if (client < 0)
            continue;
        running = serveClient(ctx.get(), map.get(), client, stop_, answered_);
        modbus_close(ctx.get());
    }
}

} // namespace mfsim
