/*
 * Decodes a single 32-bit x86 instruction into its length, opcode, operand fields and immediate.
 * decode consumes the prefixes and the opcode, asks oneByte or twoByte what follows, and leaves
 * the operand bytes to readModrm and immediateSize. They share one Reader, whose reads are covered
 * by has tests, so an instruction cut off by the end of the buffer gives nothing. An opcode
 * outside the tables gives nothing too, since a guessed length would put a walk over the code out
 * of step.
 */
#include "serial/decoder/x86_decode.h"

namespace mf::decoder {

namespace {

// The kind of immediate after the opcode and modrm. Iz is 4 bytes, or 2 under the 0x66 prefix;
// Group3 depends on the modrm's reg field, so the opcode alone does not settle its size.
enum class Imm : uint8_t { None, I8, I16, Iz, Enter, Far, Moffs, Group3, Invalid };

struct Form {
    bool modrm;
    Imm imm;
};

// The address-size prefix 0x67 is not listed, so it reaches oneByte and is refused: readModrm
// knows only 32-bit addressing.
bool isPrefix(uint8_t b)
{
    switch (b) {
    case 0x26: case 0x2e: case 0x36: case 0x3e: case 0x64: case 0x65:
    case 0x66: case 0xf0: case 0xf2: case 0xf3:
        return true;
    default:
        return false;
    }
}

Form oneByte(uint8_t op)
{
    if (op < 0x40) {
        if (op == 0x0f || isPrefix(op))
            return {false, Imm::Invalid}; // handled by the caller
        // The arithmetic opcodes repeat in rows of 8: 0x03 and 0x3b take a modrm, 0x05 and 0x3d an
        // immediate of operand size.
        switch (op & 7) {
        case 0: case 1: case 2: case 3: return {true, Imm::None};
        case 4: return {false, Imm::I8};
        case 5: return {false, Imm::Iz};
        default: return {false, Imm::None}; // push/pop segment, daa and kin
        }
    }
    if (op < 0x60)
        return {false, Imm::None};
    if (op >= 0x70 && op <= 0x7f)
        return {false, Imm::I8};
    if (op >= 0x84 && op <= 0x8f)
        return {true, Imm::None};
    if (op >= 0x90 && op <= 0x9f)
        return op == 0x9a ? Form{false, Imm::Far} : Form{false, Imm::None};
    if (op >= 0xb0 && op <= 0xb7)
        return {false, Imm::I8};
    if (op >= 0xb8 && op <= 0xbf)
        return {false, Imm::Iz};
    if (op >= 0xd8 && op <= 0xdf)
        return {true, Imm::None}; // x87
    switch (op) {
    case 0x60: case 0x61: case 0x6c: case 0x6d: case 0x6e: case 0x6f: return {false, Imm::None};
    case 0x62: case 0x63: return {true, Imm::None};
    case 0x68: return {false, Imm::Iz};
    case 0x69: return {true, Imm::Iz};
    case 0x6a: return {false, Imm::I8};
    case 0x6b: return {true, Imm::I8};
    case 0x80: case 0x82: case 0x83: return {true, Imm::I8};
    case 0x81: return {true, Imm::Iz};
    case 0xa0: case 0xa1: case 0xa2: case 0xa3: return {false, Imm::Moffs};
    case 0xa8: return {false, Imm::I8};
    case 0xa9: return {false, Imm::Iz};
    case 0xc0: case 0xc1: case 0xc6: return {true, Imm::I8};
    case 0xc2: case 0xca: return {false, Imm::I16};
    case 0xc4: case 0xc5: case 0xd0: case 0xd1: case 0xd2: case 0xd3:
    case 0xfe: case 0xff: return {true, Imm::None};
    case 0xc7: return {true, Imm::Iz};
    case 0xc8: return {false, Imm::Enter};
    case 0xcd: case 0xd4: case 0xd5: return {false, Imm::I8};
    case 0xe0: case 0xe1: case 0xe2: case 0xe3: case 0xe4: case 0xe5: case 0xe6: case 0xe7:
    case 0xeb: return {false, Imm::I8};
    case 0xe8: case 0xe9: return {false, Imm::Iz};
    case 0xea: return {false, Imm::Far};
    case 0xf6: case 0xf7: return {true, Imm::Group3};
    default: break;
    }
    // 0xa8 and 0xa9 fall inside the first range but take an immediate, so the switch above must
    // answer them first.
    if ((op >= 0xa4 && op <= 0xaf) || op == 0xc3 || op == 0xc9 || op == 0xcb || op == 0xcc
        || op == 0xce || op == 0xcf || op == 0xd6 || op == 0xd7 || (op >= 0xec && op <= 0xef)
        || op == 0xf1 || (op >= 0xf4 && op <= 0xfd && op != 0xf6 && op != 0xf7))
        return {false, Imm::None};
    return {false, Imm::Invalid};
}

// The 0x0f map as far as compilers use it for integer code, plus the SSE
// moves and arithmetic that share its plain modrm form.
Form twoByte(uint8_t op)
{
    if (op >= 0x80 && op <= 0x8f)
        return {false, Imm::Iz}; // jcc rel32
    if ((op >= 0x40 && op <= 0x4f) || (op >= 0x90 && op <= 0x9f) || (op >= 0x10 && op <= 0x17)
        || (op >= 0x18 && op <= 0x1f) || (op >= 0x28 && op <= 0x2f) || (op >= 0x50 && op <= 0x6f)
        || (op >= 0x74 && op <= 0x76) || op == 0x7e || op == 0x7f || (op >= 0xd1 && op <= 0xfe))
        return {true, Imm::None};
    if (op >= 0x70 && op <= 0x73)
        return {true, Imm::I8};
    if (op >= 0xc8 && op <= 0xcf)
        return {false, Imm::None}; // bswap
    switch (op) {
    case 0x0b: case 0x31: case 0xa2: return {false, Imm::None};
    case 0xa3: case 0xa5: case 0xab: case 0xad: case 0xaf: case 0xb0: case 0xb1: case 0xb3:
    case 0xb6: case 0xb7: case 0xbb: case 0xbc: case 0xbd: case 0xbe: case 0xbf: case 0xc0:
    case 0xc1:
        return {true, Imm::None};
    case 0xa4: case 0xac: case 0xba: case 0xc2: case 0xc4: case 0xc5: case 0xc6:
        return {true, Imm::I8};
    default: return {false, Imm::Invalid};
    }
}

class Reader {
public:
    Reader(const uint8_t *code, size_t size) : code_(code), size_(size) {}
    // The subtraction cannot wrap as long as a has test covers each read; byte and signedValue do
    // not check for themselves.
    bool has(size_t n) const { return size_ - at_ >= n; }
    size_t at() const { return at_; }
    uint8_t byte() { return code_[at_++]; }
    int64_t signedValue(size_t n)
    {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= uint64_t{code_[at_ + i]} << (8 * i);
        at_ += n;
        // Flipping the sign bit and then subtracting it extends the sign: for the single byte
        // 0xfc, 0xfc ^ 0x80 is 0x7c, and 0x7c - 0x80 is -4. n must be 1 to 8, as 0 would make the
        // shift count wrap.
        const uint64_t sign = uint64_t{1} << (8 * n - 1);
        return static_cast<int64_t>((v ^ sign) - sign);
    }

private:
    const uint8_t *code_;
    size_t size_;
    size_t at_ = 0;
};

bool readModrm(Reader &r, Instruction &in)
{
    if (!r.has(1))
        return false;
    const uint8_t m = r.byte();
    in.hasModrm = true;
    in.mod = m >> 6;
    in.reg = (m >> 3) & 7;
    in.rm = m & 7;
    if (in.mod == 3)
        return true;
    Memory mem;
    size_t dispSize = in.mod == 1 ? 1 : in.mod == 2 ? 4 : 0;
    // An rm of 4 announces a SIB byte. In 8b 44 24 04, mov 4(%esp),%eax, the modrm 0x44 has mod 1,
    // reg 0 and rm 4; the SIB 0x24 has index 4, meaning none, and base 4, %esp; a one-byte
    // displacement of 4 follows. The scale is not kept.
    if (in.rm == 4) {
        if (!r.has(1))
            return false;
        const uint8_t sib = r.byte();
        const uint8_t index = (sib >> 3) & 7;
        const uint8_t base = sib & 7;
        mem.index = index == 4 ? int8_t{kNoReg} : static_cast<int8_t>(index);
        // With mod 0, base 5 means not %ebp but a 4-byte displacement with no base. The rm 5
        // branch below is the same case without a SIB.
        if (base == 5 && in.mod == 0)
            dispSize = 4;
        else
            mem.base = static_cast<int8_t>(base);
    } else if (in.rm == 5 && in.mod == 0) {
        dispSize = 4;
    } else {
        mem.base = static_cast<int8_t>(in.rm);
    }
    if (!r.has(dispSize))
        return false;
    mem.disp = dispSize ? static_cast<int32_t>(r.signedValue(dispSize)) : 0;
    in.memory = mem;
    return true;
}

size_t immediateSize(Imm imm, bool operand16, const Instruction &in)
{
    const size_t z = operand16 ? 2 : 4;
    switch (imm) {
    case Imm::None: return 0;
    case Imm::I8: return 1;
    case Imm::I16: return 2;
    case Imm::Iz: return z;
    case Imm::Enter: return 3;
    case Imm::Far: return z + 2;
    case Imm::Moffs: return 4;
    // In this group only test, reg 0 or 1, carries an immediate: f7 c0 is followed by 4 bytes, f7
    // d8 (neg %eax) by none. readModrm must therefore have run first.
    case Imm::Group3: return in.reg <= 1 ? (in.opcode == 0xf6 ? 1 : z) : 0;
    case Imm::Invalid: break;
    }
    return 0;
}

} // namespace

std::optional<Instruction> decode(const uint8_t *code, size_t size)
{
    Reader r(code, size);
    Instruction in;
    bool operand16 = false;
    // Four prefixes at most: more is not code a compiler wrote.
    for (int i = 0; i < 4 && r.has(1) && isPrefix(code[r.at()]); ++i)
        operand16 |= r.byte() == 0x66;
    // Refuses a fifth prefix, and a buffer that ends before any opcode.
    if (!r.has(1) || isPrefix(code[r.at()]))
        return std::nullopt;
    in.opcode = r.byte();
    Form form{};
    if (in.opcode == 0x0f) {
        if (!r.has(1))
            return std::nullopt;
        in.twoByte = true;
        in.opcode = r.byte();
        form = twoByte(in.opcode);
    } else {
        form = oneByte(in.opcode);
    }
    if (form.imm == Imm::Invalid)
        return std::nullopt;
    if (form.modrm && !readModrm(r, in))
        return std::nullopt;
    const size_t immSize = immediateSize(form.imm, operand16, in);
    if (!r.has(immSize))
        return std::nullopt;
    // For enter, imm keeps the 2-byte frame size, and for a 6-byte far target the 4-byte offset;
    // the next statement steps over the nesting byte or the selector so that the length comes out
    // right. c2 0c 00, ret $12, gives imm 12 and length 3.
    if (immSize)
        in.imm = r.signedValue(immSize == 3 ? 2 : immSize > 4 ? 4 : immSize);
    if (immSize == 3 || immSize > 4)
        r.signedValue(immSize == 3 ? 1 : 2);
    // Counts the prefixes as well, so the next instruction starts this many bytes after code.
    in.length = r.at();
    return in;
}

} // namespace mf::decoder
