// MacroFunction.dll with the real QtCore4.dll beside it, handed first a port
// whose bytesAvailable() takes `this` the other way than that Qt: the
// evidence conflicts, so the serial exports refuse every port for the rest
// of the process and call nothing.
#include "MacroFunction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

extern "C" {
int mf_trap_calls = 0;
void mf_takes_this_in_ecx();
void mf_takes_this_on_stack();
}

// The port's code, as each convention's compiler would write an accessor.
asm(".text\n"
    ".globl _mf_takes_this_in_ecx\n"
    "_mf_takes_this_in_ecx:\n"
    "    incl _mf_trap_calls\n"
    "    movl 4(%ecx), %eax\n"
    "    xorl %edx, %edx\n"
    "    ret\n"
    ".globl _mf_takes_this_on_stack\n"
    "_mf_takes_this_on_stack:\n"
    "    incl _mf_trap_calls\n"
    "    movl 4(%esp), %eax\n"
    "    movl 4(%eax), %eax\n"
    "    xorl %edx, %edx\n"
    "    ret\n");

namespace {

// The other way than this program's own conventions, which are its Qt's.
#ifdef MF_TEST_BEFORE_GCC47
constexpr void (*kOtherWay)() = &mf_takes_this_in_ecx;
#else
constexpr void (*kOtherWay)() = &mf_takes_this_on_stack;
#endif

struct TrapObject {
    void (*const *vtable)();
    int members[16];
};

TEST(SerialConflictingPort, APortOfTheOtherConventionIsRefusedAndNeverCalled)
{
    const std::vector<void (*)()> table(96, kOtherWay);
    TrapObject object{table.data(), {}};
    auto *port = reinterpret_cast<QextSerialPort *>(&object);
    std::vector<uint8_t> room(16, 0xEE);
    const uint8_t frame[] = {1, 3, 0, 0, 0, 2, 0xC4, 0x0B};
    EXPECT_EQ(comByteAvailable(port, nullptr, 0), -2);
    EXPECT_EQ(sendToCom(port, nullptr, 0, frame, 8), 0);
    EXPECT_EQ(getFromCom(port, nullptr, 0, room.data()), -2);
    comClear(port, nullptr, 0);
    EXPECT_EQ(room, std::vector<uint8_t>(16, 0xEE));
    EXPECT_EQ(mf_trap_calls, 0) << "a function of the port was called";
}

} // namespace
