#include "reference_time.h"

#include <windows.h>

#include <map>
#include <optional>

namespace mfcheck {
namespace {

using ForYear = BOOL(WINAPI *)(USHORT, PDYNAMIC_TIME_ZONE_INFORMATION, LPTIME_ZONE_INFORMATION);

// GetTimeZoneInformationForYear where Windows has it (Vista on); XP has one
// set of rules for every year.
ForYear forYear()
{
    static const ForYear function = reinterpret_cast<ForYear>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTimeZoneInformationForYear")));
    return function;
}

std::map<int, TIME_ZONE_INFORMATION> &years()
{
    static std::map<int, TIME_ZONE_INFORMATION> cache;
    return cache;
}

using Dynamic = DWORD(WINAPI *)(PDYNAMIC_TIME_ZONE_INFORMATION);

// "Adjust for daylight saving time automatically", where Windows (Vista
// on) says it per zone.
// nullopt where Windows does not say.
std::optional<bool> summerTimeDisabled()
{
    const Dynamic dynamic = reinterpret_cast<Dynamic>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetDynamicTimeZoneInformation")));
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    if (!dynamic || dynamic(&zone) == TIME_ZONE_ID_INVALID)
        return std::nullopt;
    return zone.DynamicDaylightTimeDisabled != 0;
}

std::string automaticSummerTime()
{
    const std::optional<bool> disabled = summerTimeDisabled();
    if (!disabled)
        return "";
    return *disabled ? ", automatic summer time off" : ", automatic summer time on";
}

const TIME_ZONE_INFORMATION &zoneOf(int year)
{
    auto found = years().find(year);
    if (found != years().end())
        return found->second;
    TIME_ZONE_INFORMATION zone{};
    if (!forYear() || year < 1601 || year > 30827 ||
        !forYear()(USHORT(year), nullptr, &zone))
        GetTimeZoneInformation(&zone);
    // With automatic summer time off the clock keeps standard time all year.
    static const bool standardOnly = summerTimeDisabled().value_or(false);
    if (standardOnly) {
        zone.StandardDate = SYSTEMTIME{};
        zone.DaylightDate = SYSTEMTIME{};
        zone.DaylightBias = 0;
    }
    return years().emplace(year, zone).first->second;
}

std::string narrow(const WCHAR *text)
{
    char buffer[128] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer - 1, nullptr, nullptr);
    return buffer;
}

SYSTEMTIME systemTime(const Fields &f)
{
    SYSTEMTIME t{};
    t.wYear = WORD(f.year);
    t.wMonth = WORD(f.month);
    t.wDay = WORD(f.day);
    t.wHour = WORD(f.hour);
    t.wMinute = WORD(f.minute);
    t.wSecond = WORD(f.second);
    return t;
}

Fields fieldsOf(const SYSTEMTIME &t)
{
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

} // namespace

std::string referenceZone()
{
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    return "the system's zone: " + narrow(zone.StandardName) +
           (forYear() ? " (year-specific rules" : " (one set of rules for every year") +
           automaticSummerTime() + ")";
}

void referenceReload() { years().clear(); }

// The year's rules of the local year: where the local year differs from
// the UTC one, Windows converts with the local year's rules.
LocalTime referenceLocal(int64_t stamp)
{
    const SYSTEMTIME utc = systemTime(utcFields(stamp));
    int year = utc.wYear;
    SYSTEMTIME local{};
    for (int attempt = 0; attempt < 2; ++attempt) {
        TIME_ZONE_INFORMATION zone = zoneOf(year);
        if (!SystemTimeToTzSpecificLocalTime(&zone, &utc, &local))
            return {utcFields(stamp), 0, false, "?"};
        if (local.wYear == year)
            break;
        year = local.wYear;
    }
    const TIME_ZONE_INFORMATION &zone = zoneOf(year);
    LocalTime result;
    result.fields = fieldsOf(local);
    result.offset = long(utcStamp(result.fields) - stamp);
    result.summer = zone.DaylightDate.wMonth != 0 && result.offset != -zone.Bias * 60L;
    result.name = narrow(result.summer ? zone.DaylightName : zone.StandardName);
    return result;
}

} // namespace mfcheck
