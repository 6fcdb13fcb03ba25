#include "host.h"

#include "demo_devices.h"
#include "demo_macro.h"
#include "errors.h"
#include "ethernet_server.h"
#include "mailbox_service.h"
#include "posix_serial_port.h"
#include "simulated_devices.h"
#include "state_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QTemporaryDir>

#include <memory>
#include <thread>

namespace mfhost {
namespace {

// The state record and what answers its mailbox words. The service stops
// before the server it uses goes.
struct Mailbox {
    std::unique_ptr<StateRecord> record = std::make_unique<StateRecord>();
    QTemporaryDir directory;
    EthernetServer server;
    std::unique_ptr<MailboxService> service;
};

void startMailbox(Mailbox &mailbox, const HostOptions &options)
{
    // The library opens "tcpwrite" and "tcpread" in the current directory.
    if (!mailbox.directory.isValid() || !QDir::setCurrent(mailbox.directory.path()))
        throw StartError("cannot make a directory for the mailbox files");
    // Real clients may come from elsewhere; the demo's own stays on loopback.
    const QHostAddress address(options.serverPort ? QHostAddress::Any : QHostAddress::LocalHost);
    const quint16 port = options.serverPort.value_or(0);
    if (!mailbox.server.listen(port, address))
        throw StartError(strf("the Ethernet server cannot listen on port %u", port));
    mailbox.service = std::make_unique<MailboxService>(*mailbox.record, mailbox.directory.path(),
                                                       mailbox.server);
    mailbox.service->start();
}

// The demo's devices, standing in for what the options would name.
struct Devices {
    std::unique_ptr<SimulatedRtuSlave> meter;
    std::unique_ptr<SimulatedModbusTcpServer> counter;
    std::unique_ptr<SimulatedServerClient> client;
};

Devices startDemoDevices(quint16 serverPort)
{
    Devices devices;
    devices.meter = std::make_unique<SimulatedRtuSlave>(demo::kUnit, demo::kMeterRegisters);
    devices.counter = std::make_unique<SimulatedModbusTcpServer>(demo::kUnit, demo::kCounterRegisters);
    devices.client = std::make_unique<SimulatedServerClient>(
        serverPort, demo::kGreeting, demo::kAnswerPrefix.size() + demo::kGreeting.size(),
        demo::kTrailer);
    return devices;
}

std::unique_ptr<PosixSerialPort> openPort(int index, const std::string &spec)
{
    auto port = std::make_unique<PosixSerialPort>();
    if (!port->openPort(QString::fromStdString(spec)))
        throw StartError(strf("port %d: %s", index, port->errorString().toStdString().c_str()));
    return port;
}

MacroPlan planFor(const HostOptions &options, const Devices &devices)
{
    MacroPlan plan;
    plan.simulated = options.demo();
    plan.query = options.query;
    plan.modbusTcp = options.modbusTcp;
    if (devices.counter)
        plan.modbusTcp = Endpoint{"127.0.0.1", devices.counter->port()};
    plan.serverClient = plan.simulated || options.serverPort.has_value();
    return plan;
}

void describeSetup(Transcript &t, const Library &library, const Devices &devices,
                   const std::string *portTexts, const Mailbox &mailbox)
{
    t.section("host");
    t.note("library " + library.location() + ": all 41 exports resolved");
    for (int i = 0; i < 2; ++i)
        t.note(strf("port %d: %s", i, portTexts[i].empty() ? "none" : portTexts[i].c_str()));
    t.note(strf("Ethernet server on port %u; mailbox files in %s", mailbox.server.port(),
                mailbox.directory.path().toStdString().c_str()));
    if (devices.meter)
        t.note("demo: a simulated Modbus RTU meter answers on port 0, a Modbus TCP counter on "
               "127.0.0.1, and a client of the Ethernet server greets the macro");
}

// The macro runs on a thread of its own while this thread runs the event
// loop that services the library's client socket.
void runOnMacroThread(QCoreApplication &app, MacroCalls &calls, const MacroPlan &plan)
{
    std::thread macro([&] {
        runMacro(calls, plan);
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    macro.join();
}

void checkClientReply(Transcript &t, SimulatedServerClient &client)
{
    t.section("the Ethernet server's client");
    const std::string expected = demo::kAnswerPrefix + demo::kGreeting;
    const std::string got = client.waitForReply(15000);
    const auto *bytes = reinterpret_cast<const uint8_t *>(got.data());
    t.note("received " + quoted({bytes, got.size()}));
    t.check(got == expected, "the client got the macro's answer" +
                                 (client.error().empty() ? "" : " (" + client.error() + ")"));
}

} // namespace

int runHost(QCoreApplication &app, const HostOptions &options, const Library &library)
{
    Transcript transcript(stdout);
    Mailbox mailbox;
    startMailbox(mailbox, options);
    Devices devices;
    std::string portTexts[2] = {options.ports[0].value_or(""), options.ports[1].value_or("")};
    if (options.demo()) {
        devices = startDemoDevices(mailbox.server.port());
        portTexts[0] = devices.meter->devicePath() + ",9600,8N1";
    }
    std::unique_ptr<PosixSerialPort> ports[2];
    for (int i = 0; i < 2; ++i)
        if (!portTexts[i].empty())
            ports[i] = openPort(i, portTexts[i]);
    describeSetup(transcript, library, devices, portTexts, mailbox);

    MacroPlan plan = planFor(options, devices);
    plan.hasPort[0] = ports[0] != nullptr;
    plan.hasPort[1] = ports[1] != nullptr;
    MacroCalls calls(library.exports(), transcript, ports[0].get(), ports[1].get(),
                     mailbox.record->data());
    runOnMacroThread(app, calls, plan);
    if (devices.client)
        checkClientReply(transcript, *devices.client);
    return transcript.finish() ? 0 : 1;
}

} // namespace mfhost
