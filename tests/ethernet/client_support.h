// Helpers for the client-connection tests: waiting on the library's own
// counts with a deadline, and the fixture that checks Qt printed nothing.
#ifndef MF_TESTS_CLIENT_SUPPORT_H
#define MF_TESTS_CLIENT_SUPPORT_H

#include "MacroFunction.h"
#include "app_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mftest {

// Polls CountsEthernet until it reports at least n bytes or limit passes;
// the last count.
inline int32_t waitForCount(int32_t n, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int32_t count = CountsEthernet();
    while (count < n && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        count = CountsEthernet();
    }
    return count;
}

// Reads with readEthernet until n bytes came or limit passes.
inline QByteArray readBytes(qint64 n, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<uint8_t> buffer(65535);
    QByteArray bytes;
    while (bytes.size() < n && std::chrono::steady_clock::now() < deadline) {
        const int32_t got = readEthernet(buffer.data());
        if (got < 0)
            break;
        bytes.append(reinterpret_cast<const char *>(buffer.data()), got);
    }
    return bytes;
}

inline int32_t write(const QByteArray &bytes)
{
    return writeEthernet(reinterpret_cast<const uint8_t *>(bytes.constData()),
                         static_cast<int32_t>(bytes.size()));
}

// Standard error, the descriptor itself, goes to a file for the object's
// life, with Qt printing there as it does by default.
class CapturedStderr {
public:
    CapturedStderr() : file_(std::tmpfile()), saved_(dup(2))
    {
        std::fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~CapturedStderr()
    {
        restore();
        std::fclose(file_);
    }
    CapturedStderr(const CapturedStderr &) = delete;
    CapturedStderr &operator=(const CapturedStderr &) = delete;

    // What was printed; standard error is itself again after this.
    std::string text()
    {
        restore();
        std::string printed;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;)
            printed += static_cast<char>(c);
        return printed;
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }

    std::FILE *file_;
    int saved_;
};

// The application object comes first, as in a host: Qt takes the thread of
// the first object it sees for the main thread, and the peers are objects
// too.
class AsHost : public ::testing::Test {
protected:
    void SetUp() override { hostApplication(); }
};

} // namespace mftest

#endif
