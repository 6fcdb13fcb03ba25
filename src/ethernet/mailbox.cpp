#include "MacroFunction.h"
#include "ethernet/mailbox_file.h"
#include "ethernet/mailbox_record.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace {

using namespace mf::mailbox;

// Relative names: the host reads and writes them in the same current
// directory.
const char kWriteFile[] = "tcpwrite";
const char kReadFile[] = "tcpread";

// QFile takes over the descriptor and closes it.
bool openInto(QFile &file, int fd, QIODevice::OpenMode mode)
{
    if (fd < 0)
        return false;
    if (file.open(fd, mode, QFile::AutoCloseHandle))
        return true;
    closeDescriptor(fd);
    return false;
}

// Creates or empties the file and writes length bytes (none when length is
// 0 or less). false when it cannot be opened or is no regular file.
bool writeWholeFile(const char *name, const uint8_t *data, int32_t length)
{
    QFile file;
    if (!openInto(file, openRegularForWriting(name), QIODevice::WriteOnly))
        return false;
    if (length > 0)
        file.write(reinterpret_cast<const char *>(data), length);
    file.close();
    return true;
}

// Copies the whole file to buffer. Result: bytes copied; 0 when it cannot be
// opened, is no regular file or is empty, the buffer then untouched.
int32_t readWholeFile(const char *name, uint8_t *buffer)
{
    QFile file;
    if (!openInto(file, openRegularForReading(name), QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    file.close();
    if (!bytes.isEmpty())
        std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return static_cast<int32_t>(bytes.size());
}

} // namespace

extern "C" {

int32_t ServerwriteEthernet(const uint8_t *data, int32_t length, void *record)
{
    // The file is complete and closed before the host can see the request.
    if (!writeWholeFile(kWriteFile, data, length))
        return -1;
    return raiseAndWait(record, kWriteRequest) ? 1 : 0;
}

int32_t ServerreadEthernet(uint8_t *buffer, void *record)
{
    if (!raiseAndWait(record, kReadRequest))
        return 0;
    return readWholeFile(kReadFile, buffer);
}

int32_t ServerCountsEthernet(void *record)
{
    storeWord(record, kCountsValue, 0);
    if (!raiseAndWait(record, kCountsRequest))
        return 0;
    return static_cast<int32_t>(loadWord(record, kCountsValue));
}

int32_t ServerClearEthernet(void *record)
{
    return raiseAndWait(record, kClearRequest) ? 1 : 0;
}

} // extern "C"
