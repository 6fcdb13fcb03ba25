// Names of the mailbox files that are no regular file, as this platform can
// make them, for the mailbox tests.
#ifndef MF_TESTS_MAILBOX_NAMES_H
#define MF_TESTS_MAILBOX_NAMES_H

#include <QString>

#include <functional>
#include <vector>

namespace mftest {

struct OddName {
    const char *what;
    // Makes path this kind of name; false when it cannot.
    std::function<bool(const QString &path)> make;
};

std::vector<OddName> oddNames();

// What an open that waits for the other side of path needs to return: that
// other side, for the life of the object.
class PeerOf {
public:
    explicit PeerOf(const QString &path);
    ~PeerOf();
    PeerOf(const PeerOf &) = delete;
    PeerOf &operator=(const PeerOf &) = delete;

private:
    int fd_ = -1;
};

} // namespace mftest

#endif
