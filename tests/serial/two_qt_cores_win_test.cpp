// A host of a debug Qt, whose port code imports QtCored4.dll, while
// MacroFunction.dll's imports bound to a QtCore4.dll found as well: two Qt
// cores in one process, and the conventions the DLL read from its own may
// not be the port's. The port's bytesAvailable() makes a call before it
// reads `this`, as at -O0, so that its code settles nothing: the serial
// exports must refuse every port and call nothing.
#include "MacroFunction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" {
__declspec(dllimport) int mf_debug_core_id();
int mf_trap_calls = 0;
void mf_trap_port_function();
}

asm(".text\n"
    ".globl _mf_trap_port_function\n"
    "_mf_trap_port_function:\n"
    "    incl _mf_trap_calls\n"
    "    call 1f\n"
    "    xorl %eax, %eax\n"
    "    xorl %edx, %edx\n"
    "1:  ret\n");

namespace {

struct TrapObject {
    void (*const *vtable)();
    int members[16];
};

TEST(SerialTwoQtCores, EveryPortIsRefusedAndNeverCalled)
{
    ASSERT_EQ(mf_debug_core_id(), 4) << "the stand-in QtCored4.dll is not loaded";
    const std::vector<void (*)()> table(96, &mf_trap_port_function);
    TrapObject object{table.data(), {}};
    auto *port = reinterpret_cast<QextSerialPort *>(&object);
    // First, and alone: a port that is called answers 0, and the calls
    // below would reach Qt's own functions with an object that is no port.
    ASSERT_EQ(comByteAvailable(port, nullptr, 0), -2);
    ASSERT_EQ(mf_trap_calls, 0) << "a function of the port was called";
    std::vector<uint8_t> room(16, 0xEE);
    const uint8_t frame[] = {1, 3, 0, 0, 0, 2, 0xC4, 0x0B};
    EXPECT_EQ(sendToCom(port, nullptr, 0, frame, 8), 0);
    EXPECT_EQ(getFromCom(port, nullptr, 0, room.data()), -2);
    comClear(port, nullptr, 0);
    EXPECT_EQ(room, std::vector<uint8_t>(16, 0xEE));
    EXPECT_EQ(mf_trap_calls, 0) << "a function of the port was called";
}

} // namespace
