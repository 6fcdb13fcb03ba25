#include "serial/decoder/function_scan.h"

#include "serial/decoder/x86_decode.h"

#include <set>
#include <string_view>
#include <vector>

namespace mf::decoder {

namespace {

// Bounds of both scans: a real accessor decides within a few instructions;
// these only keep a hostile file from costing time.
constexpr int kStraightLineLimit = 48;
constexpr int kJumpsFollowed = 4;
constexpr size_t kWalkWindow = 4096;
constexpr size_t kCalleeWindow = 16384;
constexpr int kCallDepth = 4;
constexpr int kCallWalkBudget = 8192; // instructions, callees included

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

bool isConditionalJump(const Instruction &in)
{
    return in.twoByte ? (in.opcode & 0xf0) == 0x80
                      : (in.opcode >= 0x70 && in.opcode <= 0x7f)
                            || (in.opcode >= 0xe0 && in.opcode <= 0xe3);
}

// Whether an instruction may write register r: true where unsure.
bool mayWrite(const Instruction &in, int8_t r)
{
    const uint8_t op = in.opcode;
    if (in.twoByte)
        return in.hasModrm ? in.reg == r || (in.mod == 3 && in.rm == r) : !isConditionalJump(in);
    if (!in.hasModrm) {
        if ((op >= 0x50 && op <= 0x57) || op == 0x68 || op == 0x6a || op == 0x90
            || (op >= 0x70 && op <= 0x7f) || op == 0xc2 || op == 0xc3 || op == 0xe9
            || op == 0xeb)
            return false;
        if ((op >= 0x40 && op <= 0x4f) || (op >= 0x58 && op <= 0x5f) || (op >= 0x91 && op <= 0x97)
            || (op >= 0xb8 && op <= 0xbf))
            return (op & 7) == r || (op >= 0x91 && op <= 0x97 && r == kEax);
        if (op >= 0xb0 && op <= 0xb7)
            return (op & 3) == r;
        return true;
    }
    const bool rmIsR = in.mod == 3 && in.rm == r;
    const bool compares = (op >= 0x38 && op <= 0x3b) || op == 0x84 || op == 0x85
                          || ((op == 0x80 || op == 0x81 || op == 0x83) && in.reg == 7)
                          || ((op == 0xf6 || op == 0xf7) && in.reg <= 1);
    if (compares || (op == 0xff && in.reg == 6))
        return false;
    if (op == 0x88 || op == 0x89)
        return rmIsR;
    if (op < 0x40)
        return (op & 2) ? in.reg == r : rmIsR;
    if ((op == 0xf6 || op == 0xf7) && in.reg >= 4)
        return r == kEax || r == kEdx || rmIsR;
    return in.reg == r || rmIsR; // the reg field of a group opcode counts too
}

// Where %esp and %ebp stand below the entry's %esp, in bytes, while the
// code moves them in ways that keep that known; and a register that a
// realigning prologue points at the arguments (lea 8(%esp),%edi after a
// push), bytes above the entry's %esp.
struct Frame {
    std::optional<int> espBelow = 0;
    std::optional<int> ebpBelow;
    int8_t argPointer = kNoReg;
    int argPointerAbove = 0;

    bool isFirstArgument(const Memory &m) const
    {
        if (m.index != kNoReg)
            return false;
        if (m.base == kEsp)
            return espBelow && m.disp - *espBelow == 4;
        if (argPointer != kNoReg && m.base == argPointer)
            return argPointerAbove + m.disp == 4;
        return m.base == kEbp && ebpBelow && m.disp - *ebpBelow == 4;
    }

