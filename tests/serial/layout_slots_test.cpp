// Slot by slot, the library's QextSerialBase against qextserialport 1.1's.
// With the Itanium C++ ABI (GCC and Clang on Linux and MinGW) a pointer to
// a virtual member function holds the function's offset in the table of
// virtual functions plus one, and an adjustment of the object pointer.
#include "QextSerialPort.h"
// Must stand before the include below: it puts 1.1's declarations in a namespace of their own, so
// that both classes named QextSerialBase can exist in this one source file.
#define MF_QEXT11_NAMESPACE qext11
#include "qext11_serial_base.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The two words of such a pointer, laid out so that its bytes can be copied in and read as
// numbers.
struct ItaniumMemberPointer {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
};

// Negative, so it cannot be mistaken for a slot, which counts from 0.
constexpr std::ptrdiff_t kNotVirtual = -1;

// Gives the position of a virtual function in its class's table, counted in pointers, or
// kNotVirtual. It needs no object and calls nothing, since the answer is in the member pointer
// itself.
template <typename MemberPointer>
std::ptrdiff_t slotOf(MemberPointer member)
{
    // Stops the build where member pointers have another size, as the copy below would then read
    // the wrong bytes.
    static_assert(sizeof(MemberPointer) == sizeof(ItaniumMemberPointer),
                  "not the Itanium C++ ABI's member function pointer");
    ItaniumMemberPointer raw{};
    std::memcpy(&raw, &member, sizeof raw);
    // An even first word is the plain address of a function that is not virtual, or null. An
    // adjustment means the function belongs to a base at another offset in the object, whose slots
    // would not compare with those of the main table.
    if ((raw.ptr & 1) == 0 || raw.adj != 0)
        return kNotVirtual;
    // With 8-byte pointers a first word of 17 is offset 16, which is slot 2.
    return static_cast<std::ptrdiff_t>((raw.ptr - 1) / sizeof(void *));
}

// The name pairs a function with QIODevice's of the same name and tells which one a failed check
// is about.
struct Slot {
    std::string name;
    std::ptrdiff_t slot;
};

// The cast names the exact signature, which picks the non-const bytesAvailable() out of its
// overloads and fails to compile if a declaration has other types. quals is const or empty. With
// NS empty the class reads ::QextSerialBase, the global one.
#define MF_SLOT(NS, R, name, params, quals)                                                   \
    Slot{#name, slotOf(static_cast<R(NS::QextSerialBase::*) params quals>(                      \
                    &NS::QextSerialBase::name))}

// Every virtual function of 1.1's list but the destructor, whose address
// cannot be taken, in declaration order. NS is empty for the library's
// declaration.
#define MF_DECLARED_SLOTS(NS)                                                                   \
    std::vector<Slot>                                                                           \
    {                                                                                           \
        MF_SLOT(NS, void, construct, (), ), MF_SLOT(NS, void, setPortName, (const QString &), ), \
            MF_SLOT(NS, QString, portName, (), const),                                          \
            MF_SLOT(NS, void, setBaudRate, (NS::BaudRateType), ),                               \
            MF_SLOT(NS, NS::BaudRateType, baudRate, (), const),                                 \
            MF_SLOT(NS, void, setDataBits, (NS::DataBitsType), ),                               \
            MF_SLOT(NS, NS::DataBitsType, dataBits, (), const),                                 \
            MF_SLOT(NS, void, setParity, (NS::ParityType), ),                                   \
            MF_SLOT(NS, NS::ParityType, parity, (), const),                                     \
            MF_SLOT(NS, void, setStopBits, (NS::StopBitsType), ),                               \
            MF_SLOT(NS, NS::StopBitsType, stopBits, (), const),                                 \
            MF_SLOT(NS, void, setFlowControl, (NS::FlowType), ),                                \
            MF_SLOT(NS, NS::FlowType, flowControl, (), const),                                  \
            MF_SLOT(NS, void, setTimeout, (ulong, ulong), ),                                    \
            MF_SLOT(NS, bool, open, (QIODevice::OpenMode), ),                                   \
            MF_SLOT(NS, bool, isSequential, (), const), MF_SLOT(NS, void, close, (), ),         \
            MF_SLOT(NS, void, flush, (), ), MF_SLOT(NS, qint64, size, (), const),               \
            MF_SLOT(NS, qint64, bytesAvailable, (), ), MF_SLOT(NS, bool, atEnd, (), const),     \
            MF_SLOT(NS, void, ungetChar, (char), ),                                             \
            MF_SLOT(NS, qint64, readLine, (char *, qint64), ),                                  \
            MF_SLOT(NS, ulong, lastError, (), const),                                           \
            MF_SLOT(NS, void, translateError, (ulong), ), MF_SLOT(NS, void, setDtr, (bool), ),  \
            MF_SLOT(NS, void, setRts, (bool), ), MF_SLOT(NS, ulong, lineStatus, (), ),          \
    }

