// Test support for the mailbox: a temporary current directory, file helpers
// and a responder that answers the request words the way a host does,
// without touching the files itself.
#ifndef MF_TESTS_MAILBOX_SUPPORT_H
#define MF_TESTS_MAILBOX_SUPPORT_H

#include "MacroFunction.h"
#include "state_record.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace mftest {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using mfhost::MailboxWord;

// Removes path and, for a directory (not a link to one), all it holds.
inline void removeTree(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink()) {
        QFile::remove(path);
        return;
    }
    const QDir dir(path);
    const auto filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QFileInfo &entry : dir.entryInfoList(filter))
        removeTree(entry.filePath());
    QDir::root().rmdir(path);
}

// A fresh temporary directory as the process's current directory, for the
// life of the object (made by hand: Qt 4 has no QTemporaryDir). The current
// directory is process-wide: a program that uses this runs its tests one
// after another, never in parallel threads.
class TemporaryCurrentDir {
public:
    TemporaryCurrentDir() : previous_(QDir::currentPath())
    {
        const QDir temp = QDir::temp();
        const QString stem =
            QString::fromLatin1("mftest-%1-").arg(QCoreApplication::applicationPid());
        for (int n = 0; path_.isEmpty() && n < 10000; ++n)
            if (temp.mkdir(stem + QString::number(n)))
                path_ = temp.absoluteFilePath(stem + QString::number(n));
        QDir::setCurrent(path_);
    }
    ~TemporaryCurrentDir()
    {
        QDir::setCurrent(previous_);
        if (!path_.isEmpty())
            removeTree(path_);
    }
    TemporaryCurrentDir(const TemporaryCurrentDir &) = delete;
    TemporaryCurrentDir &operator=(const TemporaryCurrentDir &) = delete;

    QString path() const { return path_; }
    QString file(const char *name) const { return QDir(path_).filePath(QString::fromLatin1(name)); }

private:
    QString previous_;
    QString path_;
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

// ServerwriteEthernet of 65536 bytes where the file can take fewer (a full
// file system, a file size limit), writeRequest first set to 7.
struct CutWrite {
    static constexpr int32_t kLength = 65536;
    static constexpr uint16_t kWordBefore = 7;

    int32_t result = 0;
    uint16_t word = 0;
    int64_t elapsedMs = 0;
};

inline CutWrite writeMoreThanTheFileTakes()
{
    const QByteArray data(CutWrite::kLength, 'Z');
    auto record = std::make_unique<mfhost::StateRecord>();
    record->store(MailboxWord::WriteRequest, CutWrite::kWordBefore);
    CutWrite cut;
    const auto start = Clock::now();
    cut.result = ServerwriteEthernet(reinterpret_cast<const uint8_t *>(data.constData()),
                                     CutWrite::kLength, record->data());
    cut.elapsedMs = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    cut.word = record->load(MailboxWord::WriteRequest);
    return cut;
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
