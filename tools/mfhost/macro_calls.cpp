/*
 * Wraps library exports so that each call the macro makes also leaves a line in the transcript. A
 * wrapper calls through the export table, formats the arguments and outcome, and hands back the
 * library's result unchanged, so judging it is left to the caller. The line is written after the
 * export returns, so a call that blocks shows nothing until it is done. The serial ports and the
 * state record belong to runHost, which keeps them alive while the macro runs.
 */
#include "macro_calls.h"

#include <new>

namespace mfhost {
namespace {

// Takes a read's result as the count of bytes it stored: 3 shows buffer[0] to buffer[2]. The guard
// also keeps a negative result from turning into a huge size_t.
std::string stored(int32_t result, const uint8_t *buffer)
{
    if (result <= 0)
        return "";
    return ", stored " + bytesText({buffer, static_cast<size_t>(result)});
}

// The exports take their counts as int32_t, so a span must stay below 2^31 bytes.
int32_t length(Bytes bytes) { return static_cast<int32_t>(bytes.size()); }

} // namespace

// fieldsWithin in demo_macro.cpp compares these texts instead of the six fields, so every field
// must stay in the text. Year 2023, month 2, day 9, 07:05:00 gives 2023-02-09 07:05:00.
std::string calendarText(const CalendarFields &f)
{
    return strf("%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                f.second);
}

void MacroCalls::constructMacroFunction()
{
    // Raw storage with the class's size and alignment is used because the constructors are called
    // as plain functions through the table; declaring a MacroFunction variable would already run a
    // constructor. Both entries run on the same storage, one after the other.
    alignas(MacroFunction) unsigned char storage[sizeof(MacroFunction)];
    auto *object = reinterpret_cast<MacroFunction *>(storage);
    x_.constructComplete(object);
    t_.call("MacroFunction::MacroFunction() complete-object entry: returned");
    x_.constructBase(object);
    t_.call("MacroFunction::MacroFunction() base-object entry: returned");
}

int32_t MacroCalls::CRC(Bytes bytes)
{
    const int32_t r = x_.CRC(bytes.data(), length(bytes));
    // Only the hexadecimal view is cut to 16 bits; the decimal one shows the whole result. A
    // result of -1 prints as -1 (register 0xFFFF).
    t_.call(strf("CRC(%s) = %d (register 0x%04X)", bytesText(bytes).c_str(), r,
                 static_cast<unsigned>(r) & 0xFFFFu));
    return r;
}

int32_t MacroCalls::LOByte(int32_t value)
{
    const int32_t r = x_.LOByte(value);
    // The result is not masked, so bits above the low byte would show: 64 prints as 0x40, but -1
    // as 0xFFFFFFFF.
    t_.call(strf("LOByte(%d) = %d (0x%02X)", value, r, static_cast<unsigned>(r)));
    return r;
}

int32_t MacroCalls::HIByte(int32_t value)
{
    const int32_t r = x_.HIByte(value);
    t_.call(strf("HIByte(%d) = %d (0x%02X)", value, r, static_cast<unsigned>(r)));
    return r;
}

int32_t MacroCalls::SWAPW(int32_t value)
{
    const int32_t r = x_.SWAPW(value);
    // Eight hexadecimal digits keep the two 16-bit halves visible, which decimal hides: 123456
    // prints as 0x0001E240, halves 0x0001 and 0xE240.
    t_.call(strf("SWAPW(0x%08X) = %d (0x%08X)", static_cast<unsigned>(value), r,
                 static_cast<unsigned>(r)));
    return r;
}

int32_t MacroCalls::BCD2BIN(int32_t value)
{
    const int32_t r = x_.BCD2BIN(value);
    // In hexadecimal each BCD digit is one printed digit: the argument 4660 shows as 0x1234 and
    // reads as 1234.
    t_.call(strf("BCD2BIN(0x%04X) = %d", static_cast<unsigned>(value), r));
    return r;
}

int32_t MacroCalls::ASCII2DEC(uint8_t *text, int32_t count)
{
    // The text is copied before the call because the export gets a writable buffer; the second
    // copy shows what the call left there. A negative count is shown as an empty text but still
    // passed on as it is.
    const std::string before = quoted({text, static_cast<size_t>(count > 0 ? count : 0)});
    const int32_t r = x_.ASCII2DEC(text, count);
    const std::string after = bytesText({text, static_cast<size_t>(count > 0 ? count : 0)});
    t_.call(strf("ASCII2DEC(%s, %d) = %d, text now %s", before.c_str(), count, r, after.c_str()));
    return r;
}

void MacroCalls::DELAY(uint32_t milliseconds)
{
    x_.DELAY(milliseconds);
    t_.call(strf("DELAY(%u): returned", milliseconds));
}

uint32_t MacroCalls::CurrentTime()
{
    const uint32_t r = x_.CurrentTime();
    t_.call(strf("CurrentTime() = %u", r));
    return r;
}

CalendarFields MacroCalls::GetTime(uint32_t stamp)
{
    CalendarFields f;
    // The fields come back through six pointers of one type, so only their order, year down to
    // second, tells them apart. MakeTime passes its values in the same order.
    x_.GetTime(stamp, &f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second);
    t_.call(strf("GetTime(%u) gives %s", stamp, calendarText(f).c_str()));
    return f;
}

uint32_t MacroCalls::MakeTime(const CalendarFields &f)
{
    const uint32_t r = x_.MakeTime(f.year, f.month, f.day, f.hour, f.minute, f.second);
    t_.call(strf("MakeTime(%d, %d, %d, %d, %d, %d) = %u", f.year, f.month, f.day, f.hour,
                 f.minute, f.second, r));
    return r;
}

CalendarFields MacroCalls::GETSYSTIME()
{
    CalendarFields f;
    x_.GETSYSTIME(&f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second);
    t_.call("GETSYSTIME() gives " + calendarText(f));
    return f;
}

void MacroCalls::comClear(int32_t port)
{
    // Both port pointers go along with the number, and either can be null, since runHost opens no
    // port for an empty text.
    x_.comClear(port0_, port1_, port);
    t_.call(strf("comClear(port %d): returned", port));
}

int32_t MacroCalls::sendToCom(int32_t port, Bytes data)
{
    const int32_t r = x_.sendToCom(port0_, port1_, port, data.data(), length(data));
    t_.call(strf("sendToCom(port %d, %s) = %d", port, bytesText(data).c_str(), r));
    return r;
}

int32_t MacroCalls::comByteAvailable(int32_t port)
{
    const int32_t r = x_.comByteAvailable(port0_, port1_, port);
    t_.call(strf("comByteAvailable(port %d) = %d", port, r));
    return r;
}

int32_t MacroCalls::getFromCom(int32_t port, uint8_t *destination)
{
    // The export is told no buffer size, so the caller must provide room for whatever one read may
    // store. The same holds for readEthernet and ServerreadEthernet.
    const int32_t r = x_.getFromCom(port0_, port1_, port, destination);
    t_.call(strf("getFromCom(port %d) = %d%s", port, r, stored(r, destination).c_str()));
    return r;
}

int32_t MacroCalls::InitEthernet(const std::string &host, int32_t port)
{
    // The host name is passed as a C string and so ends at its first zero byte.
    const int32_t r = x_.InitEthernet(host.c_str(), port);
    t_.call(strf("InitEthernet(\"%s\", %d) = %d", host.c_str(), port, r));
    return r;
}

int32_t MacroCalls::writeEthernet(Bytes data)
{
    const int32_t r = x_.writeEthernet(data.data(), length(data));
    t_.call(strf("writeEthernet(%s) = %d", bytesText(data).c_str(), r));
    return r;
}

int32_t MacroCalls::CountsEthernet()
{
    const int32_t r = x_.CountsEthernet();
    t_.call(strf("CountsEthernet() = %d", r));
    return r;
}

int32_t MacroCalls::readEthernet(uint8_t *buffer)
{
    const int32_t r = x_.readEthernet(buffer);
    t_.call(strf("readEthernet() = %d%s", r, stored(r, buffer).c_str()));
    return r;
}

int32_t MacroCalls::ClearEthernet()
{
    const int32_t r = x_.ClearEthernet();
    t_.call(strf("ClearEthernet() = %d", r));
    return r;
}

int32_t MacroCalls::ServerwriteEthernet(Bytes data)
{
    const int32_t r = x_.ServerwriteEthernet(data.data(), length(data), record_);
    // Server traffic is shown with quoted, as the demo's greeting and answer are mostly readable
    // text.
    t_.call(strf("ServerwriteEthernet(%s, record) = %d", quoted(data).c_str(), r));
    return r;
}

int32_t MacroCalls::ServerreadEthernet(uint8_t *buffer)
{
    const int32_t r = x_.ServerreadEthernet(buffer, record_);
    // This has the same guard as stored(), written out because that helper formats with bytesText.
    // A result of 7 shows seven characters; zero or less adds nothing.
    const std::string text = r > 0 ? ", stored " + quoted({buffer, static_cast<size_t>(r)}) : "";
    t_.call(strf("ServerreadEthernet(record) = %d%s", r, text.c_str()));
    return r;
}

int32_t MacroCalls::ServerCountsEthernet()
{
    // The Server wrappers all pass the record that runHost also gave to the mailbox service, so
    // library and service share one state. Another record would not be the one the service was
    // built on.
    const int32_t r = x_.ServerCountsEthernet(record_);
    t_.call(strf("ServerCountsEthernet(record) = %d", r));
    return r;
}

int32_t MacroCalls::ServerClearEthernet()
{
    const int32_t r = x_.ServerClearEthernet(record_);
    t_.call(strf("ServerClearEthernet(record) = %d", r));
    return r;
}

} // namespace mfhost
