// The host's side of the mailbox: a thread of its own watches the request
// words of a state record and answers each one raised to 1, backed by an
// EthernetServer:
//   writeRequest   sends the bytes of "tcpwrite" to the server's clients;
//   readRequest    writes the held bytes, at most kMaxDelivery, to "tcpread"
//                  and drops exactly those from the server once the file is
//                  written (a failed write drops nothing);
//   countsRequest  stores the count held, at most kMaxDelivery, in countsValue;
//   clearRequest   drops every byte held.
// Bytes that arrive meanwhile stay held for the next request. The file or
// countsValue is complete before the request word changes.
#ifndef MF_HOST_MAILBOX_SERVICE_H
#define MF_HOST_MAILBOX_SERVICE_H

#include "state_record.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <memory>

namespace mfhost {

class EthernetServer;

// When and with what the service answers; the default answers at once with 0.
// Tests use the others.
struct AnswerPolicy {
    enum class When { AtOnce, Late, Never };
    When when = When::AtOnce;
    // Late: how long after the service first sees a word at 1 it answers.
    std::chrono::milliseconds delay{0};
    // Stored in the request word; 1 is taken as Never.
    uint16_t answer = 0;
};

class MailboxService {
public:
    // The most bytes one read delivers, and the largest count reported:
    // give ServerreadEthernet this much room.
    static constexpr qint64 kMaxDelivery = 65535;

    // directory holds "tcpwrite" and "tcpread": it must be the current
    // directory of the process when the macros call the exports. record and
    // server must outlive the service.
    MailboxService(StateRecord &record, const QString &directory, EthernetServer &server);
    ~MailboxService(); // stops
    MailboxService(const MailboxService &) = delete;
    MailboxService &operator=(const MailboxService &) = delete;

    // Starts and stops the watching thread; both may be called again.
    void start();
    void stop();

    // Applies to every request raised after the call, and from the
    // service's next look on to those already pending.
    void setPolicy(const AnswerPolicy &policy);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace mfhost

#endif
