// The value and time calls of a record made again on a library, each
// compared with what the record says it gave. Calls that read the clock,
// wait or set it are not made again.
#include "MacroFunction.h"
#include "capture.h"
#include "library.h"
#include "platform.h"
#include "record_format.h"
#include "views.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace mfrecord {

namespace {

using mfrecorder::Entry;
using mfrecorder::ExportKinds;
using Invoker = uint64_t (*)(void *function, const uint64_t *bits);

// Takes one 64-bit argument slot back to the parameter's type. Integers drop the upper bits first,
// so 0xFFFF9029 becomes -28631 as an int32; a float is the bit pattern in the low 32 bits, not a
// converted number.
template <typename T> T fromBits(uint64_t bits)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(static_cast<uintptr_t>(bits));
    else if constexpr (std::is_same_v<T, float>) {
        float f;
        const auto b = static_cast<uint32_t>(bits);
        std::memcpy(&f, &b, sizeof f);
        return f;
    } else
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
}

// The way back goes through the unsigned type, so the upper bits are zero: an int16 of -1 becomes
// 0xFFFF.
template <typename T> uint64_t toBits(T value)
{
    if constexpr (std::is_same_v<T, float>) {
        uint32_t b;
        std::memcpy(&b, &value, sizeof b);
        return b;
    } else
        return static_cast<std::make_unsigned_t<T>>(value);
}

template <typename Fn> struct Invoke;
template <typename R, typename... A> struct Invoke<R(MF_CALL *)(A...)> {
    template <std::size_t... I>
    static uint64_t run(void *function, const uint64_t *bits, std::index_sequence<I...>)
    {
        const auto f = reinterpret_cast<R(MF_CALL *)(A...)>(function);
        if constexpr (std::is_void_v<R>) {
            f(fromBits<A>(bits[I])...);
            return 0;
        } else {
            return toBits(f(fromBits<A>(bits[I])...));
        }
    }
    static uint64_t call(void *function, const uint64_t *bits)
    {
        return run(function, bits, std::index_sequence_for<A...>{});
    }
};

// Indexed by Entry::exportIndex, so its order must match kExportKinds. The constructors keep a
// null entry to hold their places; replayable turns them away by their group before makeAgain
// could call one.
const Invoker kInvokers[] = {
#define MF_EXPORT_FUNCTION(ordinal, name) &Invoke<MF_##name##_FN>::call,
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) nullptr,
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
};

// Of the time group this leaves GetTime and MakeTime.
bool replayable(const RecordedCall &c)
{
    using mfrecorder::Group;
    if (c.kinds->group != Group::Value && c.kinds->group != Group::Time)
        return false;
    for (const char *name : {"CurrentTime", "GETSYSTIME", "DELAY", "SETSYSTIME"})
        if (c.name == name)
            return false;
    return true;
}

struct Outcome {
    bool made = false;
    std::string why; // not made: why
    RecordedCall now;
};

// Rebuilds the arguments from their recorded texts, makes the call and captures it with the
// recorder's own functions. The new entry is then written as a line and parsed like a recorded
// one, so that old and new can be compared as text. When an argument cannot be rebuilt, it returns
// before calling, with why set.
Outcome makeAgain(const RecordedCall &c, void *function, int shownBytes)
{
    Outcome o;
    const ExportKinds &k = *c.kinds;
    Entry e{};
    e.exportIndex = static_cast<uint16_t>(&k - mfrecorder::kExportKinds);
    // One input buffer and one text buffer are enough, as no value or time export in the table has
    // more than one 'B' or 'T', or more than one 'Z'. They are locals here because e.args points
    // into them until captureAfter is done.
    std::vector<uint8_t> input;
    uint8_t text[64] = {};
    int32_t fields[6] = {};
    int field = 0;
    for (std::size_t i = 0; k.args[i]; ++i) {
        // A missing argument becomes an empty text, which the parsers below refuse.
        const std::string &a = i < c.args.size() ? c.args[i] : std::string();
        switch (k.args[i]) {
        case 'B':
        case 'T': {
            const auto b = k.args[i] == 'B' ? parseBytes(a) : parseQuoted(a);
            if (!b) {
                o.why = "argument " + std::to_string(i + 1) + " unreadable";
                return o;
            }
            // A null buffer has length -1 and passes; only a buffer that was cut in the record is
            // refused, since the export would read bytes nobody knows.
            if (b->length >= 0 && !b->whole()) {
                o.why = "not all of its bytes are in the record";
                return o;
            }
            input = b->bytes;
            // The zero bytes behind the input also give an empty buffer a real address, so it
            // stays distinct from null. The resize has to come before data() is taken, as it may
            // move the bytes.
            input.resize(input.size() + 64);
            e.args[i] = b->length < 0 ? 0 : reinterpret_cast<uintptr_t>(input.data());
            break;
        }
        case 'Z': e.args[i] = reinterpret_cast<uintptr_t>(text); break;
        // Hands out the fields in argument order, the order in which captureAfter reads them.
        case '*': e.args[i] = reinterpret_cast<uintptr_t>(&fields[field++]); break;
        case 'f': {
            const auto bits = parseFloatBits(a);
            if (!bits) {
                o.why = "argument " + std::to_string(i + 1) + " unreadable";
                return o;
            }
            e.args[i] = *bits;
            break;
        }
        default: {
            const auto v = parseInteger(a);
            if (!v) {
                o.why = "argument " + std::to_string(i + 1) + " unreadable";
                return o;
            }
            // Keeps the low 32 bits, so -28631 goes in as 0xFFFF9029 and fromBits narrows it to
            // the parameter's type.
            e.args[i] = static_cast<uint32_t>(*v);
        }
        }
    }
    // Must come before the call, because a 'T' text is rewritten in place and its input would be
    // gone afterwards.
    mfrecorder::captureBefore(e, k, shownBytes);
    e.result = kInvokers[e.exportIndex](function, e.args);
    mfrecorder::captureAfter(e, k, shownBytes);
    std::string line;
    mfrecorder::appendLine(line, e);
    line.pop_back();
    // No time or thread was set in e, which does no harm: replay compares with joined, and that
    // uses neither.
    o.made = parseCall(line, &o.now);
    if (!o.made)
        o.why = "its new line does not read back";
    return o;
}

