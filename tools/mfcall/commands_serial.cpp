// The serial exports on a real device named on the command line:
//   mfcall sendToCom /dev/ttyUSB0,9600,8N1 0 "01 03 00 00 00 0A C5 CD"
//     + DELAY 100 + comByteAvailable /dev/ttyUSB0,9600,8N1 0
//     + getFromCom /dev/ttyUSB0,9600,8N1 0
// PORT is DEVICE[,BAUD[,FRAME]], or - for a null port. It is passed as the
// pointer the index selects, the other one null; with an index other than
// 0 or 1 it is passed as both. A device is opened once and serves every
// later call naming the same text.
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

QextSerialPort *openedPort(const std::string &text)
{
    if (text == "-")
        return nullptr;
    static std::map<std::string, std::unique_ptr<mfhost::PosixSerialPort>> ports;
    auto &port = ports[text];
    if (!port) {
        auto fresh = std::make_unique<mfhost::PosixSerialPort>();
        if (!fresh->openPort(QString::fromLocal8Bit(text.c_str())))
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
    QextSerialPort *port = openedPort(a[0]);
    const int32_t index = parseInt(a[1]);
    return {index == 1 ? nullptr : port, index == 0 ? nullptr : port, index};
}

void comByteAvailable(void *symbol, const Args &a)
{
    const Selection s = select(a);
    printInt(callText("comByteAvailable", a), as<MF_comByteAvailable_FN>(symbol)(s.first, s.second, s.index));
}

void sendToCom(void *symbol, const Args &a)
{
    const Selection s = select(a);
    const std::vector<uint8_t> data = parseHex(a[2]);
    printInt(callText("sendToCom", a),
             as<MF_sendToCom_FN>(symbol)(s.first, s.second, s.index, data.data(), int32_t(data.size())));
}

void getFromCom(void *symbol, const Args &a)
{
    const Selection s = select(a);
    std::vector<uint8_t> destination(kMaxDelivery);
    const int32_t stored = as<MF_getFromCom_FN>(symbol)(s.first, s.second, s.index, destination.data());
    printInt(callText("getFromCom", a), stored);
    printBytes("destination", {destination.data(), stored > 0 ? size_t(stored) : 0});
}

void comClear(void *symbol, const Args &a)
{
    const Selection s = select(a);
    as<MF_comClear_FN>(symbol)(s.first, s.second, s.index);
    printVoid(callText("comClear", a));
}

const Command kCommands[] = {
    {"comByteAvailable", "PORT index", 2, comByteAvailable},
    {"sendToCom", "PORT index hexbytes", 3, sendToCom},
    {"getFromCom", "PORT index", 2, getFromCom},
    {"comClear", "PORT index", 2, comClear},
};

} // namespace

std::span<const Command> serialCommands() { return kCommands; }

} // namespace mfcall
