#include "function_scan.h"

#include "x86_decode.h"

#include <set>
#include <vector>

namespace mfabi {

namespace {

// Bounds of both scans: a real accessor decides within a few instructions;
// these only keep a hostile file from costing time.
constexpr int kStraightLineLimit = 48;
constexpr int kJumpsFollowed = 4;
constexpr size_t kWalkWindow = 4096;
constexpr int kWalkLimit = 1024;

bool isAluPair(const Instruction &in)
{
    return !in.twoByte && in.opcode < 0x40 && (in.opcode & 7) <= 3;
}

// xor/sub of a register with itself only writes it.
bool isZeroIdiom(const Instruction &in)
{
    return isAluPair(in) && (in.opcode & 0xf8) != 0x38 && in.mod == 3 && in.reg == in.rm
           && ((in.opcode & 0xf0) == 0x30 || (in.opcode & 0xf8) == 0x28);
}

bool readsEcxRegister(const Instruction &in)
{
    if (in.twoByte)
        return (in.opcode == 0xb6 || in.opcode == 0xb7 || in.opcode == 0xbe || in.opcode == 0xbf)
               && in.mod == 3 && in.rm == kEcx;
    if (isZeroIdiom(in))
        return false;
    const bool rmIsEcx = in.mod == 3 && in.rm == kEcx;
    if (isAluPair(in) || in.opcode == 0x84 || in.opcode == 0x85 || in.opcode == 0x86
        || in.opcode == 0x87)
        return in.reg == kEcx || rmIsEcx;
    if (in.opcode == 0x88 || in.opcode == 0x89)
        return in.reg == kEcx;
    if (in.opcode == 0x8a || in.opcode == 0x8b)
        return rmIsEcx;
    return false;
}

bool writesEcx(const Instruction &in)
{
    if (in.twoByte)
        return in.hasModrm && in.reg == kEcx
               && ((in.opcode & 0xf0) == 0x40 || in.opcode == 0xb6 || in.opcode == 0xb7
                   || in.opcode == 0xbe || in.opcode == 0xbf);
    if (in.opcode == 0xb1 || in.opcode == 0xb9 || in.opcode == 0x59 || isZeroIdiom(in))
        return true;
    if (in.opcode == 0x8a || in.opcode == 0x8b || in.opcode == 0x8d)
        return in.reg == kEcx;
    if (in.opcode == 0x88 || in.opcode == 0x89 || in.opcode == 0xc7)
        return in.mod == 3 && in.rm == kEcx;
    return false;
}

// Where %esp and %ebp stand below the entry's %esp, in bytes, while the
// code moves them in ways that keep that known.
struct Frame {
    std::optional<int> espBelow = 0;
    std::optional<int> ebpBelow;

    bool isFirstArgument(const Memory &m) const
    {
        if (m.index != kNoReg)
            return false;
        if (m.base == kEsp)
            return espBelow && m.disp - *espBelow == 4;
        return m.base == kEbp && ebpBelow && m.disp - *ebpBelow == 4;
    }

    void track(const Instruction &in)
    {
        if (in.twoByte)
            return;
        const uint8_t op = in.opcode;
        const bool onEsp = in.mod == 3 && in.rm == kEsp;
        if ((op >= 0x50 && op <= 0x57) || op == 0x68 || op == 0x6a || (op == 0xff && in.reg == 6))
            move(4);
        else if ((op >= 0x58 && op <= 0x5f) || op == 0x8f)
            move(-4);
        else if ((op == 0x83 || op == 0x81) && onEsp && (in.reg == 5 || in.reg == 0))
            move(static_cast<int>(in.reg == 5 ? in.imm : -in.imm));
        else if ((op == 0x89 && in.mod == 3 && in.reg == kEsp && in.rm == kEbp)
                 || (op == 0x8b && in.mod == 3 && in.reg == kEbp && in.rm == kEsp))
            ebpBelow = espBelow;
        else if (op == 0xc9) // leave: %esp = %ebp, then pop %ebp
            espBelow = ebpBelow ? std::optional<int>(*ebpBelow - 4) : std::nullopt;
        else if (writesEsp(in))
            espBelow.reset(); // realigned or reloaded: offsets from it mean nothing now
    }

private:
    void move(int bytes)
    {
        if (espBelow)
            *espBelow += bytes;
    }

