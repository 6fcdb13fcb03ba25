// The client connection exports on a peer named on the command line:
//   mfcall InitEthernet 127.0.0.1 502 + writeEthernet "00 01 00 00 00 06 FF 03 00 00 00 02" 12
//     + DELAY 50 + CountsEthernet + readEthernet
// mfcall has no Qt application object: the connection stays with mfcall's
// own thread, and each data call sends and takes in what it can at once.
#include "args.h"

#include "MacroFunction.h"

#include <vector>

namespace mfcall {
namespace {

// readEthernet copies at most this much per call.
constexpr size_t kMaxDelivery = 65535;

void initEthernet(void *symbol, const Args &a)
{
    const std::optional<std::string> host = parseText(a[0]);
    printInt(callText("InitEthernet", {shownText(host), a[1]}),
             as<MF_InitEthernet_FN>(symbol)(host ? host->c_str() : nullptr, parseInt(a[1])));
}

void writeEthernet(void *symbol, const Args &a)
{
    const std::vector<uint8_t> data = parseHex(a[0]);
    const int32_t length = parseInt(a[1]);
    checkLength("writeEthernet", length, data.size());
    printInt(callText("writeEthernet", {shownBytes(a[0]), a[1]}),
             as<MF_writeEthernet_FN>(symbol)(data.data(), length));
}

void readEthernet(void *symbol, const Args &)
{
    std::vector<uint8_t> buffer(kMaxDelivery);
    const int32_t n = as<MF_readEthernet_FN>(symbol)(buffer.data());
    printInt(callText("readEthernet", {"buffer"}), n);
    if (n > 0)
        printBytes("buffer", {buffer.data(), static_cast<size_t>(n)});
}

template <typename Fn, const char *Name>
void noArg(void *symbol, const Args &a)
{
    printInt(callText(Name, a), as<Fn>(symbol)());
}

constexpr char kClearEthernet[] = "ClearEthernet", kCountsEthernet[] = "CountsEthernet";

const Command kCommands[] = {
    {"InitEthernet", "TEXT port", 2, initEthernet},
    {"writeEthernet", "BYTES length", 2, writeEthernet},
    {"readEthernet", "", 0, readEthernet},
    {kClearEthernet, "", 0, noArg<MF_ClearEthernet_FN, kClearEthernet>},
    {kCountsEthernet, "", 0, noArg<MF_CountsEthernet_FN, kCountsEthernet>},
};

} // namespace

std::span<const Command> ethernetCommands() { return kCommands; }

} // namespace mfcall