// Gives the rest of the first matching note, or an empty text when there is none.
std::string noteAfter(const Record &r, const std::string &prefix)
{
    for (const std::string &n : r.notes)
        if (n.rfind(prefix, 0) == 0)
            return n.substr(prefix.size());
    return "";
}

// For a settings note holding " bytes=32" this is 32; without the note or the word it is
// kMaxShownBytes.
int recordedBytes(const Record &r)
{
    const std::string settings = noteAfter(r, "# settings from ");
    const auto at = settings.find(" bytes=");
    return at == std::string::npos ? mfrecorder::kMaxShownBytes : std::atoi(settings.c_str() + at + 7);
}

// Leaves out times, thread, duration and arguments, which makes it the text two runs of a call are
// compared by.
std::string joined(const RecordedCall &c)
{
    std::string text = c.result;
    for (const std::string &o : c.outputs)
        text += "; " + o;
    return text;
}

// "CRC(7 bytes ..., 7 (0x0007))": the call without its result.
std::string callText(const RecordedCall &c)
{
    // The first " t" from offset 23, the end of the wall clock, starts the thread; the name
    // follows the next space.
    const std::size_t start = c.text.find(' ', c.text.find(" t", 23) + 2) + 1;
    std::size_t end = c.text.rfind(c.result == "returned" ? " returned" : " = " + c.result);
    return c.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

// Calls that could not be made again are listed and counted but leave the status at 0; only a
// difference gives 1.
int replay(const Record &record, const Filter &filter, const std::string &libraryPath, std::FILE *out)
{
    // Kept loaded: the process ends with the listing.
    std::string error;
    void *library = loadLibrary(libraryPath, &error);
    if (!library) {
        std::fprintf(out, "mfrecord: cannot load the library %s: %s\n", libraryPath.c_str(), error.c_str());
        return 3;
    }
    // The new calls are captured with the record's own limit. With another one, long buffers would
    // be cut elsewhere and equal results would differ as text.
    const int shownBytes = recordedBytes(record);
    int made = 0, differ = 0, skipped = 0, time = 0;
    std::string listing;
    for (const RecordedCall &c : record.calls) {
        // Calls dropped here are not part of the skipped count.
        if (!filter.accepts(c) || !replayable(c))
            continue;
        void *function = librarySymbol(library, c.name.c_str());
        const Outcome o = function ? makeAgain(c, function, shownBytes) : Outcome{false, "the library lacks it", {}};
        if (!o.made) {
            ++skipped;
            listing += "line " + std::to_string(c.line) + ": " + c.name + " not made again: " + o.why + "\n";
            continue;
        }
        ++made;
        // Counts matching calls too, so the zones are printed whenever a time function was made
        // again.
        if (c.kinds->group == mfrecorder::Group::Time)
            ++time;
        if (joined(c) == joined(o.now))
            continue;
        ++differ;
        listing += "line " + std::to_string(c.line) + ", " + c.wall + ", t" + std::to_string(c.thread) +
                   ": " + callText(c) + "\n    recorded " + joined(c) + "\n    now      " + joined(o.now) +
                   "\n";
    }
    std::fprintf(out, "%s", listing.c_str());
    if (time) {
        std::fprintf(out, "time functions: recorded in zone %s\n", noteAfter(record, "# zone ").c_str());
        std::fprintf(out, "                replayed in zone %s\n", mfrecorder::platform::zoneText().c_str());
    }
    std::fprintf(out, "mfrecord: %d of %d calls made again differ (%d not made again) on %s\n", differ, made,
                 skipped, libraryPath.c_str());
    return differ ? 1 : 0;
}

} // namespace mfrecord
