/*
 * Serves one Modbus TCP client from a background thread. The constructor prepares the registers
 * and the listening socket before starting the thread; the destructor raises the stop flag and
 * joins the thread before releasing what it uses. After a failed setup no thread runs, and the
 * destructor frees whatever was made.
 */
#include "modbus_server_posix.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace mftest {

namespace {

// Waits for fd to become readable in slices, so that stopping is seen soon.
bool readable(int fd, const std::atomic<bool> &stopping)
{
    // At most 500 slices of 20 ms, about 10 s, after which a silent client is given up.
    for (int slice = 0; slice < 500 && !stopping; ++slice) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) == 1)
            return true;
    }
    return false;
}

} // namespace

ModbusServer::ModbusServer(const std::vector<uint16_t> &registers)
{
    context_ = modbus_new_tcp("127.0.0.1", 0);
    mapping_ = modbus_mapping_new(0, 0, static_cast<int>(registers.size()), 0);
    if (!context_ || !mapping_)
        return;
    for (size_t i = 0; i < registers.size(); ++i)
        mapping_->tab_registers[i] = registers[i];
    listener_ = modbus_tcp_listen(context_, 1);
    if (listener_ < 0)
        return;
    // Port 0 let the system choose, so the real port is asked for here, before the caller can read
    // it.
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ModbusServer::~ModbusServer()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        close(listener_);
    modbus_mapping_free(mapping_);
    if (context_) {
        modbus_close(context_);
        modbus_free(context_);
    }
}

void ModbusServer::serve()
{
    if (!readable(listener_, stopping_))
        return;
    // The accept call takes a pointer, so it gets a copy and listener_ stays as the destructor
    // needs it.
    int listener = listener_;
    if (modbus_tcp_accept(context_, &listener) < 0)
        return;
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    const int client = modbus_get_socket(context_);
    while (readable(client, stopping_)) {
        const int length = modbus_receive(context_, query);
        if (length < 0)
            break; // the client closed
        if (length > 0 && modbus_reply(context_, query, length, mapping_) >= 0)
            ++answered_;
    }
}

} // namespace mftest