    static bool writesEsp(const Instruction &in)
    {
        const uint8_t op = in.opcode;
        if (op == 0x8b || op == 0x8d)
            return in.reg == kEsp;
        if (op == 0x81 || op == 0x83)
            return in.mod == 3 && in.rm == kEsp && in.reg != 7; // all but cmp
        if (op == 0x89 || op == 0xc7)
            return in.mod == 3 && in.rm == kEsp;
        return op == 0xbc; // mov $imm, %esp
    }
};

bool isUnconditionalJump(const Instruction &in)
{
    return !in.twoByte && (in.opcode == 0xe9 || in.opcode == 0xeb);
}

bool isConditionalJump(const Instruction &in)
{
    return in.twoByte ? (in.opcode & 0xf0) == 0x80
                      : (in.opcode >= 0x70 && in.opcode <= 0x7f)
                            || (in.opcode >= 0xe0 && in.opcode <= 0xe3);
}

bool endsStraightLine(const Instruction &in)
{
    if (in.twoByte)
        return isConditionalJump(in) || in.opcode == 0x0b;
    switch (in.opcode) {
    case 0xc2: case 0xc3: case 0xca: case 0xcb: case 0xcc: case 0xcf: case 0xe8: case 0xf4:
        return true;
    case 0xff:
        return in.reg >= 2 && in.reg <= 5; // indirect call or jump
    default:
        return isConditionalJump(in);
    }
}

} // namespace

ThisFrom thisSource(const PeImage &image, CodeView code)
{
    Frame frame;
    bool ecxWritten = false;
    size_t at = 0;
    int jumps = 0;
    for (int step = 0; step < kStraightLineLimit; ++step) {
        const auto in = decode(code.data + at, code.size - at);
        if (!in)
            return ThisFrom::Unknown;
        if (in->memory) {
            const Memory &m = *in->memory;
            if ((m.base == kEcx || m.index == kEcx) && !ecxWritten)
                return ThisFrom::Ecx;
            if (frame.isFirstArgument(m))
                return ThisFrom::Stack;
        }
        if (readsEcxRegister(*in) && !ecxWritten)
            return ThisFrom::Ecx;
        ecxWritten |= writesEcx(*in);
        frame.track(*in);
        if (isUnconditionalJump(*in)) {
            const auto target = image.codeAt(code.rva + static_cast<uint32_t>(at + in->length)
                                             + static_cast<uint32_t>(in->imm));
            if (!target || ++jumps > kJumpsFollowed)
                return ThisFrom::Unknown;
            code = *target;
            at = 0;
            continue;
        }
        if (endsStraightLine(*in))
            return ThisFrom::Unknown;
        at += in->length;
    }
    return ThisFrom::Unknown;
}

std::optional<uint16_t> bytesPoppedOnReturn(CodeView code)
{
    const size_t window = code.size < kWalkWindow ? code.size : kWalkWindow;
    std::vector<bool> seen(window, false);
    std::vector<size_t> pending{0};
    std::set<uint16_t> popped;
    auto follow = [&](int64_t target) {
        if (target >= 0 && static_cast<size_t>(target) < window)
            pending.push_back(static_cast<size_t>(target));
    };
    for (int steps = 0; !pending.empty() && steps < kWalkLimit; ++steps) {
        const size_t at = pending.back();
        pending.pop_back();
        if (seen[at])
            continue;
        seen[at] = true;
        const auto in = decode(code.data + at, window - at);
        if (!in)
            continue; // data after a call that does not return
        const int64_t next = static_cast<int64_t>(at + in->length);
        if (!in->twoByte && (in->opcode == 0xc3 || in->opcode == 0xc2)) {
            popped.insert(in->opcode == 0xc3 ? 0 : static_cast<uint16_t>(in->imm & 0xffff));
            continue;
        }
        if (isUnconditionalJump(*in)) {
            follow(next + in->imm); // a tail call leaves the window and ends here
            continue;
        }
        if (isConditionalJump(*in))
            follow(next + in->imm);
        else if (endsStraightLine(*in) && in->opcode != 0xe8)
            continue;
        follow(next);
    }
    if (popped.size() != 1)
        return std::nullopt;
    return *popped.begin();
}

} // namespace mfabi
