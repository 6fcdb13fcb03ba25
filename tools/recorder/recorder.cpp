// The recorder's exports: one wrapper per entry of the export list, made
// from the export's MF_<name>_FN type, that forwards the call unchanged to
// the real library and leaves what it saw in the queue. The exported names
// themselves are jumps into the wrappers (thunks_<platform>.cpp), so the
// caller's arguments and return address reach the wrapper untouched.
#include "MacroFunction.h"
#include "capture.h"
#include "constructor_fn.h"
#include "export_kinds.h"
#include "platform.h"
#include "record_queue.h"
#include "record_writer.h"
#include "settings.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#ifndef MF_RECORDER_VERSION
#define MF_RECORDER_VERSION "unknown"
#endif

namespace mfrecorder {

namespace {

const char *const kSymbols[] = {
#define MF_EXPORT_FUNCTION(ordinal, name) #name,
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) symbol,
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
};
constexpr int kCount = sizeof kSymbols / sizeof kSymbols[0];
static_assert(kCount == kExportKindCount, "one kinds entry per export");

constinit void *realTable[kCount] = {};
constinit std::atomic<bool> recording{false};
unsigned recordedGroups = 0;
int shownBytes = 0;
int32_t ownerProcess = 0;
constinit RecordQueue queue;
constinit LostCalls lost;
// Made and ended by load and unload themselves: a static object's own
// constructor may run after theirs.
alignas(RecordWriter) unsigned char writerRoom[sizeof(RecordWriter)];
RecordWriter *writer = nullptr;

void resolve()
{
    platform::resolveReal(kSymbols, realTable, kCount, nullptr);
}

template <typename T> uint64_t bitsOf(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(value);
    else if constexpr (std::is_same_v<T, float>) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    } else
        return static_cast<std::make_unsigned_t<T>>(value);
}

class Call {
public:
    Call(int index, const uint64_t *args, int count)
    {
        e_.exportIndex = static_cast<uint16_t>(index);
        std::memcpy(e_.args, args, sizeof(uint64_t) * static_cast<std::size_t>(count));
        e_.thread = platform::threadId();
        e_.wallNs = platform::wallNow();
        captureBefore(e_, kExportKinds[index], shownBytes);
        e_.monoNs = platform::monoNow();
    }
    void end(uint64_t result)
    {
        e_.durationNs = platform::monoNow() - e_.monoNs;
        e_.result = result;
        captureAfter(e_, kExportKinds[e_.exportIndex], shownBytes);
        if (!queue.push(e_))
            lost.note(e_.wallNs);
    }

private:
    Entry e_;
};

bool wanted(int index)
{
    return recording.load(std::memory_order_relaxed) &&
           (recordedGroups >> static_cast<int>(kExportKinds[index].group) & 1u);
}

constexpr bool among(const char *set, char kind)
{
    for (; *set; ++set)
        if (*set == kind)
            return true;
    return false;
}

template <typename T> constexpr bool fits(char kind)
{
    if constexpr (std::is_pointer_v<T>)
        return among("BTSZOPR*t", kind);
    else if constexpr (std::is_same_v<T, float>)
        return kind == 'f';
    else if constexpr (std::is_same_v<T, uint32_t>)
        return kind == 'u';
    else if constexpr (std::is_same_v<T, int32_t>)
        return among("ilcxn", kind);
    else if constexpr (std::is_same_v<T, int16_t>)
        return kind == 'h';
    else if constexpr (std::is_void_v<T>)
        return kind == 'v';
    return false;
}

template <int Index, typename... A> constexpr bool argumentsFit()
{
    constexpr const char *kinds = kExportKinds[Index].args;
    if (std::char_traits<char>::length(kinds) != sizeof...(A))
        return false;
    int i = 0;
    return (fits<A>(kinds[i++]) && ...);
}

template <int Index, typename Fn> struct Wrap;

