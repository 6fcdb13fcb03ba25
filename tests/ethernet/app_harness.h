// A host as the library meets it: a Qt application object whose event loop
// runs on the main thread, and the macro's calls made from a plain thread of
// the host's own. Also records every message Qt prints, since the library is
// to print none.
#ifndef MF_TESTS_APP_HARNESS_H
#define MF_TESTS_APP_HARNESS_H

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mftest {

// Routes every message Qt prints to record, or back to Qt's own printing
// on standard error when record is null. Qt 4 and Qt 5 on have different
// hooks: client_messages_qt4.cpp, client_messages_qt5.cpp, chosen in CMake.
void routeQtMessages(void (*record)(const std::string &text));

// Every message Qt printed since the last take(), from any thread.
class QtMessages {
public:
    static void install() { routeQtMessages(&QtMessages::record); }

    static std::vector<std::string> take()
    {
        const std::lock_guard<std::mutex> lock(mutex());
        return std::exchange(log(), {});
    }

private:
    static void record(const std::string &text)
    {
        const std::lock_guard<std::mutex> lock(mutex());
        log().push_back(text);
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string> &log()
    {
        static std::vector<std::string> l;
        return l;
    }
};

// The process's application object, made on first use on the calling thread,
// which must be the main thread. It lives until the process ends.
inline QCoreApplication &hostApplication()
{
    static int argc = 1;
    static char name[] = "host";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = [] {
        QtMessages::install();
        return new QCoreApplication(argc, argv);
    }();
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
