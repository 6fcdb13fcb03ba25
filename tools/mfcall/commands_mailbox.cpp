// The mailbox exports against a state record of mfcall's own:
//   mfcall ServerCountsEthernet 5020 + DELAY 5000 + ServerCountsEthernet 5020
//     + ServerreadEthernet 5020 + ServerwriteEthernet "6F 6B" 2 5020
// HOST, in the place of the record, is a TCP port: a mailbox service of mfcall's own that answers at once,
// with its Ethernet server on 127.0.0.1 at that port (0 takes a free one; the
// port is printed), started once per text and serving every later call
// naming the same text. HOST - is a record that nobody answers: every call
// gives up after 2.01 s. The files are in the current directory.
#include "args.h"

#include "ethernet_server.h"
#include "mailbox_service.h"

#include "MacroFunction.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace mfcall {
namespace {

using mfhost::MailboxWord;

// The server's thread runs an event loop, which needs an application object.
// Made before the hosts, it outlives them.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "mfcall";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

struct Host {
    std::unique_ptr<mfhost::StateRecord> record = std::make_unique<mfhost::StateRecord>();
    std::unique_ptr<mfhost::EthernetServer> server;
    std::unique_ptr<mfhost::MailboxService> service;
};

Host startHost(const std::string &text)
{
    Host host;
    if (text == "-")
        return host;
    const int32_t port = parseInt(text);
    if (port < 0 || port > 65535)
        throw UsageError("not a TCP port: '" + text + "'");
    host.server = std::make_unique<mfhost::EthernetServer>();
    if (!host.server->listen(static_cast<quint16>(port)))
        throw UsageError("cannot listen on 127.0.0.1:" + text);
    host.service = std::make_unique<mfhost::MailboxService>(*host.record, QDir::currentPath(),
                                                            *host.server);
    host.service->start();
    std::printf("  mailbox host on 127.0.0.1:%u\n", unsigned{host.server->port()});
    return host;
}

mfhost::StateRecord &record(const std::string &text)
{
    ensureApplication();
    static std::map<std::string, Host> hosts;
    auto found = hosts.find(text);
    if (found == hosts.end())
        found = hosts.emplace(text, startHost(text)).first;
    return *found->second.record;
}

void printWord(const char *name, const mfhost::StateRecord &r, MailboxWord word)
{
    std::printf("  %s = %u\n", name, unsigned{r.load(word)});
}

void serverWrite(void *symbol, const Args &a)
{
    const std::vector<uint8_t> data = parseHex(a[0]);
    const int32_t length = parseInt(a[1]);
    checkLength("ServerwriteEthernet", length, data.size());
    mfhost::StateRecord &r = record(a[2]);
    printInt(callText("ServerwriteEthernet", {shownBytes(a[0]), a[1], a[2]}),
             as<MF_ServerwriteEthernet_FN>(symbol)(data.data(), length, r.data()));
    printWord("writeRequest", r, MailboxWord::WriteRequest);
}

void serverRead(void *symbol, const Args &a)
{
    mfhost::StateRecord &r = record(a[0]);
    std::vector<uint8_t> buffer(mfhost::MailboxService::kMaxDelivery);
    const int32_t copied = as<MF_ServerreadEthernet_FN>(symbol)(buffer.data(), r.data());
    printInt(callText("ServerreadEthernet", {"buffer", a[0]}), copied);
    printBytes("buffer", {buffer.data(), copied > 0 ? size_t(copied) : 0});
    printWord("readRequest", r, MailboxWord::ReadRequest);
}

void serverCounts(void *symbol, const Args &a)
{
    mfhost::StateRecord &r = record(a[0]);
    printInt(callText("ServerCountsEthernet", a), as<MF_ServerCountsEthernet_FN>(symbol)(r.data()));
    printWord("countsRequest", r, MailboxWord::CountsRequest);
}

void serverClear(void *symbol, const Args &a)
{
    mfhost::StateRecord &r = record(a[0]);
    printInt(callText("ServerClearEthernet", a), as<MF_ServerClearEthernet_FN>(symbol)(r.data()));
    printWord("clearRequest", r, MailboxWord::ClearRequest);
}

const Command kCommands[] = {
    {"ServerwriteEthernet", "BYTES length HOST", 3, serverWrite},
    {"ServerreadEthernet", "HOST", 1, serverRead},
    {"ServerCountsEthernet", "HOST", 1, serverCounts},
    {"ServerClearEthernet", "HOST", 1, serverClear},
};

} // namespace

std::span<const Command> mailboxCommands() { return kCommands; }

} // namespace mfcall
