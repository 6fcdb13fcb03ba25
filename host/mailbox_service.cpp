#include "mailbox_service.h"

#include "ethernet_server.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <thread>

namespace mfhost {

namespace {

using Clock = std::chrono::steady_clock;

// Well inside the library's 10 ms pause, so an answer at once is there at
// its first test.
constexpr auto kPollInterval = std::chrono::milliseconds(1);

constexpr std::array<MailboxWord, 4> kRequests = {MailboxWord::WriteRequest,
                                                  MailboxWord::ReadRequest,
                                                  MailboxWord::CountsRequest,
                                                  MailboxWord::ClearRequest};

bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFile::NoError;
}

} // namespace

struct MailboxService::Impl {
    StateRecord &record;
    const QDir directory;
    EthernetServer &server;

    std::mutex policyMutex;
    AnswerPolicy policy;

    std::jthread thread;

    Impl(StateRecord &r, const QString &dir, EthernetServer &s)
        : record(r), directory(QDir(dir).absolutePath()), server(s)
    {
    }

    AnswerPolicy currentPolicy()
    {
        std::lock_guard lock(policyMutex);
        return policy;
    }

    void run(const std::stop_token &stop);
    void serve(MailboxWord word, std::optional<Clock::time_point> &seen);
    bool prepare(MailboxWord word);
    bool deliverHeld();
};

void MailboxService::Impl::run(const std::stop_token &stop)
{
    // When each request was first seen pending, for late answers.
    std::array<std::optional<Clock::time_point>, kRequests.size()> seen;
    while (!stop.stop_requested()) {
        for (std::size_t i = 0; i < kRequests.size(); ++i)
            serve(kRequests[i], seen[i]);
        std::this_thread::sleep_for(kPollInterval);
    }
}

void MailboxService::Impl::serve(MailboxWord word, std::optional<Clock::time_point> &seen)
{
    if (record.load(word) != kPending) {
        seen.reset();
        return;
    }
    // Read after the word: a policy set before a request was raised applies.
    const AnswerPolicy answer = currentPolicy();
    const auto now = Clock::now();
    if (!seen)
        seen = now;
    // An answer of 1 would leave the request pending and have it served
    // again at every look: it is taken as never answering.
    if (answer.when == AnswerPolicy::When::Never || answer.answer == kPending ||
        (answer.when == AnswerPolicy::When::Late && now - *seen < answer.delay))
        return;
    // The store publishes what prepare() wrote.
    if (prepare(word))
        record.store(word, answer.answer);
    seen.reset();
}

// Does what the request asks; false when it cannot be answered truthfully.
bool MailboxService::Impl::prepare(MailboxWord word)
{
    switch (word) {
    case MailboxWord::WriteRequest: {
        QFile file(directory.filePath(QLatin1String("tcpwrite")));
        if (file.open(QIODevice::ReadOnly))
            server.send(file.readAll());
        return true;
    }
    case MailboxWord::ReadRequest:
        return deliverHeld();
    case MailboxWord::CountsRequest:
        record.store(MailboxWord::CountsValue,
                     static_cast<uint16_t>(std::min(server.held(), kMaxDelivery)));
        return true;
    case MailboxWord::ClearRequest:
        server.clear();
        return true;
    default:
        return false;
    }
}

// Only this thread removes held bytes, so the bytes peeked are the ones
// dropped; whatever arrives meanwhile stays held for the next read.
bool MailboxService::Impl::deliverHeld()
{
    const QString path = directory.filePath(QLatin1String("tcpread"));
    const QByteArray bytes = server.peek(kMaxDelivery);
    if (writeWholeFile(path, bytes)) {
        server.drop(bytes.size());
        return true;
    }
    // A file left from an earlier read would deliver its bytes twice: without
    // it the read gives 0 and the bytes stay held. If even that fails the
    // request goes unanswered.
    return QFile::remove(path) || !QFile::exists(path);
}

MailboxService::MailboxService(StateRecord &record, const QString &directory,
                               EthernetServer &server)
    : impl_(std::make_unique<Impl>(record, directory, server))
{
}

MailboxService::~MailboxService() { stop(); }

void MailboxService::start()
{
    if (impl_->thread.joinable())
        return;
    Impl *impl = impl_.get();
    impl_->thread = std::jthread([impl](std::stop_token stop) { impl->run(stop); });
}

void MailboxService::stop()
{
    if (!impl_->thread.joinable())
        return;
    impl_->thread.request_stop();
    impl_->thread.join();
}

void MailboxService::setPolicy(const AnswerPolicy &policy)
{
    std::lock_guard lock(impl_->policyMutex);
    impl_->policy = policy;
}

} // namespace mfhost
