#include "MacroFunction.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {

// The room each caller provides, NUL included; snprintf never goes past it.
constexpr size_t kHexRoom = 5;
constexpr size_t kDecimalRoom = 33;
constexpr size_t kFloatRoom = 48;

// Fields wider than 32 characters would not fit the decimal room.
constexpr int32_t kWidestField = 32;

constexpr uint32_t lowWord(int32_t v) { return static_cast<uint32_t>(v) & 0xFFFFu; }

char *chars(uint8_t *output) { return reinterpret_cast<char *>(output); }

// The characters snprintf stored, without the NUL.
int32_t storedLength(int printed, size_t room)
{
    return std::clamp(printed, 0, static_cast<int>(room) - 1);
}

// "%<width>d", composed as text: a width of 0 gives "%0d", where the 0 is a
// flag and no width is set.
QByteArray decimalFormat(int32_t width)
{
    QString format = QString::fromLatin1("%");
    format.append(QString::number(width, 10)).append(QLatin1Char('d'));
    return format.toLatin1();
}

} // namespace

extern "C" {

int32_t HEX2ASCII(uint8_t *output, int32_t value)
{
    const int printed = std::snprintf(chars(output), kHexRoom, "%x", lowWord(value));
    return storedLength(printed, kHexRoom);
}

void DEC2ASCII(uint8_t *output, int32_t value, int32_t width)
{
    const QByteArray format = decimalFormat(std::clamp(width, -kWidestField, kWidestField));
    std::snprintf(chars(output), kDecimalRoom, format.constData(), static_cast<int>(lowWord(value)));
}

int32_t FLOAT2ASCII(uint8_t *output, float value)
{
    const int printed = std::snprintf(chars(output), kFloatRoom, "%f", static_cast<double>(value));
    return storedLength(printed, kFloatRoom);
}

} // extern "C"
