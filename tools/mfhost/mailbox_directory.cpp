/*
 * Claims a directory named after the process id and, when the object goes, deletes the two mailbox
 * files before the directory, since rmdir takes only an empty one.
 */
#include "mailbox_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace mfhost {

MailboxDirectory::MailboxDirectory()
{
    const QDir temp = QDir::temp();
    const QString stem = QString::fromLatin1("mfhost-%1-").arg(QCoreApplication::applicationPid());
    for (int attempt = 0; attempt < 100 && path_.isEmpty(); ++attempt) {
        const QString name = stem + QString::number(attempt);
        // mkdir fails when the name exists, so a leftover from an earlier process with the same id
        // moves the loop to the next number.
        if (temp.mkdir(name))
            path_ = temp.absoluteFilePath(name);
    }
}

MailboxDirectory::~MailboxDirectory()
{
    if (path_.isEmpty())
        return;
    // Windows removes no directory that is a process's current one.
    if (QDir::current().canonicalPath() == QDir(path_).canonicalPath())
        QDir::setCurrent(QDir::tempPath());
    QDir dir(path_);
    dir.remove(QLatin1String("tcpwrite"));
    dir.remove(QLatin1String("tcpread"));
    QDir::root().rmdir(path_);
}

} // namespace mfhost
