// What a macro sees: the exports, called the way the host's interpreter
// calls them (its two ports and its state record filled in), each call
// written to the transcript with its arguments and result.
#pragma once

#include "exports.h"
#include "transcript.h"

#include <cstdint>
#include <span>
#include <string>

namespace mfhost {

using Bytes = std::span<const uint8_t>;

struct CalendarFields {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class MacroCalls {
public:
    MacroCalls(const ExportTable &exports, Transcript &transcript, QextSerialPort *port0,
               QextSerialPort *port1, void *record)
        : x_(exports), t_(transcript), port0_(port0), port1_(port1), record_(record)
    {
    }

    Transcript &transcript() { return t_; }

    void constructMacroFunction();

    // Values
    int32_t CRC(Bytes bytes);
    int32_t LOByte(int32_t value);
    int32_t HIByte(int32_t value);
    int32_t SWAPW(int32_t value);
    int32_t BCD2BIN(int32_t value);
    int32_t ASCII2DEC(uint8_t *text, int32_t count);

    // Time
    void DELAY(uint32_t milliseconds);
    uint32_t CurrentTime();
    CalendarFields GetTime(uint32_t stamp);
    uint32_t MakeTime(const CalendarFields &f);
    CalendarFields GETSYSTIME();

    // Serial ports; destination needs room for 65535 bytes.
    void comClear(int32_t port);
    int32_t sendToCom(int32_t port, Bytes data);
    int32_t comByteAvailable(int32_t port);
    int32_t getFromCom(int32_t port, uint8_t *destination);

    // The library's own TCP client; buffer needs room for 65535 bytes.
    int32_t InitEthernet(const std::string &host, int32_t port);
    int32_t writeEthernet(Bytes data);
    int32_t CountsEthernet();
    int32_t readEthernet(uint8_t *buffer);
    int32_t ClearEthernet();

    // The host's Ethernet server through the mailbox; buffer needs room for
    // 65535 bytes.
    int32_t ServerwriteEthernet(Bytes data);
    int32_t ServerreadEthernet(uint8_t *buffer);
    int32_t ServerCountsEthernet();
    int32_t ServerClearEthernet();

private:
    const ExportTable &x_;
    Transcript &t_;
    QextSerialPort *port0_;
    QextSerialPort *port1_;
    void *record_;
};

// "2026-12-22 18:26:40"
std::string calendarText(const CalendarFields &f);

} // namespace mfhost