template <int Index, typename R, typename... A> struct Wrap<Index, R(MF_CALL *)(A...)> {
    static_assert(argumentsFit<Index, A...>(), "the kinds table disagrees with MF_<name>_FN");
    static_assert(fits<R>(kExportKinds[Index].result), "the kinds table disagrees with the result");
    using Real = R(MF_CALL *)(A...);

    static R MF_CALL call(A... a)
    {
        if (!realTable[Index])
            resolve();
        const auto real = reinterpret_cast<Real>(realTable[Index]);
        if (!real) {
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        if (!wanted(Index))
            return real(a...);
        const uint64_t bits[] = {bitsOf(a)..., 0};
        Call c(Index, bits, sizeof...(A));
        if constexpr (std::is_void_v<R>) {
            real(a...);
            c.end(0);
        } else {
            const R r = real(a...);
            c.end(bitsOf(r));
            return r;
        }
    }
};

// The constructor entries: the object is all they are given.
template <int Index> struct WrapConstructor {
    using Real = void(MF_RECORDER_CONSTRUCTOR_CALL *)(void *);

    static void MF_RECORDER_CONSTRUCTOR_CALL call(void *object)
    {
        if (!realTable[Index])
            resolve();
        const auto real = reinterpret_cast<Real>(realTable[Index]);
        if (!real)
            return;
        if (!wanted(Index))
            return real(object);
        const uint64_t bits[] = {bitsOf(object)};
        Call c(Index, bits, 1);
        real(object);
        c.end(0);
    }
};

#define MF_CHECK_NAME(ordinal, symbol)                                                   \
    static_assert(std::string_view(kExportKinds[ordinal - 1].name) == symbol,           \
                  "the kinds table is not in the export list's order");
#define MF_EXPORT_FUNCTION(ordinal, name) MF_CHECK_NAME(ordinal, #name)
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry) MF_CHECK_NAME(ordinal, symbol)
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR

void childAfterFork() { recording.store(false, std::memory_order_relaxed); }

std::string header(const Settings &s, const std::string &realPath)
{
    std::string h = "# MacroFunction recorder " MF_RECORDER_VERSION " in " + platform::ownDirectory() +
                    "; real library " + (realPath.empty() ? "not found" : realPath) + "\n";
    h += "# process " + std::to_string(platform::processId()) + " " + platform::processName() + "\n";
    h += "# settings from " + s.source + ": " + describe(s) + "\n";
    for (const std::string &p : s.problems)
        h += "# settings " + p + "\n";
    for (int i = 0; i < kCount; ++i)
        if (!realTable[i])
            h += std::string("# the real library lacks ") + kSymbols[i] + "\n";
    h += "# zone " + platform::zoneText() + "\n";
    h += "# host's Qt conventions: " + platform::hostQtConventions() + "\n";
    h += "# each line: wall clock, monotonic s, thread, call = result; what it wrote [duration]\n";
    return h;
}

__attribute__((constructor)) void load()
{
    std::string realPath;
    platform::resolveReal(kSymbols, realTable, kCount, &realPath);
    const Settings s = readSettings(platform::ownDirectory());
    recordedGroups = s.groups;
    shownBytes = s.bytes;
    queue.reset(s.queue);
    ownerProcess = platform::processId();
    platform::onFork(childAfterFork);
    writer = new (writerRoom) RecordWriter(queue, lost);
    if (writer->start(s, header(s, realPath)))
        recording.store(true, std::memory_order_release);
}

__attribute__((destructor)) void unload()
{
    recording.store(false, std::memory_order_relaxed);
    if (writer && platform::processId() == ownerProcess) {
        writer->stop();
        writer->~RecordWriter();
        writer = nullptr;
    }
}

} // namespace

} // namespace mfrecorder

// The wrappers by ordinal - 1, for the exported thunks.
extern "C" MF_RECORDER_LOCAL __attribute__((used)) void *const mf_recorder_wrappers[] = {
#define MF_EXPORT_FUNCTION(ordinal, name)                                                 \
    reinterpret_cast<void *>(&mfrecorder::Wrap<ordinal - 1, MF_##name##_FN>::call),
#define MF_EXPORT_CONSTRUCTOR(ordinal, symbol, entry)                                     \
    reinterpret_cast<void *>(&mfrecorder::WrapConstructor<ordinal - 1>::call),
#include "mf_exports.inc"
#undef MF_EXPORT_FUNCTION
#undef MF_EXPORT_CONSTRUCTOR
};
