#include "mailbox_names.h"

#include <QDir>

namespace mftest {

// Without the right to make links, a directory is the one odd name a
// program can make beside its files.
std::vector<OddName> oddNames()
{
    return {{"a directory", [](const QString &path) { return QDir().mkdir(path); }}};
}

// Nothing on Windows waits for a peer.
PeerOf::PeerOf(const QString &) {}

PeerOf::~PeerOf() = default;

} // namespace mftest
