// The serial exports on real devices named on the command line:
//   mfcall sendToCom /dev/ttyUSB0,9600,8N1 null 0 "01 03 00 00 00 0A C5 CD" 8
//     + DELAY 100 + comByteAvailable /dev/ttyUSB0,9600,8N1 null 0
//     + getFromCom /dev/ttyUSB0,9600,8N1 null 0
// Each PORT, first and second, is DEVICE[,BAUD[,FRAME]], null for a null
// pointer, or closed for a port object that is not open. A device is opened
// once and serves every later argument naming the same text.
#include "args.h"
#include "posix_serial_port.h"

#include "MacroFunction.h"

#include <map>
#include <memory>
#include <vector>

namespace mfcall {
namespace {

// getFromCom stores at most this much per call.
constexpr size_t kMaxDelivery = 65535;

constexpr char kClosed[] = "closed";

QextSerialPort *openedPort(const std::string &text)
{
    if (isNull(text))
        return nullptr;
    if (text == "-")
        throw UsageError("'-' is no port: a missing one is null");
    static std::map<std::string, std::unique_ptr<mfhost::PosixSerialPort>> ports;
    auto &port = ports[text];
    if (!port) {
        auto fresh = std::make_unique<mfhost::PosixSerialPort>();
        if (text != kClosed && !fresh->openPort(QString::fromLocal8Bit(text.c_str())))
            throw UsageError(fresh->errorString().toStdString());
        port = std::move(fresh);
    }
    return port.get();
}

struct Selection {
    QextSerialPort *first;
    QextSerialPort *second;
    int32_t index;
};

Selection select(const Args &a)
{
    return {openedPort(a[0]), openedPort(a[1]), parseInt(a[2])};
}

// The three port arguments as typed, then the rest.
Args shown(const Args &a, std::initializer_list<std::string> rest)
{
    Args words(a.begin(), a.begin() + 3);
    words.insert(words.end(), rest);
    return words;
}

void comByteAvailable(void *symbol, const Args &a)
{
    const Selection s = select(a);
    printInt(callText("comByteAvailable", a),
             as<MF_comByteAvailable_FN>(symbol)(s.first, s.second, s.index));
}

void sendToCom(void *symbol, const Args &a)
{
    const Selection s = select(a);
    const std::vector<uint8_t> data = parseHex(a[3]);
    const int32_t length = parseInt(a[4]);
    checkLength("sendToCom", length, data.size());
    printInt(callText("sendToCom", shown(a, {shownBytes(a[3]), a[4]})),
             as<MF_sendToCom_FN>(symbol)(s.first, s.second, s.index, data.data(), length));
}

void getFromCom(void *symbol, const Args &a)
{
    const Selection s = select(a);
    std::vector<uint8_t> destination(kMaxDelivery);
    const int32_t stored = as<MF_getFromCom_FN>(symbol)(s.first, s.second, s.index, destination.data());
    printInt(callText("getFromCom", shown(a, {"destination"})), stored);
    printBytes("destination", {destination.data(), stored > 0 ? size_t(stored) : 0});
}

void comClear(void *symbol, const Args &a)
{
    const Selection s = select(a);
    as<MF_comClear_FN>(symbol)(s.first, s.second, s.index);
    printVoid(callText("comClear", a));
}

const Command kCommands[] = {
    {"comByteAvailable", "PORT PORT index", 3, comByteAvailable},
    {"sendToCom", "PORT PORT index BYTES length", 5, sendToCom},
    {"getFromCom", "PORT PORT index", 3, getFromCom},
    {"comClear", "PORT PORT index", 3, comClear},
};

} // namespace

std::span<const Command> serialCommands() { return kCommands; }

} // namespace mfcall
