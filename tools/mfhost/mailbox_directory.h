// A fresh directory of the host's own for the mailbox files, removed with
// them when the object goes.
#pragma once

#include <QString>

namespace mfhost {

class MailboxDirectory {
public:
    MailboxDirectory();  // under the system's temporary directory
    ~MailboxDirectory(); // removes "tcpwrite", "tcpread" and the directory
    MailboxDirectory(const MailboxDirectory &) = delete;
    MailboxDirectory &operator=(const MailboxDirectory &) = delete;

    // Empty when no directory could be made.
    const QString &path() const { return path_; }

private:
    QString path_;
};

} // namespace mfhost
