// Private to the Ethernet server: the object on its thread that takes the
// listener's and the sockets' signals, and the events that wake the thread
// for its tasks. Slots by name, which every Qt version from 4.8 connects.
#ifndef MF_HOST_ETHERNET_SERVER_RELAY_H
#define MF_HOST_ETHERNET_SERVER_RELAY_H

#include <QObject>

#include <functional>

class QEvent;
class QTcpSocket;

namespace mfhost {

class ServerRelay : public QObject {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void()> runTasks;
        std::function<void()> accept;
        std::function<void(QTcpSocket *)> receive;
        std::function<void(QTcpSocket *)> forget;
    };

    explicit ServerRelay(Handlers handlers) : handlers_(std::move(handlers)) {}

    // Runs the tasks on whatever event reaches it; it never looks inside
    // the event, which the posting thread wrote.
    bool event(QEvent *event) override
    {
        handlers_.runTasks();
        return QObject::event(event);
    }

public slots:
    void accept() { handlers_.accept(); }
    // The sender is the socket.
    void receive();
    void forget();

private:
    Handlers handlers_;
};

} // namespace mfhost

#endif
