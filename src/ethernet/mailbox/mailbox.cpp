#include "MacroFunction.h"
#include "ethernet/mailbox/mailbox_file.h"
#include "ethernet/mailbox/mailbox_record.h"
#include "frame/export_guard.h"

#include <utility>

namespace {

using namespace mf::mailbox;

// Relative names: the host reads and writes them in the same current
// directory.
const char kWriteFile[] = "tcpwrite";
const char kReadFile[] = "tcpread";

// Owns an open file for one call and closes it when it goes.
class OpenFile {
public:
    explicit OpenFile(FileHandle file) : file_(file) {}
    ~OpenFile() { closeFile(file_); }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    bool isOpen() const { return file_ != kNoFile; }
    FileHandle handle() const { return file_; }

    // Closes it now; false when the system reports lost bytes.
    bool close() { return closeFile(std::exchange(file_, kNoFile)); }

private:
    FileHandle file_;
};

// Creates or empties the file and writes length bytes (none when length is
// 0 or less). false when it cannot be opened, is no regular file, or does
// not take every byte: the host must never send a cut message.
bool writeWholeFile(const char *name, const uint8_t *data, int32_t length)
{
    OpenFile file(openRegularForWriting(name));
    if (!file.isOpen())
        return false;
    const bool written = length <= 0 || writeAll(file.handle(), data, length);
    return file.close() && written;
}

// The largest count the result can carry: a longer file is refused rather
// than reported with a count cut to 32 bits.
constexpr int64_t kMaxReadFile = 0x7FFFFFFF;

// Copies the whole file to buffer. Result: bytes copied; 0 when it cannot be
// opened, is no regular file, is empty or holds more than kMaxReadFile
// bytes, the buffer then untouched.
int32_t readWholeFile(const char *name, uint8_t *buffer)
{
    const OpenFile file(openRegularForReading(name));
    if (!file.isOpen())
        return 0;
    const int64_t length = fileLength(file.handle());
    if (length < 0 || length > kMaxReadFile)
        return 0;
    // Never asked for more than the file holds: a file that grows meanwhile
    // cannot overrun the room the caller gave for it.
    const auto size = static_cast<int32_t>(length);
    int32_t copied = 0;
    while (copied < size) {
        const int32_t got = readSome(file.handle(), buffer + copied, size - copied);
        if (got <= 0)
            break;
        copied += got;
    }
    return copied;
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
