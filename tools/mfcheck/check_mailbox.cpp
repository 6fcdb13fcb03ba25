// The mailbox against the host's own mailbox service and Ethernet server,
// run on threads of this command as a host runs them, with a client of the
// server on 127.0.0.1 and the files in the run's scratch folder.
#include "checks.h"
#include "loopback_peer.h"

#include "ethernet_server.h"
#include "mailbox_service.h"
#include "state_record.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <climits>
#include <memory>
#include <optional>

namespace mfcheck {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr int kStepMs = 5000;

Bytes bytesOf(const char *text) { return Bytes(text, text + std::char_traits<char>::length(text)); }

class MailboxCheck {
public:
    MailboxCheck(const Context &context, Group &group)
        : e_(context.library.exports), group_(group), record_(std::make_unique<mfhost::StateRecord>())
    {
    }

    bool start()
    {
        if (!server_.listen(0)) {
            group_.fail("the simulated host's Ethernet server cannot listen on 127.0.0.1");
            return false;
        }
        service_ = std::make_unique<mfhost::MailboxService>(*record_, QString::fromLatin1("."), server_);
        service_->start();
        client_ = connectToLoopback(server_.port());
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kStepMs);
        while (client_ && server_.clientCount() < 1 && Clock::now() < end)
            e_.DELAY(1);
        if (!client_ || server_.clientCount() < 1) {
            group_.fail("no client reached the simulated host's Ethernet server");
            return false;
        }
        return true;
    }

    void write()
    {
        const Bytes sent = bytesOf("mfcheck mailbox write");
        const Clock::time_point start = Clock::now();
        const int32_t result = e_.ServerwriteEthernet(sent.data(), int32_t(sent.size()), record_->data());
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const Bytes got = client_->receive(sent.size(), kStepMs);
        group_.figure(strf("ServerwriteEthernet: %d in %.1f ms, the server's client got %zu of %zu "
                           "bytes",
                           result, ms, got.size(), sent.size()));
        if (result != 1 || got != sent)
            group_.differ({"ServerwriteEthernet of 21 bytes",
                           strf("library: %d, %zu bytes at the client; expected: 1, the 21 bytes",
                                result, got.size()),
                           "the host sends tcpwrite's bytes once the request is answered"});
    }

    void read()
    {
        const Bytes sent = bytesOf("reply from the server's client");
        client_->send(sent);
        const int32_t want = int32_t(sent.size());
        int32_t counted = 0;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kStepMs);
        while (counted < want && Clock::now() < end)
            counted = e_.ServerCountsEthernet(record_->data());
        Bytes room(65535);
        const int32_t n = e_.ServerreadEthernet(room.data(), record_->data());
        room.resize(n > 0 ? size_t(n) : 0);
        group_.figure(strf("ServerCountsEthernet %d, ServerreadEthernet %d bytes", counted, n));
        if (counted != want || room != sent)
            group_.differ({strf("ServerCountsEthernet and ServerreadEthernet of %d bytes", want),
                           strf("library: %d counted, %d read; expected: %d and the same bytes",
                                counted, n, want),
                           "the host's answer comes with its file and count"});
    }

    void clear()
    {
        client_->send(bytesOf("dropped"));
        int32_t counted = 0;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kStepMs);
        while (counted < 7 && Clock::now() < end)
            counted = e_.ServerCountsEthernet(record_->data());
        const int32_t cleared = e_.ServerClearEthernet(record_->data());
        const int32_t after = e_.ServerCountsEthernet(record_->data());
        group_.figure(strf("ServerClearEthernet %d, then ServerCountsEthernet %d", cleared, after));
        if (counted != 7 || cleared != 1 || after != 0)
            group_.differ({"ServerClearEthernet after 7 bytes",
                           strf("library: %d counted, %d, then %d; expected: 7, 1, 0", counted,
                                cleared, after),
                           "the host drops what it holds"});
    }

    // A tcpwrite the file system will not take in full gives -1 at once.
    void refusedWrite()
    {
        const Bytes big(4096, 0x55);
        if (chmod("tcpwrite", 0444) != 0) {
            group_.skip("a read-only tcpwrite: its mode cannot be set");
        } else if (const int probe = open("tcpwrite", O_WRONLY | O_CLOEXEC); probe >= 0) {
            // root, for one, writes it all the same.
            close(probe);
            chmod("tcpwrite", 0644);
            group_.skip("a read-only tcpwrite: this user writes it all the same");
        } else {
            const int32_t result = e_.ServerwriteEthernet(big.data(), 4096, record_->data());
            chmod("tcpwrite", 0644);
            expectRefused("a read-only tcpwrite", result);
        }
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 1024;
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        const bool limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
        const int32_t result = limited ? e_.ServerwriteEthernet(big.data(), 4096, record_->data()) : 0;
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        if (limited)
            expectRefused("a tcpwrite held to 1024 bytes (a full disk)", result);
        else
            group_.skip("a full tcpwrite: the file size limit cannot be set");
    }

    void stop() { service_.reset(); }

private:
    void expectRefused(const std::string &target, int32_t result)
    {
        group_.figure(strf("ServerwriteEthernet of 4096 bytes to %s: %d", target.c_str(), result));
        if (result != -1)
            group_.differ({"ServerwriteEthernet to " + target,
                           strf("library: %d; expected: -1", result),
                           "a tcpwrite that does not take every byte is refused at once"});
    }

    const ExportTable &e_;
    Group &group_;
    std::unique_ptr<mfhost::StateRecord> record_;
    mfhost::EthernetServer server_;
    std::unique_ptr<mfhost::MailboxService> service_;
    std::unique_ptr<PeerConnection> client_;
};

} // namespace

void checkMailbox(const Context &context, Group &group)
{
    char previous[PATH_MAX];
    if (!getcwd(previous, sizeof previous) || chdir(context.scratch.c_str()) != 0) {
        group.fail("cannot work in the scratch folder " + context.scratch);
        return;
    }
    group.figure("files in " + context.scratch);
    {
        MailboxCheck check(context, group);
        if (check.start()) {
            check.write();
            check.read();
            check.clear();
            check.refusedWrite();
        }
        check.stop();
    }
    if (chdir(previous) != 0)
        group.fail("cannot go back to the folder the command started in");
}

} // namespace mfcheck
