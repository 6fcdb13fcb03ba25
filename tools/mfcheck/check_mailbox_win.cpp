// The mailbox against a simulated host thread that answers the request
// words as a host does, with the files in the run's scratch folder. The
// command loads no Qt of its own here, so the host's Qt mailbox service
// does not run in it.
#include "checks.h"

#include "state_record.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

namespace mfcheck {
namespace {

using Bytes = std::vector<uint8_t>;
using mfhost::MailboxWord;

Bytes fileBytes(const char *name)
{
    std::ifstream in(name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SimulatedHost {
public:
    explicit SimulatedHost(mfhost::StateRecord &record) : record_(record)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~SimulatedHost()
    {
        stop_ = true;
        thread_.join();
    }
    SimulatedHost(const SimulatedHost &) = delete;
    SimulatedHost &operator=(const SimulatedHost &) = delete;

    // What a client of the host's server would have sent, and what the
    // host sent on for "tcpwrite".
    void receive(const Bytes &bytes)
    {
        std::lock_guard lock(mutex_);
        held_.insert(held_.end(), bytes.begin(), bytes.end());
    }
    Bytes sent()
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    void run()
    {
        while (!stop_) {
            answer(MailboxWord::WriteRequest, [this] { sent_ = fileBytes("tcpwrite"); });
            answer(MailboxWord::ReadRequest, [this] {
                std::ofstream("tcpread", std::ios::binary | std::ios::trunc)
                    .write(reinterpret_cast<const char *>(held_.data()), std::streamsize(held_.size()));
                held_.clear();
            });
            answer(MailboxWord::CountsRequest, [this] {
                record_.store(MailboxWord::CountsValue, uint16_t(held_.size()));
            });
            answer(MailboxWord::ClearRequest, [this] { held_.clear(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    template <typename Work>
    void answer(MailboxWord word, Work work)
    {
        if (record_.load(word) != mfhost::kPending)
            return;
        {
            std::lock_guard lock(mutex_);
            work();
        }
        record_.store(word, 0);
    }

    mfhost::StateRecord &record_;
    std::mutex mutex_;
    Bytes held_, sent_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

Bytes bytesOf(const char *text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

void exchange(const ExportTable &e, Group &group, mfhost::StateRecord &record, SimulatedHost &host)
{
    const Bytes message = bytesOf("mfcheck mailbox write");
    const int32_t written = e.ServerwriteEthernet(message.data(), int32_t(message.size()), record.data());
    group.figure(strf("ServerwriteEthernet: %d, the host sent %zu of %zu bytes", written,
                      host.sent().size(), message.size()));
    if (written != 1 || host.sent() != message)
        group.differ({"ServerwriteEthernet of 21 bytes",
                      strf("library: %d, %zu bytes in tcpwrite; expected: 1, the 21 bytes", written,
                           host.sent().size()),
                      "tcpwrite holds the bytes when the request is raised"});
    const Bytes reply = bytesOf("reply from the server's client");
    host.receive(reply);
    const int32_t counted = e.ServerCountsEthernet(record.data());
    Bytes room(65535);
    const int32_t n = e.ServerreadEthernet(room.data(), record.data());
    room.resize(n > 0 ? size_t(n) : 0);
    group.figure(strf("ServerCountsEthernet %d, ServerreadEthernet %d bytes", counted, n));
    if (counted != int32_t(reply.size()) || room != reply)
        group.differ({"ServerCountsEthernet and ServerreadEthernet of 30 bytes",
                      strf("library: %d counted, %d read; expected: 30 and the same bytes", counted, n),
                      "the host's answer comes with its file and count"});
    host.receive(bytesOf("dropped"));
    const int32_t cleared = e.ServerClearEthernet(record.data());
    const int32_t after = e.ServerCountsEthernet(record.data());
    group.figure(strf("ServerClearEthernet %d, then ServerCountsEthernet %d", cleared, after));
    if (cleared != 1 || after != 0)
        group.differ({"ServerClearEthernet after 7 bytes",
                      strf("library: %d, then %d; expected: 1, 0", cleared, after),
                      "the host drops what it holds"});
}

// A read-only tcpwrite takes no byte: refused at once.
void readOnlyTarget(const ExportTable &e, Group &group, mfhost::StateRecord &record)
{
    const Bytes big(4096, 0x55);
    if (!SetFileAttributesA("tcpwrite", FILE_ATTRIBUTE_READONLY)) {
        group.skip("a read-only tcpwrite: the attribute cannot be set");
        return;
    }
    // Wine run by root, for one, writes it all the same.
    const HANDLE probe = CreateFileA("tcpwrite", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        SetFileAttributesA("tcpwrite", FILE_ATTRIBUTE_NORMAL);
        group.skip("a read-only tcpwrite: this machine writes it all the same");
        return;
    }
    const int32_t result = e.ServerwriteEthernet(big.data(), 4096, record.data());
    SetFileAttributesA("tcpwrite", FILE_ATTRIBUTE_NORMAL);
    group.figure(strf("ServerwriteEthernet of 4096 bytes to a read-only tcpwrite: %d", result));
    if (result != -1)
        group.differ({"ServerwriteEthernet to a read-only tcpwrite",
                      strf("library: %d; expected: -1", result),
                      "a tcpwrite that does not take every byte is refused at once"});
}

} // namespace

void checkMailbox(const Context &context, Group &group)
{
    char previous[MAX_PATH + 1] = {};
    const DWORD length = GetCurrentDirectoryA(sizeof previous, previous);
    if (length == 0 || length > MAX_PATH || !SetCurrentDirectoryA(context.scratch.c_str())) {
        group.fail("cannot work in the scratch folder " + context.scratch);
        return;
    }
    group.figure("files in " + context.scratch + ", answered by a simulated host thread");
    {
        auto record = std::make_unique<mfhost::StateRecord>();
        SimulatedHost host(*record);
        exchange(context.library.exports, group, *record, host);
        readOnlyTarget(context.library.exports, group, *record);
    }
    if (!SetCurrentDirectoryA(previous))
        group.fail("cannot go back to the folder the command started in");
}

} // namespace mfcheck