    void track(const Instruction &in)
    {
        if (argPointer != kNoReg && mayWrite(in, argPointer))
            argPointer = kNoReg;
        if (in.twoByte)
            return;
        const uint8_t op = in.opcode;
        const bool onEsp = in.mod == 3 && in.rm == kEsp;
        if (op == 0x8d && in.memory && in.memory->base == kEsp && in.memory->index == kNoReg
            && espBelow && in.reg != kEsp) {
            argPointer = static_cast<int8_t>(in.reg);
            argPointerAbove = in.memory->disp - *espBelow;
        } else if ((op >= 0x50 && op <= 0x57) || op == 0x68 || op == 0x6a
                   || (op == 0xff && in.reg == 6)) {
            move(4);
        } else if ((op >= 0x58 && op <= 0x5f) || op == 0x8f) {
            move(-4);
        } else if ((op == 0x83 || op == 0x81) && onEsp && (in.reg == 5 || in.reg == 0)) {
            move(static_cast<int>(in.reg == 5 ? in.imm : -in.imm));
        } else if ((op == 0x89 && in.mod == 3 && in.reg == kEsp && in.rm == kEbp)
                   || (op == 0x8b && in.mod == 3 && in.reg == kEbp && in.rm == kEsp)) {
            ebpBelow = espBelow;
        } else if (op == 0xc9) { // leave: %esp = %ebp, then pop %ebp
            espBelow = ebpBelow ? std::optional<int>(*ebpBelow - 4) : std::nullopt;
        } else if (writesEsp(in)) {
            espBelow.reset(); // realigned or reloaded: offsets from it mean nothing now
        }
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

// Functions that end the process or unwind, as imports name them: a call
// to one does not come back.
constexpr std::string_view kNoReturnImports[] = {
    "__stack_chk_fail", "abort", "exit", "_exit", "ExitProcess", "_assert", "_Unwind_Resume",
    "__cxa_throw", "__cxa_rethrow", "_ZSt9terminatev",
};

// An indirect call or jump through one slot of the import table, to a
// function that does not return.
bool reachesNoReturnImport(const PeImage &image, const Instruction &in)
{
    if (in.twoByte || in.opcode != 0xff || (in.reg != 2 && in.reg != 4) || !in.memory
        || in.memory->base != kNoReg || in.memory->index != kNoReg)
        return false;
    const auto slot = image.rvaOfAddress(static_cast<uint32_t>(in.memory->disp));
    const auto name = slot ? image.importedNameAt(*slot) : std::nullopt;
    if (!name)
        return false;
    for (const std::string_view noReturn : kNoReturnImports) {
        if (*name == noReturn)
            return true;
    }
    return false;
}

// int3, hlt, ud2: a trap, never a way back.
bool traps(const Instruction &in)
{
    return in.twoByte ? in.opcode == 0x0b : in.opcode == 0xcc || in.opcode == 0xf4;
}

struct ReturnWalk {
    std::set<uint16_t> popped; // what each return found pops
    bool open = false;         // some path went where the walk cannot follow
};

bool neverReturns(const PeImage &image, CodeView code, int depth, int &budget);

// A callee's code: in the bytes at hand when it lies there, else the image's.
std::optional<CodeView> codeOf(const PeImage &image, const CodeView &from, uint32_t rva)
{
    if (rva >= from.rva && rva - from.rva < from.size)
        return CodeView{from.data + (rva - from.rva), from.size - (rva - from.rva), rva};
    return image.codeAt(rva);
}

// Every path from the start of code within window bytes. A call is taken
// to come back unless its target is shown not to (depth bounds how far
// that is followed), so that a walk stops at a failed check's call instead
// of running on into the next function.
ReturnWalk walkReturns(const PeImage &image, CodeView code, size_t window, int depth, int &budget)
{
    ReturnWalk walk;
    window = code.size < window ? code.size : window;
    std::vector<bool> seen(window, false);
    std::vector<size_t> pending{0};
    auto follow = [&](int64_t target) {
        if (target >= 0 && static_cast<size_t>(target) < window)
            pending.push_back(static_cast<size_t>(target));
        else
            walk.open = true; // a tail call, or a jump out of reach
    };
    while (!pending.empty()) {
        if (--budget < 0) {
            walk.open = true;
            break;
        }
        const size_t at = pending.back();
        pending.pop_back();
        if (seen[at])
            continue;
        seen[at] = true;
        const auto in = decode(code.data + at, window - at);
        if (!in) {
            walk.open = true;
            continue;
        }
        const int64_t next = static_cast<int64_t>(at + in->length);
        if (!in->twoByte && (in->opcode == 0xc3 || in->opcode == 0xc2)) {
            walk.popped.insert(in->opcode == 0xc3 ? 0 : static_cast<uint16_t>(in->imm & 0xffff));
            continue;
        }
        if (traps(*in) || reachesNoReturnImport(image, *in))
            continue;
        if (isUnconditionalJump(*in)) {
            follow(next + in->imm);
            continue;
        }
        const bool indirect = !in->twoByte && in->opcode == 0xff;
        if (!in->twoByte && in->opcode == 0xe8) {
            const auto callee = codeOf(image, code, code.rva + static_cast<uint32_t>(next + in->imm));
            if (depth > 0 && callee && neverReturns(image, *callee, depth - 1, budget))
                continue;
        } else if (isConditionalJump(*in)) {
            follow(next + in->imm);
        } else if (indirect && (in->reg == 2 || in->reg == 3)) {
            // a call through a pointer: taken to come back
        } else if (endsStraightLine(*in)) {
            walk.open = true; // a jump through a table, a far or interrupt return
            continue;
        }
        follow(next);
    }
    return walk;
}

// True only when every path from rva is seen to end in a trap or in a call
// that does not return: a walk that cannot see it all says false.
bool neverReturns(const PeImage &image, CodeView code, int depth, int &budget)
{
    const ReturnWalk walk = walkReturns(image, code, kCalleeWindow, depth, budget);
    return walk.popped.empty() && !walk.open;
}

} // namespace

Convention thisSource(const PeImage &image, CodeView code)
{
    Frame frame;
    bool ecxWritten = false;
    size_t at = 0;
    int jumps = 0;
    for (int step = 0; step < kStraightLineLimit; ++step) {
        const auto in = decode(code.data + at, code.size - at);
        if (!in)
            return Convention::CannotTell;
        if (in->memory) {
            const Memory &m = *in->memory;
            if ((m.base == kEcx || m.index == kEcx) && !ecxWritten)
                return Convention::Gcc47AndLater;
            // lea takes an address and reads nothing there.
            const bool reads = in->twoByte || in->opcode != 0x8d;
            if (reads && frame.isFirstArgument(m))
                return Convention::BeforeGcc47;
        }
        if (readsEcxRegister(*in) && !ecxWritten)
            return Convention::Gcc47AndLater;
        ecxWritten |= writesEcx(*in);
        frame.track(*in);
        if (isUnconditionalJump(*in)) {
            const auto target = image.codeAt(code.rva + static_cast<uint32_t>(at + in->length)
                                             + static_cast<uint32_t>(in->imm));
            if (!target || ++jumps > kJumpsFollowed)
                return Convention::CannotTell;
            code = *target;
            at = 0;
            continue;
        }
        if (endsStraightLine(*in))
            return Convention::CannotTell;
        at += in->length;
    }
    return Convention::CannotTell;
}

std::optional<uint16_t> bytesPoppedOnReturn(const PeImage &image, CodeView code)
{
    int budget = kCallWalkBudget;
    const ReturnWalk walk = walkReturns(image, code, kWalkWindow, kCallDepth, budget);
    if (walk.popped.size() != 1)
        return std::nullopt;
    return *walk.popped.begin();
}

} // namespace mf::decoder
