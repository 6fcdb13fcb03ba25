// Simulated devices, each on a thread of its own, for mfhost's demo and the
// tests: a Modbus RTU slave behind a pseudo-terminal, a Modbus TCP server on
// 127.0.0.1 (both libmodbus), and a client of a host's Ethernet server.
// Constructors throw DeviceError when the device cannot be set up;
// destructors stop and join the thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mfsim {

struct DeviceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A pipe whose read end wakes a device thread out of poll().
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal &) = delete;
    StopSignal &operator=(const StopSignal &) = delete;
    void raise();
    int fd() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
};

enum class Wait { Ready, Stopped, TimedOut };
// Polls fd for input (or for output when writable is set) along with stop;
// timeoutMs -1 waits for ever.
Wait waitFor(int fd, const StopSignal &stop, int timeoutMs, bool writable = false);

// Answers Modbus RTU requests on the master side of a pseudo-terminal pair,
// with holding registers 0.. holding registers.
class SimulatedRtuSlave {
public:
    // On a pair of its own: the host opens devicePath(), the slave side, as
    // its serial port.
    SimulatedRtuSlave(int unit, std::vector<uint16_t> registers);
    // On masterFd, the master side of a pair the caller holds and closes.
    SimulatedRtuSlave(int unit, std::vector<uint16_t> registers, int masterFd);
    ~SimulatedRtuSlave();
    SimulatedRtuSlave(const SimulatedRtuSlave &) = delete;
    SimulatedRtuSlave &operator=(const SimulatedRtuSlave &) = delete;
    const std::string &devicePath() const { return path_; }
    // Requests answered, and frames libmodbus refused (a bad CRC, ...).
    int answered() const { return answered_.load(); }
    int refused() const { return refused_.load(); }

private:
    void serve();

    int unit_;
    std::vector<uint16_t> registers_;
    int master_ = -1;
    int slave_ = -1; // held open so the master never sees the line hang up
    bool ownsPair_ = true;
    std::string path_;
    std::atomic<int> answered_{0}, refused_{0};
    StopSignal stop_;
    std::thread thread_;
};

// Answers Modbus TCP requests from one client at a time on 127.0.0.1.
class SimulatedModbusTcpServer {
public:
    SimulatedModbusTcpServer(int unit, std::vector<uint16_t> registers);
    ~SimulatedModbusTcpServer();
    SimulatedModbusTcpServer(const SimulatedModbusTcpServer &) = delete;
    SimulatedModbusTcpServer &operator=(const SimulatedModbusTcpServer &) = delete;
    uint16_t port() const { return port_; }
    // Requests answered so far.
    int answered() const { return answered_.load(); }

private:
    void serve();

    int unit_;
    std::vector<uint16_t> registers_;
    std::atomic<int> answered_{0};
    int listener_ = -1;
    uint16_t port_ = 0;
    StopSignal stop_;
    std::thread thread_;
};

// Connects to the host's Ethernet server, trying again until connectMs has
// passed, sends greeting, waits for a reply of replySize bytes, then sends
// trailer and stays connected until stopped.
class SimulatedServerClient {
public:
    SimulatedServerClient(uint16_t serverPort, std::string greeting, size_t replySize,
                          std::string trailer, int connectMs = 15000);
    ~SimulatedServerClient();
    SimulatedServerClient(const SimulatedServerClient &) = delete;
    SimulatedServerClient &operator=(const SimulatedServerClient &) = delete;

    // The bytes received so far, once replySize have come or timeoutMs ran out.
    std::string waitForReply(int timeoutMs);
    // What went wrong on the client's side, empty when nothing did.
    std::string error() const;

private:
    void run();
    bool tryConnect();
    bool connectToServer();
    bool sendAll(const std::string &bytes);
    bool receiveReply();
    void finish(const std::string &error);

    uint16_t serverPort_;
    int connectMs_;
    std::string greeting_;
    size_t replySize_;
    std::string trailer_;
    int socket_ = -1;
    StopSignal stop_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string received_;
    std::string error_;
    bool replied_ = false;
    std::thread thread_;
};

} // namespace mfsim
