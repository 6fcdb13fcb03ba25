#include "MacroFunction.h"
#include "ethernet/mailbox/mailbox_file.h"
#include "ethernet/mailbox/mailbox_record.h"
#include "frame/export_guard.h"

#include <QFile>

#include <algorithm>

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

// The largest count the result can carry: a longer file is refused rather
// than reported with a count cut to 32 bits.
constexpr qint64 kMaxReadFile = 0x7FFFFFFF;
// Copied in pieces straight into the caller's buffer: no copy of the whole.
constexpr qint64 kReadPiece = 1 << 20;

// Copies the whole file to buffer. Result: bytes copied; 0 when it cannot be
// opened, is no regular file, is empty or holds more than kMaxReadFile
// bytes, the buffer then untouched.
int32_t readWholeFile(const char *name, uint8_t *buffer)
{
    QFile file;
    if (!openInto(file, openRegularForReading(name), QIODevice::ReadOnly))
        return 0;
    const qint64 size = file.size();
    if (size > kMaxReadFile)
        return 0;
    // Qt 4's reads on Windows fail when asked for more than the file holds.
    qint64 copied = 0;
    while (copied < size) {
        const qint64 got =
            file.read(reinterpret_cast<char *>(buffer) + copied, std::min(kReadPiece, size - copied));
        if (got <= 0)
            break;
        copied += got;
    }
    file.close();
    return static_cast<int32_t>(copied);
}

} // namespace

extern "C" {

int32_t ServerwriteEthernet(const uint8_t *data, int32_t length, void *record)
{
    // The file is complete and closed before the host can see the request.
    if (!mf::guarded(false, [&] { return writeWholeFile(kWriteFile, data, length); }))
        return -1;
    return raiseAndWait(record, kWriteRequest) ? 1 : 0;
}

int32_t ServerreadEthernet(uint8_t *buffer, void *record)
{
    if (!raiseAndWait(record, kReadRequest))
        return 0;
    return mf::guarded(int32_t{0}, [&] { return readWholeFile(kReadFile, buffer); });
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
