// A host as the library meets it: a Qt application object whose event loop
// runs on the main thread, and the macro's calls made from a plain thread of
// the host's own.
#ifndef MF_TESTS_APP_HARNESS_H
#define MF_TESTS_APP_HARNESS_H

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <thread>

namespace mftest {

// The process's application object, made on first use on the calling thread,
// which must be the main thread. It lives until the process ends.
inline QCoreApplication &hostApplication()
{
    static int argc = 1;
    static char name[] = "host";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs macro on a new thread while the main thread runs the application's
// event loop; returns once macro has returned and the loop has stopped.
// Call it from the main thread (a test body).
inline void runAsHost(const std::function<void()> &macro)
{
    QCoreApplication &app = hostApplication();
    std::thread caller([&] {
        macro();
        // By name: the call's storage then stays inside Qt, whose locks a
        // race detector does not see.
        QMetaObject::invokeMethod(&app, "quit", Qt::QueuedConnection);
    });
    app.exec();
    caller.join();
}

} // namespace mftest

#endif
