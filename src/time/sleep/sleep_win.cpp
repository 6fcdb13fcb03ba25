#include "time/sleep/sleep.h"

#include <windows.h>

namespace mf {

namespace {

// Sleep reads the all-ones count (INFINITE) as a wait without end.
constexpr DWORD kLongestSleep = INFINITE - 1;

int64_t performanceCounter()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t performanceFrequency()
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// Split so that 4294967295 ms at a GHz counter rate stays in range.
int64_t ticksOf(uint32_t milliseconds, int64_t frequency)
{
    return milliseconds / 1000u * frequency + milliseconds % 1000u * frequency / 1000;
}

// Whole milliseconds, rounded up, that ticks (0 .. 4294967295 ms) last.
DWORD millisecondsOf(int64_t ticks, int64_t frequency)
{
    const int64_t whole = ticks / frequency * 1000;
    const int64_t part = (ticks % frequency * 1000 + frequency - 1) / frequency;
    return static_cast<DWORD>(whole + part);
}

} // namespace

void yieldProcessor() { Sleep(0); }

// Sleep may wake up to a timer tick early; the deadline on the performance
// counter makes every wait last at least as long as asked.
void sleepMilliseconds(uint32_t milliseconds)
{
    const int64_t frequency = performanceFrequency();
    const int64_t deadline = performanceCounter() + ticksOf(milliseconds, frequency);
    DWORD left = milliseconds;
    for (;;) {
        Sleep(left < kLongestSleep ? left : kLongestSleep);
        const int64_t now = performanceCounter();
        if (now >= deadline)
            return;
        left = millisecondsOf(deadline - now, frequency);
    }
}

} // namespace mf
