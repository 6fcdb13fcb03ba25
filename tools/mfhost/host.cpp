/*
 * Sets up what the macro needs, runs it once and turns the transcript into an exit status. The
 * mailbox comes first, since the demo's devices are told the port its server got; then the serial
 * ports are opened, the setup is noted and the plan is made from the options and the opened ports.
 * The macro runs on a second thread while the calling thread runs the Qt event loop, and the demo
 * client's reply is checked after both have ended. A StartError on the way goes to the caller.
 */
#include "host.h"

#include "errors.h"
#include "ethernet_server.h"
#include "demo_devices.h"
#include "demo_values.h"
#include "demo_macro.h"
#include "host_platform.h"
#include "mailbox_directory.h"
#include "mailbox_service.h"
#include "state_record.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QMetaObject>

#include <memory>
#include <thread>

namespace mfhost {
namespace {

// The state record and what answers its mailbox words. The service stops
// before the server it uses goes.
struct Mailbox {
    // Members are destroyed in reverse order, so the record and the directory, which the service
    // is also given, outlast it too.
    std::unique_ptr<StateRecord> record = std::make_unique<StateRecord>();
    MailboxDirectory directory;
    EthernetServer server;
    std::unique_ptr<MailboxService> service;
};

void startMailbox(Mailbox &mailbox, const HostOptions &options)
{
    // The library opens "tcpwrite" and "tcpread" in the current directory.
    if (mailbox.directory.path().isEmpty() || !QDir::setCurrent(mailbox.directory.path()))
        throw StartError("cannot make a directory for the mailbox files");
    // Real clients may come from elsewhere; the demo's own stays on loopback.
    const bool loopback = options.demoValues();
    const QHostAddress address(loopback ? QHostAddress::LocalHost : QHostAddress::Any);
    // Without a given port this is 0, by which a TCP listener asks the system to pick one, so
    // later code reads the number from mailbox.server.port(), not from the options.
    const quint16 port = options.serverPort.value_or(0);
    if (!mailbox.server.listen(port, address))
        throw StartError(strf("the Ethernet server cannot listen on port %u", port));
    mailbox.service = std::make_unique<MailboxService>(*mailbox.record, mailbox.directory.path(),
                                                       mailbox.server);
    mailbox.service->start();
}

// devices is null outside the demo. hasPort keeps its false defaults here; runHost sets it from
// the ports it opened.
MacroPlan planFor(const HostOptions &options, const DemoDevices *devices)
{
    MacroPlan plan;
    plan.simulated = options.demoValues();
    plan.query = options.query;
    plan.modbusTcp = devices ? devices->counter() : options.modbusTcp;
    plan.serverClient = options.demo() || options.serverPort.has_value();
    return plan;
}

void describeSetup(Transcript &t, const Library &library, const HostOptions &options,
                   const std::string *portTexts, const Mailbox &mailbox)
{
    t.section("host");
    t.note("library " + library.location() + ": all " + std::to_string(kExportCount) +
           " exports resolved");
    for (int i = 0; i < 2; ++i)
        t.note(strf("port %d: %s", i, portTexts[i].empty() ? "none" : portTexts[i].c_str()));
    t.note(strf("Ethernet server on port %u; mailbox files in %s", mailbox.server.port(),
                mailbox.directory.path().toStdString().c_str()));
    if (options.demo())
        t.note("demo: a simulated Modbus RTU meter answers on port 0, a Modbus TCP counter on "
               "127.0.0.1, and a client of the Ethernet server greets the macro");
    else if (options.demoDevices)
        t.note("demo devices, run outside the host: the Modbus RTU meter, the Modbus TCP "
               "counter and the Ethernet server's client; their client checks its answer "
               "itself");
}

// The macro runs on a thread of its own while this thread runs the event
// loop that services the library's client socket. The thread is made once;
// the quit is queued for the application thread by name, as every Qt
// version can.
void runOnMacroThread(QCoreApplication &app, MacroCalls &calls, const MacroPlan &plan)
{
    std::thread macro([&] {
        runMacro(calls, plan);
        // Queued, the quit waits for the event loop: a macro that ends before exec() has started
        // still stops it, where a direct quit() would be lost.
        QMetaObject::invokeMethod(&app, "quit", Qt::QueuedConnection);
    });
    app.exec();
    // The thread uses calls and plan by reference, so it must end before they go; destroying a
    // thread not yet joined would also terminate the process.
    macro.join();
}

void checkClientReply(Transcript &t, DemoDevices &devices)
{
    t.section("the Ethernet server's client");
    const std::string expected = demo::kAnswerPrefix + demo::kGreeting;
    std::string error;
    const std::string got = devices.clientReply(15000, &error);
    // The greeting has a zero byte in it, so pointer and size are passed; read as a C string the
    // reply would end after "OK:PING".
    const auto *bytes = reinterpret_cast<const uint8_t *>(got.data());
    t.note("received " + quoted({bytes, got.size()}));
    t.check(got == expected,
            "the client got the macro's answer" + (error.empty() ? "" : " (" + error + ")"));
}

} // namespace

int runHost(QCoreApplication &app, const HostOptions &options, const Library &library)
{
    Transcript transcript(stdout);
    Mailbox mailbox;
    startMailbox(mailbox, options);
    std::unique_ptr<DemoDevices> devices;
    std::string portTexts[2] = {options.ports[0].value_or(""), options.ports[1].value_or("")};
    if (options.demo()) {
        devices = startDemoDevices(mailbox.server.port());
        portTexts[0] = devices->meterPort();
    }
    std::unique_ptr<QextSerialPort> ports[2];
    for (int i = 0; i < 2; ++i)
        if (!portTexts[i].empty())
            ports[i] = openSerialPort(i, portTexts[i]);
    describeSetup(transcript, library, options, portTexts, mailbox);

    MacroPlan plan = planFor(options, devices.get());
    plan.hasPort[0] = ports[0] != nullptr;
    plan.hasPort[1] = ports[1] != nullptr;
    MacroCalls calls(library.exports(), transcript, ports[0].get(), ports[1].get(),
                     mailbox.record->data());
    runOnMacroThread(app, calls, plan);
    if (devices)
        checkClientReply(transcript, *devices);
    return transcript.finish() ? 0 : 1;
}

} // namespace mfhost
