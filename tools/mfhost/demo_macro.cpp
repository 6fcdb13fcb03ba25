/*
 * Runs the macro's parts in a fixed order: the exported class, the clock, serial ports 0 and 1,
 * the Modbus TCP device, then the Ethernet server's client. Every part works through the one
 * MacroCalls object, whose transcript collects the checks.
 */
#include "macro_parts.h"

#include <chrono>

namespace mfhost {
namespace {

void constructTheClass(MacroCalls &m)
{
    m.transcript().section("library frame: the exported class");
    m.constructMacroFunction();
}

// Any second from first to last, as GetTime splits it.
bool fieldsWithin(MacroCalls &m, const CalendarFields &fields, uint32_t first, uint32_t last)
{
    // At most five stamps are tried, which bounds the GetTime calls when the readings lie far
    // apart: 100 to 200 tries only 100 to 104. A last below first gives false.
    for (uint32_t stamp = first; stamp <= last && stamp - first < 5; ++stamp) {
        const CalendarFields at = m.GetTime(stamp);
        if (calendarText(at) == calendarText(fields))
            return true;
    }
    return false;
}

void useTheClock(MacroCalls &m)
{
    Transcript &t = m.transcript();
    t.section("time: stamps, calendar fields and the delay");
    // A fixed moment far from any daylight-saving change, so that the local
    // fields name exactly one second.
    const uint32_t stamp = 1700000000;
    const CalendarFields fields = m.GetTime(stamp);
    t.check(m.MakeTime(fields) == stamp, "MakeTime gives back the stamp that GetTime split");
    t.check(m.MakeTime({2023, 2, 29, 12, 0, 0}) == 4294967295u,
            "29 February 2023 is no date: MakeTime gives 4294967295");

    // The two stamps bracket the reading, so a second that turns between the calls still passes.
    const uint32_t before = m.CurrentTime();
    const CalendarFields now = m.GETSYSTIME();
    const uint32_t after = m.CurrentTime();
    t.check(after >= before && fieldsWithin(m, now, before, after),
            "GETSYSTIME reads a second between the two CurrentTime readings");

    // steady_clock does not follow changes to the system time. The cast to milliseconds truncates,
    // so 99.9 ms counts as 99 and fails the check.
    const auto start = std::chrono::steady_clock::now();
    m.DELAY(100);
    const auto slept = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    t.check(slept.count() >= 100, strf("DELAY(100) slept %lld ms", (long long)slept.count()));
    t.note("SETSYSTIME is not called: the demo never changes this machine's clock");
}

} // namespace

void runMacro(MacroCalls &m, const MacroPlan &plan)
{
    constructTheClass(m);
    useTheClock(m);
    for (int32_t port = 0; port < 2; ++port) {
        if (plan.hasPort[port])
            pollSerialDevice(m, port, plan);
        else
            showMissingPort(m, port);
    }
    pollTcpDevice(m, plan);
    answerServerClient(m, plan);
}

} // namespace mfhost
