// MacroFunction.dll beside a QtCore4.dll whose code the decoder cannot read:
// the serial exports must give their missing-port results and call nothing,
// neither the stand-in's functions nor the port's.
#include "MacroFunction.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

int g_portCalls = 0;

// Every slot of the port's table counts a call; no slot may be reached.
void portFunction()
{
    ++g_portCalls;
}

struct TrapPort {
    TrapPort() : table(kSlots, &portFunction) {}
    static constexpr size_t kSlots = 96;
    std::vector<void (*)()> table;
};

struct TrapObject {
    void (*const *vtable)();
    char members[64];
};

int standInCalls()
{
    HMODULE core = GetModuleHandleW(L"QtCore4.dll");
    if (!core)
        return -1;
    const auto *calls = reinterpret_cast<const int *>(
        reinterpret_cast<void *>(GetProcAddress(core, "mf_stand_in_calls")));
    return calls ? *calls : -1;
}

TEST(SerialCannotTell, EveryExportGivesItsMissingPortResultAndCallsNothing)
{
    ASSERT_EQ(standInCalls(), 0) << "not the stand-in QtCore4.dll beside the test";
    TrapPort trap;
    TrapObject object{trap.table.data(), {}};
    auto *port = reinterpret_cast<QextSerialPort *>(&object);
    std::vector<uint8_t> room(16, 0xEE);
    const uint8_t frame[] = {1, 3, 0, 0, 0, 2, 0xC4, 0x0B};
    // Twice: the refusal is decided once and holds.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(comByteAvailable(port, nullptr, 0), -2);
        EXPECT_EQ(comByteAvailable(nullptr, port, 1), -2);
        EXPECT_EQ(sendToCom(port, nullptr, 0, frame, 8), 0);
        EXPECT_EQ(getFromCom(port, nullptr, 0, room.data()), -2);
        comClear(port, nullptr, 0);
        // A bad index is judged first, as ever.
        EXPECT_EQ(comByteAvailable(port, port, 2), -1);
    }
    EXPECT_EQ(room, std::vector<uint8_t>(16, 0xEE));
    EXPECT_EQ(g_portCalls, 0) << "a function of the port was called";
    EXPECT_EQ(standInCalls(), 0) << "a function of the stand-in QtCore4.dll was called";
    // The rest of the library is not concerned.
    EXPECT_EQ(CRC(frame, 6), 3012);
}

} // namespace
