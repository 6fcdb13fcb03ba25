// Test support for the mailbox: a temporary current directory, file helpers
// and a responder that answers the request words the way a host does,
// without touching the files itself.
#ifndef MF_TESTS_MAILBOX_SUPPORT_H
#define MF_TESTS_MAILBOX_SUPPORT_H

#include "state_record.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace mftest {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using mfhost::MailboxWord;

// A fresh temporary directory as the process's current directory, for the
// life of the object. The current directory is process-wide: a program that
// uses this runs its tests one after another, never in parallel threads.
class TemporaryCurrentDir {
public:
    TemporaryCurrentDir() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~TemporaryCurrentDir() { QDir::setCurrent(previous_); }
    TemporaryCurrentDir(const TemporaryCurrentDir &) = delete;
    TemporaryCurrentDir &operator=(const TemporaryCurrentDir &) = delete;

    QString path() const { return dir_.path(); }
    QString file(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

inline std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

// Answers every request word it finds at 1 by storing answer, delay after it
// first saw it, from a thread of its own. The hook runs on that thread just
// before the answer, as the host's preparation of a file or a count does.
class Responder {
public:
    using Hook = std::function<void(MailboxWord)>;

    explicit Responder(mfhost::StateRecord &record, uint16_t answer = 0, milliseconds delay = {},
                       Hook hook = {})
        : record_(record), answer_(answer), delay_(delay), hook_(std::move(hook)),
          thread_([this](std::stop_token stop) { run(stop); })
    {
    }

private:
    static constexpr std::array<MailboxWord, 4> kRequests = {
        MailboxWord::WriteRequest, MailboxWord::ReadRequest, MailboxWord::CountsRequest,
        MailboxWord::ClearRequest};

    void run(const std::stop_token &stop)
    {
        std::array<std::optional<Clock::time_point>, kRequests.size()> seen;
        while (!stop.stop_requested()) {
            for (std::size_t i = 0; i < kRequests.size(); ++i)
                serve(kRequests[i], seen[i]);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    void serve(MailboxWord word, std::optional<Clock::time_point> &seen)
    {
        if (record_.load(word) != mfhost::kPending)
            return;
        const auto now = Clock::now();
        if (!seen)
            seen = now;
        if (now - *seen < delay_)
            return;
        if (hook_)
            hook_(word);
        record_.store(word, answer_);
        seen.reset();
    }

    mfhost::StateRecord &record_;
    const uint16_t answer_;
    const milliseconds delay_;
    const Hook hook_;
    std::jthread thread_; // last: starts once the rest is built
};

} // namespace mftest

#endif
