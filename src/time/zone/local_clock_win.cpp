#include "time/zone/local_clock_win.h"

#include "time/zone/calendar.h"
#include "time/zone/zone_rules.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

// The Windows zone data, read once and kept: the rules of each year that
// its dynamic daylight-saving entries cover (years before the first entry
// or after the last take that entry's rules), converted here as the
// kernel's own SystemTimeToTzSpecificLocalTime does. Reading them costs
// registry lookups, so whether the zone is still the same is asked at most
// once a second (zone_board.h). Vista's calls are looked up at run time: on XP the zone's
// present rules hold for every year.
namespace mf {

namespace {

using DynamicZoneCall = DWORD(WINAPI *)(PDYNAMIC_TIME_ZONE_INFORMATION);
using YearRulesCall = BOOL(WINAPI *)(USHORT, PDYNAMIC_TIME_ZONE_INFORMATION,
                                     LPTIME_ZONE_INFORMATION);

struct VistaCalls {
    DynamicZoneCall dynamicZone = nullptr;
    YearRulesCall yearRules = nullptr;
};

template <typename Call>
Call lookUp(HMODULE module, const char *name)
{
    // Through void (*)(): a cast that no signature check objects to.
    using Plain = void (*)();
    return reinterpret_cast<Call>(reinterpret_cast<Plain>(GetProcAddress(module, name)));
}

const VistaCalls &vistaCalls()
{
    static const VistaCalls calls = [] {
        VistaCalls c;
        if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
            c.dynamicZone = lookUp<DynamicZoneCall>(kernel, "GetDynamicTimeZoneInformation");
            c.yearRules = lookUp<YearRulesCall>(kernel, "GetTimeZoneInformationForYear");
        }
        return c;
    }();
    return calls;
}

// What says which zone the system has, and whether summer time is on.
struct ZoneIdentity {
    DYNAMIC_TIME_ZONE_INFORMATION zone;
    bool dynamic; // read with Vista's call
};

ZoneIdentity currentIdentity()
{
    ZoneIdentity id{};
    if (vistaCalls().dynamicZone) {
        vistaCalls().dynamicZone(&id.zone);
        id.dynamic = true;
    } else {
        TIME_ZONE_INFORMATION plain{};
        GetTimeZoneInformation(&plain);
        std::memcpy(&id.zone, &plain, sizeof plain); // the leading members agree
    }
    return id;
}

bool sameIdentity(const ZoneIdentity &a, const ZoneIdentity &b)
{
    return a.dynamic == b.dynamic && std::memcmp(&a.zone, &b.zone, sizeof a.zone) == 0;
}

DWORD entryYear(const wchar_t *keyName, const wchar_t *value, DWORD otherwise)
{
    wchar_t path[200];
    std::swprintf(path, sizeof path / sizeof path[0],
                  L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\%ls\\Dynamic DST",
                  keyName);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return otherwise;
    DWORD year = 0;
    DWORD type = 0;
    DWORD size = sizeof year;
    const LONG status =
        RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE *>(&year), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof year ? year : otherwise;
}

// A change at a time with milliseconds takes effect at the first whole
// second at or after it. A fixed date (wYear set) falls on its month and day
// in every year the rules hold for: counted in a year without 29 February,
// or, for 29 February itself, as the 60th day (1 March without one).
DayRule dayRuleOf(const SYSTEMTIME &date)
{
    DayRule rule;
    rule.second = date.wHour * 3600 + date.wMinute * 60 + date.wSecond
                + (date.wMilliseconds > 0 ? 1 : 0);
    if (date.wYear != 0) {
        const bool leapDay = date.wMonth == 2 && date.wDay == 29;
        rule.kind = leapDay ? DayRule::DayOfYear : DayRule::JulianNoLeap;
        rule.day = leapDay ? 59
                           : static_cast<int32_t>(daysFromCivil(2001, date.wMonth, date.wDay)
                                                  - daysFromCivil(2001, 1, 1) + 1);
        return rule;
    }
    rule.kind = DayRule::MonthWeekDay;
    rule.month = date.wMonth;
    rule.week = date.wDay;
    rule.weekday = date.wDayOfWeek;
    return rule;
}

// A year's rules as the kernel applies them: the changes fall in the year
// of UTC less the bias; without a start month there is no summer time and
// the bias alone counts.
struct WindowsYear {
    YearRules rules;
    int32_t baseOffset; // -Bias
};

WindowsYear windowsYearOf(const TIME_ZONE_INFORMATION &info, bool summerAllowed)
{
    WindowsYear y{};
    y.baseOffset = -static_cast<int32_t>(info.Bias) * 60;
    y.rules.standardOffset = y.baseOffset;
    if (!summerAllowed || info.DaylightDate.wMonth == 0 || info.StandardDate.wMonth == 0)
        return y;
    y.rules.hasSummer = true;
    y.rules.standardOffset = -static_cast<int32_t>(info.Bias + info.StandardBias) * 60;
    y.rules.summerOffset = -static_cast<int32_t>(info.Bias + info.DaylightBias) * 60;
    y.rules.start = dayRuleOf(info.DaylightDate);
    y.rules.end = dayRuleOf(info.StandardDate);
    return y;
}

class WindowsZone final : public Zone {
public:
    explicit WindowsZone(const ZoneIdentity &id) : identity_(id)
    {
        load();
        fixed_ = fixedOffsetOf(years_);
        findRange();
    }