// QIODevice's own functions that 1.1's base overrides.
const std::vector<Slot> kQIODeviceSlots = {
    {"open", slotOf(&QIODevice::open)},
    {"isSequential", slotOf(&QIODevice::isSequential)},
    {"close", slotOf(&QIODevice::close)},
    {"size", slotOf(&QIODevice::size)},
    {"atEnd", slotOf(&QIODevice::atEnd)},
};

// A probe declared after everything else lands in the first slot that its
// base leaves free.
struct AfterLibraryBase : QextSerialBase {
    // The name must be new to the base: a function that overrode an existing one would report that
    // one's slot instead of the first free one.
    virtual void probe() {}
};
// The same probe one class further down, to show whether QextSerialPort takes up slots of its own.
struct AfterLibraryPort : QextSerialPort {
    virtual void probe() {}
};
struct AfterQext11Base : qext11::QextSerialBase {
    virtual void probe() {}
};

TEST(SerialLayout, EverySlotOfTheLibrarysBaseIsWhereQext11HasIt)
{
    const std::vector<Slot> library = MF_DECLARED_SLOTS();
    const std::vector<Slot> qext11 = MF_DECLARED_SLOTS(qext11);
    // Guards the shared index in the loop.
    ASSERT_EQ(library.size(), qext11.size());
    for (size_t i = 0; i < library.size(); ++i) {
        // Two functions that are both not virtual would compare equal below, so that case is ruled
        // out first.
        EXPECT_NE(qext11[i].slot, kNotVirtual) << qext11[i].name;
        EXPECT_EQ(library[i].slot, qext11[i].slot) << library[i].name;
    }
    // The lists hold just the functions named in the macro. A further virtual function at the end
    // of one base would pass the loop, but it would push that base's probe back by one.
    EXPECT_EQ(slotOf(&AfterLibraryBase::probe), slotOf(&AfterQext11Base::probe))
        << "the bases differ in how many functions they add";
    EXPECT_EQ(slotOf(&AfterLibraryPort::probe), slotOf(&AfterLibraryBase::probe))
        << "QextSerialPort adds a virtual function";
}

TEST(SerialLayout, Qext11AddsItsNewFunctionsAfterQIODevicesInDeclarationOrder)
{
    const std::vector<Slot> qext11 = MF_DECLARED_SLOTS(qext11);
    std::vector<Slot> added;
    for (const Slot &s : qext11) {
        // Matching by name is enough here because none of the five QIODevice functions is
        // overloaded in the list. bytesAvailable() is not among them: 1.1 declares it without
        // const, so it does not override QIODevice's const one and gets a slot of its own.
        bool overrides = false;
        for (const Slot &own : kQIODeviceSlots)
            if (own.name == s.name) {
                // An override takes the slot of the function it replaces and must not appear among
                // the added ones.
                EXPECT_EQ(s.slot, own.slot) << s.name << " does not reuse QIODevice's slot";
                overrides = true;
            }
        if (!overrides)
            added.push_back(s);
    }
    // The macro lists 28 functions, and 5 of them override QIODevice's. The check also protects
    // front() and the fixed index below.
    ASSERT_EQ(added.size(), 23u);
    // Slots are compared relative to this one, so the test does not depend on how many virtual
    // functions QObject and QIODevice have in the Qt it is built with.
    const std::ptrdiff_t first = added.front().slot;
    for (const Slot &own : kQIODeviceSlots)
        EXPECT_LT(own.slot, first) << own.name;
    for (size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(added[i].slot, first + static_cast<std::ptrdiff_t>(i)) << added[i].name;
    // Fourteen functions from construct() to setTimeout() come before it, then flush(), so it has
    // index 15 among the added ones.
    EXPECT_EQ(added[15].name, "bytesAvailable");
    // The 23 added functions fill first to first + 22 without a gap, so the probe landing right
    // behind them shows that 1.1's base has no virtual function missing from the end of the list.
    EXPECT_EQ(slotOf(&AfterQext11Base::probe), first + 23);
}

} // namespace
