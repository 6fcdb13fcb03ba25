// Lengths and operands of 32-bit x86 instructions: the general-purpose
// instructions a C++ compiler emits, without decoding what each one does.
// Anything else (an address-size prefix, most SSE forms) is refused rather
// than guessed, so that a scan stops where it no longer knows the length.
#ifndef MF_SERIAL_DECODER_X86_DECODE_H
#define MF_SERIAL_DECODER_X86_DECODE_H

#include <cstddef>
#include <cstdint>
#include <optional>

namespace mf::decoder {

enum Reg : int8_t { kNoReg = -1, kEax, kEcx, kEdx, kEbx, kEsp, kEbp, kEsi, kEdi };

struct Memory {
    int8_t base = kNoReg;
    int8_t index = kNoReg;
    int32_t disp = 0;
};

struct Instruction {
    size_t length = 0;
    uint8_t opcode = 0;    // the byte after the prefixes (and after 0x0f)
    bool twoByte = false;  // opcode follows 0x0f
    bool hasModrm = false;
    uint8_t mod = 0, reg = 0, rm = 0;
    std::optional<Memory> memory; // the r/m operand when it is in memory
    int64_t imm = 0;              // first immediate, sign-extended
};

std::optional<Instruction> decode(const uint8_t *code, size_t size);

} // namespace mf::decoder

#endif