    const ZoneIdentity &identity() const { return identity_; }

    int32_t offsetAt(int64_t utcSeconds) const override
    {
        if (fixed_)
            return *fixed_;
        // A year's rules hold for that local year: at New Year the UTC
        // year's rules give way to those of the local year.
        const int64_t utcYear = yearOfSeconds(utcSeconds);
        const int32_t offset = offsetIn(utcYear, utcSeconds);
        const int64_t localYear = yearOfSeconds(utcSeconds + offset);
        return localYear == utcYear ? offset : offsetIn(localYear, utcSeconds);
    }

    std::optional<OffsetRange> offsetRange() const override { return range_; }

    void offsetsWithin(int64_t from, int64_t to, OffsetSet &offsets) const override
    {
        if (fixed_) {
            offsets.add(*fixed_);
            return;
        }
        for (int64_t year = yearOfSeconds(from) - 1; year <= yearOfSeconds(to) + 1; ++year) {
            const WindowsYear &y = yearFor(year);
            offsets.add(y.rules.standardOffset);
            if (y.rules.hasSummer)
                offsets.add(y.rules.summerOffset);
        }
    }

private:
    // A zone without summer time in any year, and one bias throughout.
    static std::optional<int32_t> fixedOffsetOf(const std::vector<WindowsYear> &years)
    {
        for (const WindowsYear &y : years)
            if (y.rules.hasSummer || y.rules.standardOffset != years.front().rules.standardOffset)
                return std::nullopt;
        return years.front().rules.standardOffset;
    }

    void load()
    {
        DYNAMIC_TIME_ZONE_INFORMATION &zone = identity_.zone;
        const bool summerAllowed = !(identity_.dynamic && zone.DynamicDaylightTimeDisabled);
        TIME_ZONE_INFORMATION present{};
        std::memcpy(&present, &zone, sizeof present); // the zone's present rules lead
        if (identity_.dynamic && vistaCalls().yearRules && zone.TimeZoneKeyName[0] != 0) {
            firstYear_ = entryYear(zone.TimeZoneKeyName, L"FirstEntry", 0);
            const DWORD last = entryYear(zone.TimeZoneKeyName, L"LastEntry", 0);
            if (firstYear_ != 0 && last >= firstYear_ && last - firstYear_ < 1000) {
                for (DWORD year = firstYear_; year <= last; ++year) {
                    TIME_ZONE_INFORMATION info{};
                    if (!vistaCalls().yearRules(static_cast<USHORT>(year), &zone, &info))
                        info = present;
                    years_.push_back(windowsYearOf(info, summerAllowed));
                }
                return;
            }
            // No entries: the year's own rules, the same for every year.
            TIME_ZONE_INFORMATION info{};
            if (vistaCalls().yearRules(2000, &zone, &info))
                present = info;
        }
        firstYear_ = 2000;
        years_.push_back(windowsYearOf(present, summerAllowed));
    }

    void findRange()
    {
        range_ = {years_.front().rules.standardOffset, years_.front().rules.standardOffset};
        for (const WindowsYear &y : years_)
            for (int32_t offset : {y.rules.standardOffset, y.rules.hasSummer ? y.rules.summerOffset
                                                                              : y.rules.standardOffset}) {
                range_.least = std::min(range_.least, offset);
                range_.most = std::max(range_.most, offset);
            }
    }

    const WindowsYear &yearFor(int64_t year) const
    {
        const int64_t index = std::clamp<int64_t>(year - firstYear_, 0,
                                                  static_cast<int64_t>(years_.size()) - 1);
        return years_[static_cast<size_t>(index)];
    }

    int32_t offsetIn(int64_t year, int64_t utcSeconds) const
    {
        const WindowsYear &y = yearFor(year);
        return offsetUnder(y.rules, yearOfSeconds(utcSeconds + y.baseOffset), utcSeconds);
    }

    ZoneIdentity identity_;
    DWORD firstYear_ = 0;
    std::vector<WindowsYear> years_;
    std::optional<int32_t> fixed_;
    OffsetRange range_{0, 0};
};

class WindowsSource final : public ReadingSource {
public:
    bool stillNamed(const Reading &) const override { return true; }

    std::unique_ptr<const Reading> readNow() override
    {
        return std::make_unique<const Reading>(std::make_shared<const WindowsZone>(currentIdentity()));
    }

    Look lookAgain(const Reading &present, uint32_t) override
    {
        const ZoneIdentity id = currentIdentity();
        if (sameIdentity(id, static_cast<const WindowsZone &>(present.zone()).identity()))
            return {};
        return {std::make_unique<const Reading>(std::make_shared<const WindowsZone>(id)),
                ZoneBoard::kLookEveryMs};
    }
};

ZoneBoard g_board;

} // namespace

// Thread ids are multiples of 4, mostly handed out in turn.
unsigned threadHint() { return static_cast<unsigned>(GetCurrentThreadId() >> 2); }

ZoneReading windowsZoneOf(const DYNAMIC_TIME_ZONE_INFORMATION &zone)
{
    return ZoneReading(std::make_unique<const Reading>(std::make_shared<const WindowsZone>(
        ZoneIdentity{zone, vistaCalls().dynamicZone != nullptr})));
}

ZoneReading readLocalZone()
{
    WindowsSource source;
    return g_board.read(source, GetTickCount());
}

} // namespace mf
