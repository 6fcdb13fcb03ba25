#include "MacroFunction.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The room each caller provides, NUL included; nothing is written past it.
constexpr size_t kHexRoom = 5;
constexpr size_t kDecimalRoom = 33;
constexpr size_t kFloatRoom = 48;

// Fields wider than 32 characters would not fit the decimal room.
constexpr int32_t kWidestField = 32;

constexpr uint32_t lowWord(int32_t v) { return static_cast<uint32_t>(v) & 0xFFFFu; }

char *chars(uint8_t *output) { return reinterpret_cast<char *>(output); }

// The characters snprintf stored, without the NUL.
size_t storedLength(int printed, size_t room)
{
    return static_cast<size_t>(std::clamp(printed, 0, static_cast<int>(room) - 1));
}

// "%<width>d", composed as text: a width of 0 gives "%0d", where the 0 is a
// flag and no width is set.
QByteArray decimalFormat(int32_t width)
{
    QString format = QString::fromLatin1("%");
    format.append(QString::number(width, 10)).append(QLatin1Char('d'));
    return format.toLatin1();
}

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "%f" writes the locale's radix character, and a Qt host on Unix takes
// LC_NUMERIC from the environment: "1,500000" under a German one. Callers
// read a point, so whatever stands between the integer digits and the
// decimals, one byte or several, becomes '.'. Returns the new length.
size_t withDecimalPoint(char *text, size_t length)
{
    size_t radix = text[0] == '-' ? 1 : 0;
    while (radix < length && isDigit(text[radix]))
        ++radix;
    size_t decimals = radix;
    while (decimals < length && !isDigit(text[decimals]))
        ++decimals;
    if (radix == length)
        return length;
    text[radix] = '.';
    std::memmove(text + radix + 1, text + decimals, length - decimals + 1);
    return radix + 1 + (length - decimals);
}

} // namespace

extern "C" {

int32_t HEX2ASCII(uint8_t *output, int32_t value)
{
    const int printed = std::snprintf(chars(output), kHexRoom, "%x", lowWord(value));
    return static_cast<int32_t>(storedLength(printed, kHexRoom));
}

void DEC2ASCII(uint8_t *output, int32_t value, int32_t width)
{
    const QByteArray format = decimalFormat(std::clamp(width, -kWidestField, kWidestField));
    const int word = static_cast<int>(lowWord(value));
    std::snprintf(chars(output), kDecimalRoom, format.constData(), word);
}

int32_t FLOAT2ASCII(uint8_t *output, float value)
{
    const double wide = static_cast<double>(value);
    // Room for a radix of several bytes until it has become a point.
    char text[kFloatRoom + 16];
    size_t length = storedLength(std::snprintf(text, sizeof text, "%f", wide), sizeof text);
    if (std::isfinite(wide))
        length = withDecimalPoint(text, length);
    length = std::min(length, kFloatRoom - 1);
    std::memcpy(output, text, length);
    output[length] = 0;
    return static_cast<int32_t>(length);
}

} // extern "C"
