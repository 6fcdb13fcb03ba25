/*
 * Runs the clock and time stamp exports and prints what they return or store. Exports that fill
 * six variables get the members of a local Fields, which is printed after the call line; stamps
 * are printed unsigned. Setting the clock is the one call that needs an extra confirming word.
 */
#include "args.h"

#include "MacroFunction.h"

#include <cinttypes>
#include <cstdio>

namespace mfcall {
namespace {

// The one flag that lets SETSYSTIME through to the machine's clock.
constexpr char kReallySetClock[] = "--really-set-clock";

// Starts at zero, so a field the export leaves unwritten prints as 0 rather than as garbage.
struct Fields {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

void printFields(const Fields &f)
{
    std::printf("  local = %04" PRId32 "-%02" PRId32 "-%02" PRId32 " %02" PRId32 ":%02" PRId32
                ":%02" PRId32 "\n",
                f.year, f.month, f.day, f.hour, f.minute, f.second);
}

// The six variables the field exports fill, by the names the header gives.
const Args kFieldNames = {"&year", "&month", "&day", "&hour", "&minute", "&second"};

// Stamps have their own printer because printInt is signed and would show 0xFFFFFFFF as -1.
void printStamp(const std::string &call, uint32_t stamp)
{
    std::printf("%s = %" PRIu32 " (0x%08" PRIX32 ")\n", call.c_str(), stamp, stamp);
}

void getTime(void *symbol, const Args &a)
{
    Fields f;
    // parseInt gives the 32-bit pattern as signed; the cast restores it, so 4294967295 becomes -1
    // and then 4294967295 again.
    const auto stamp = static_cast<uint32_t>(parseInt(a[0]));
    as<MF_GetTime_FN>(symbol)(stamp, &f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second);
    // The transcript shows the stamp as typed, followed by the names standing in for the six
    // output pointers.
    Args shown = {a[0]};
    shown.insert(shown.end(), kFieldNames.begin(), kFieldNames.end());
    printVoid(callText("GetTime", shown));
    printFields(f);
}

void makeTime(void *symbol, const Args &a)
{
    const uint32_t stamp = as<MF_MakeTime_FN>(symbol)(parseInt(a[0]), parseInt(a[1]),
                                                      parseInt(a[2]), parseInt(a[3]),
                                                      parseInt(a[4]), parseInt(a[5]));
    printStamp(callText("MakeTime", a), stamp);
}

void currentTime(void *symbol, const Args &a)
{
    printStamp(callText("CurrentTime", a), as<MF_CurrentTime_FN>(symbol)());
}

void getSysTime(void *symbol, const Args &)
{
    Fields f;
    as<MF_GETSYSTIME_FN>(symbol)(&f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second);
    printVoid(callText("GETSYSTIME", kFieldNames));
    printFields(f);
}

void setSysTime(void *symbol, const Args &a)
{
    // Tested before the symbol is called, so a wrong last word leaves the clock untouched.
    if (a[6] != kReallySetClock)
        throw UsageError(std::string("SETSYSTIME changes this machine's clock; its last argument "
                                     "must be ") +
                         kReallySetClock);
    // Drops the confirming word, which is not an argument of the export.
    const Args fields(a.begin(), a.begin() + 6);
    printInt(callText("SETSYSTIME", fields),
             as<MF_SETSYSTIME_FN>(symbol)(parseInt(a[0]), parseInt(a[1]), parseInt(a[2]),
                                          parseInt(a[3]), parseInt(a[4]), parseInt(a[5])));
}

void delay(void *symbol, const Args &a)
{
    // The call line is printed only once the export has returned.
    as<MF_DELAY_FN>(symbol)(static_cast<uint32_t>(parseInt(a[0])));
    printVoid(callText("DELAY", a));
}

// The count for SETSYSTIME is 7, not 6, because its handler also reads the confirming word at
// a[6].
const Command kCommands[] = {
    {"GetTime", "stamp", 1, getTime},
    {"MakeTime", "year month day hour minute second", 6, makeTime},
    {"CurrentTime", "", 0, currentTime},
    {"GETSYSTIME", "", 0, getSysTime},
    {"SETSYSTIME", "year month day hour minute second --really-set-clock", 7, setSysTime},
    {"DELAY", "milliseconds", 1, delay},
};

} // namespace

std::span<const Command> timeCommands() { return kCommands; }

} // namespace mfcall
