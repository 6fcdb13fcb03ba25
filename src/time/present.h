// Private to the library: the present moment.
#ifndef MF_TIME_PRESENT_H
#define MF_TIME_PRESENT_H

#include <QDateTime>

#include <cstdint>

namespace mf {

// The present UTC second, cut: the millisecond count divides toward the
// past, never up to the next second.
inline int64_t presentUtcSecond()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    return (ms >= 0 ? ms : ms - 999) / 1000;
}

} // namespace mf

#endif
