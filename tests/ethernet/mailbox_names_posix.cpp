#include "mailbox_names.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mftest {

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

bool makeFifo(const QString &path) { return ::mkfifo(native(path).constData(), 0600) == 0; }

bool makeLink(const QString &target, const QString &path)
{
    return ::symlink(native(target).constData(), native(path).constData()) == 0;
}

// Beside path, under another name, so that path can be a link to it.
QString sibling(const QString &path, const char *suffix)
{
    return path + QString::fromLatin1(suffix);
}

} // namespace

std::vector<OddName> oddNames()
{
    return {
        {"a FIFO", makeFifo},
        {"a directory", [](const QString &path) { return QDir().mkdir(path); }},
        {"a link to /dev/null",
         [](const QString &path) { return makeLink(QString::fromLatin1("/dev/null"), path); }},
        {"a link to a FIFO",
         [](const QString &path) {
             const QString fifo = sibling(path, ".fifo");
             return (QFileInfo(fifo).exists() || makeFifo(fifo)) && makeLink(fifo, path);
         }},
        {"a link to a directory",
         [](const QString &path) {
             const QString dir = sibling(path, ".dir");
             return (QFileInfo(dir).exists() || QDir().mkdir(dir)) && makeLink(dir, path);
         }},
    };
}

// A writer that comes and goes lets a waiting reader's open return, and its
// read end with no writer; a reader kept open lets a waiting writer's open
// return and takes its bytes. Neither open itself waits.
PeerOf::PeerOf(const QString &path)
{
    const QByteArray name = native(path);
    const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
}

PeerOf::~PeerOf()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace mftest
