/*
 * Copies a call's buffers into its entry, once before the call and once after it. Both passes walk
 * the argument kinds and append to the same e.data through keep, with e.used marking the end.
 * captureAfter relies on what captureBefore left in e.in, so the two must run in that order on one
 * entry.
 */
#include "capture.h"

#include <cstring>

namespace mfrecorder {

namespace {

constexpr int kRecordOffset = 121684;
constexpr int kMailboxWords[5] = {0, 2, 6, 8, 10}; // write, read, counts, value, clear
// The room each text-writing export asks for.
constexpr std::size_t kTextRoom = 48;

// length holds the full size and stored only what was copied: 300 bytes with a limit of 64 give
// 300 and 64. Null gives length -1, which sets it apart from an empty buffer.
void keep(Entry &e, Buffer &b, const void *p, long length, int shownBytes)
{
    b.offset = e.used;
    if (!p) {
        b.length = -1;
        return;
    }
    b.length = static_cast<int32_t>(length);
    const auto n = static_cast<uint16_t>(length < shownBytes ? length : shownBytes);
    if (n)
        std::memcpy(e.data + e.used, p, n);
    b.stored = n;
    e.used = static_cast<uint16_t>(e.used + n);
}

} // namespace

void captureBefore(Entry &e, const ExportKinds &k, int shownBytes)
{
    for (int i = 0; k.args[i]; ++i) {
        const void *p = reinterpret_cast<const void *>(e.args[i]);
        switch (k.args[i]) {
        case 'B':
        case 'T':
            // The length is the next argument, read as the export reads it: for 'l', 0x10007 means
            // 7 bytes.
            keep(e, e.in, p, readLength(k.args[i + 1], static_cast<long>(e.args[i + 1])), shownBytes);
            break;
        case 'S':
            keep(e, e.in, p, p ? static_cast<long>(std::strlen(static_cast<const char *>(p))) : 0,
                 shownBytes);
            break;
        case 'R':
            // Each word is loaded on its own, so the five need not belong to one moment.
            if (p)
                for (int w = 0; w < 5; ++w)
                    e.mailbox[w] = __atomic_load_n(
                        reinterpret_cast<const uint16_t *>(static_cast<const char *>(p) + kRecordOffset +
                                                           kMailboxWords[w]),
                        __ATOMIC_ACQUIRE);
            break;
        }
    }
}

void captureAfter(Entry &e, const ExportKinds &k, int shownBytes)
{
    int field = 0;
    const auto result = static_cast<int32_t>(e.result);
    for (int i = 0; k.args[i]; ++i) {
        const void *p = reinterpret_cast<const void *>(e.args[i]);
        switch (k.args[i]) {
        case 'T':
            // The rewritten text is taken at its input length; null and empty texts are passed
            // over.
            if (e.in.length > 0)
                keep(e, e.out, p, e.in.length, shownBytes);
            break;
        case 'Z':
            keep(e, e.out, p, p ? static_cast<long>(strnlen(static_cast<const char *>(p), kTextRoom)) : 0,
                 shownBytes);
            break;
        // A zero or negative result means no bytes to copy.
        case 'O': keep(e, e.out, p, result > 0 ? result : 0, shownBytes); break;
        case '*': e.fields[field++] = *static_cast<const int32_t *>(p); break;
        }
    }
}

} // namespace mfrecorder
