#include "serial_settings.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace mfhost {
namespace {

struct BaudRate {
    BaudRateType type;
    int32_t baud;
};

constexpr BaudRate kBaudRates[] = {
    {BAUD50, 50},         {BAUD75, 75},         {BAUD110, 110},       {BAUD134, 134},
    {BAUD150, 150},       {BAUD200, 200},       {BAUD300, 300},       {BAUD600, 600},
    {BAUD1200, 1200},     {BAUD1800, 1800},     {BAUD2400, 2400},     {BAUD4800, 4800},
    {BAUD9600, 9600},     {BAUD14400, 14400},   {BAUD19200, 19200},   {BAUD38400, 38400},
    {BAUD56000, 56000},   {BAUD57600, 57600},   {BAUD76800, 76800},   {BAUD115200, 115200},
    {BAUD128000, 128000}, {BAUD256000, 256000},
};

struct ParityLetter {
    ParityType type;
    char letter;
};

constexpr ParityLetter kParities[] = {
    {PAR_NONE, 'N'}, {PAR_ODD, 'O'}, {PAR_EVEN, 'E'}, {PAR_MARK, 'M'}, {PAR_SPACE, 'S'},
};

std::string trimmed(const std::string &text)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t first = 0, last = text.size();
    while (first < last && space(text[first]))
        ++first;
    while (last > first && space(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::vector<std::string> split(const std::string &text)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    for (std::string &part : parts)
        part = trimmed(part);
    return parts;
}

std::optional<BaudRateType> rateFor(const std::string &digits)
{
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long baud = std::strtol(digits.c_str(), nullptr, 10);
    for (const BaudRate &rate : kBaudRates)
        if (rate.baud == baud)
            return rate.type;
    return std::nullopt;
}

bool parseFrame(const std::string &frame, PortSettings *line)
{
    if (frame.size() != 3)
        return false;
    const char bits = frame[0], parity = static_cast<char>(std::toupper(frame[1])), stop = frame[2];
    if (bits < '5' || bits > '8' || (stop != '1' && stop != '2'))
        return false;
    for (const ParityLetter &p : kParities)
        if (p.letter == parity) {
            line->dataBits = static_cast<DataBitsType>(DATA_5 + (bits - '5'));
            line->parity = p.type;
            line->stopBits = stop == '1' ? STOP_1 : STOP_2;
            return true;
        }
    return false;
}

std::optional<SerialSettings> refuse(std::string *error, const std::string &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

std::optional<SerialSettings> parseSerialSettings(const std::string &text, std::string *error)
{
    const std::vector<std::string> parts = split(text);
    const std::string quoted = "'" + text + "'";
    if (parts.size() > 3)
        return refuse(error, "too many parts in " + quoted + ": expected DEVICE[,BAUD[,FRAME]]");
    SerialSettings settings;
    settings.device = parts[0];
    if (settings.device.empty())
        return refuse(error, "no device in " + quoted);
    if (parts.size() > 1) {
        const std::optional<BaudRateType> rate = rateFor(parts[1]);
        if (!rate)
            return refuse(error, "unsupported baud rate '" + parts[1] + "' in " + quoted);
        settings.line.baudRate = *rate;
    }
    if (parts.size() > 2 && !parseFrame(parts[2], &settings.line))
        return refuse(error, "bad frame '" + parts[2] + "' in " + quoted +
                                 ": expected data bits 5-8, parity N/E/O/M/S, stop bits 1/2, "
                                 "as in 8N1");
    return settings;
}

std::string serialSettingsText(const SerialSettings &settings)
{
    const PortSettings &line = settings.line;
    char parity = '?';
    for (const ParityLetter &p : kParities)
        if (p.type == line.parity)
            parity = p.letter;
    return settings.device + "," + std::to_string(baudRateValue(line.baudRate)) + "," +
           std::to_string(5 + (line.dataBits - DATA_5)) + parity +
           (line.stopBits == STOP_2 ? "2" : line.stopBits == STOP_1_5 ? "1.5" : "1");
}

PortSettings withLineOf(const SerialSettings &settings, PortSettings current)
{
    current.baudRate = settings.line.baudRate;
    current.dataBits = settings.line.dataBits;
    current.parity = settings.line.parity;
    current.stopBits = settings.line.stopBits;
    return current;
}

int32_t baudRateValue(BaudRateType rate)
{
    for (const BaudRate &known : kBaudRates)
        if (known.type == rate)
            return known.baud;
    return 0;
}

} // namespace mfhost
