// Lengths of i386 instructions in 32-bit code: prefixes, the opcode (one
// byte, or 0F and a second byte, or 0F 38 / 0F 3A and a third), a ModRM byte
// with its SIB byte and displacement, and the immediate.
#include "kernel/debug/instruction_length.h"

#include "kernel/front_end.h"

namespace {

// What follows an opcode.
enum OperandForm : uint8_t {
    NONE,     // nothing
    BAD,      // not in the tables
    PREFIX,   // a prefix byte
    M,        // ModRM
    IB,       // 8-bit immediate
    IW,       // 16-bit immediate
    IZ,       // 32-bit immediate, 16-bit with the operand-size prefix
    MIB,      // ModRM and an 8-bit immediate
    MIZ,      // ModRM and a 32- (16-) bit immediate
    REL8,     // 8-bit relative branch
    RELZ,     // 32-bit relative branch
    IWIB,     // ENTER: 16-bit and 8-bit immediates
    MOFFS,    // a 32- (16-) bit address
    FAR,      // a far pointer: 32- (16-) bit offset and a selector
    GROUP3B,  // F6: ModRM, an 8-bit immediate for TEST (reg 0 and 1)
    GROUP3Z,  // F7: ModRM, a 32- (16-) bit immediate for TEST
    ESCAPE,   // 0F: the two-byte table
};

// clang-format off
#define R4(x) x, x, x, x
#define R8(x) R4(x), R4(x)
#define R16(x) R8(x), R8(x)

// One-byte opcodes by their value.
constexpr OperandForm kOneByte[] = {
    // 00
    M, M, M, M, IB, IZ, NONE, NONE, M, M, M, M, IB, IZ, NONE, ESCAPE,
    // 10
    M, M, M, M, IB, IZ, NONE, NONE, M, M, M, M, IB, IZ, NONE, NONE,
    // 20
    M, M, M, M, IB, IZ, PREFIX, NONE, M, M, M, M, IB, IZ, PREFIX, NONE,
    // 30
    M, M, M, M, IB, IZ, PREFIX, NONE, M, M, M, M, IB, IZ, PREFIX, NONE,
    // 40, 50: inc, dec, push, pop of registers
    R16(NONE), R16(NONE),
    // 60
    NONE, NONE, M, M, PREFIX, PREFIX, PREFIX, PREFIX, IZ, MIZ, IB, MIB, NONE, NONE, NONE, NONE,
    // 70: short conditional jumps
    R16(REL8),
    // 80
    MIB, MIZ, MIB, MIB, M, M, M, M, M, M, M, M, M, M, M, M,
    // 90
    NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, FAR, NONE, NONE, NONE, NONE, NONE,
    // A0
    MOFFS, MOFFS, MOFFS, MOFFS, NONE, NONE, NONE, NONE, IB, IZ, NONE, NONE, NONE, NONE, NONE, NONE,
    // B0
    R8(IB), R8(IZ),
    // C0
    MIB, MIB, IW, NONE, M, M, MIB, MIZ, IWIB, NONE, IW, NONE, NONE, IB, NONE, NONE,
    // D0: shifts, AAM, AAD, SALC, XLAT, x87
    M, M, M, M, IB, IB, NONE, NONE, M, M, M, M, M, M, M, M,
    // E0: loops, JCXZ, IN, OUT, CALL, JMP
    REL8, REL8, REL8, REL8, IB, IB, IB, IB, RELZ, RELZ, FAR, REL8, NONE, NONE, NONE, NONE,
    // F0
    PREFIX, NONE, PREFIX, PREFIX, NONE, NONE, GROUP3B, GROUP3Z, NONE, NONE, NONE, NONE, NONE, NONE, M, M,
};

// Opcodes after 0F.
constexpr OperandForm kTwoByte[] = {
    // 00: groups 6 and 7, LAR, LSL, CLTS, INVD, WBINVD, UD2, prefetch
    M, M, M, M, BAD, BAD, NONE, BAD, NONE, NONE, BAD, NONE, BAD, M, BAD, BAD,
    // 10: SSE moves, prefetch hints and multi-byte NOP
    R16(M),
    // 20: control and debug registers, SSE
    M, M, M, M, BAD, BAD, BAD, BAD, M, M, M, M, M, M, M, M,
    // 30: WRMSR, RDTSC, RDMSR, RDPMC, SYSENTER, SYSEXIT; 38 and 3A escape
    NONE, NONE, NONE, NONE, NONE, NONE, BAD, BAD, ESCAPE, BAD, ESCAPE, BAD, BAD, BAD, BAD, BAD,
    // 40: CMOVcc; 50, 60: SSE and MMX
    R16(M), R16(M), R16(M),
    // 70: shuffles and shift groups with immediates, EMMS, SSE
    MIB, MIB, MIB, MIB, M, M, M, NONE, M, M, BAD, BAD, M, M, M, M,
    // 80: long conditional jumps
    R16(RELZ),
    // 90: SETcc
    R16(M),
    // A0
    NONE, NONE, NONE, M, MIB, M, BAD, BAD, NONE, NONE, NONE, M, MIB, M, M, M,
    // B0
    M, M, M, M, M, M, M, M, M, M, MIB, M, M, M, M, M,
    // C0: XADD, SSE compares and shuffles, CMPXCHG8B, BSWAP
    M, M, MIB, M, MIB, MIB, MIB, M, R8(NONE),
    // D0, E0, F0: SSE and MMX
    R16(M), R16(M), R16(M),
};

static_assert(sizeof kOneByte == 256 && sizeof kTwoByte == 256, "one entry per opcode");

#undef R4
#undef R8
#undef R16
// clang-format on

constexpr uint32_t kMaxLength = 15;

// Bytes of a ModRM byte and what it addresses: SIB and displacement.
uint32_t modrm_length(const uint8_t* at, bool address16) {
    const uint8_t modrm = at[0];
    const uint8_t mod = modrm >> 6, rm = modrm & 7;
    if (mod == 3) return 1;
    if (address16) {
        if (mod == 0) return rm == 6 ? 3 : 1;
        return mod == 1 ? 2 : 3;
    }
    uint32_t n = 1;
    if (rm == 4) {
        ++n;
        if (mod == 0 && (at[1] & 7) == 5) return n + 4;
    }
    if (mod == 0) return rm == 5 ? n + 4 : n;
    return n + (mod == 1 ? 1 : 4);
}

}  // namespace

bool decode_instruction(const uint8_t* code, decoded_instruction* out) {
    bool operand16 = false, address16 = false;
    uint32_t i = 0;
    for (;; ++i) {
        if (i >= kMaxLength) return false;
        if (kOneByte[code[i]] != PREFIX) break;
        if (code[i] == 0x66) operand16 = true;
        if (code[i] == 0x67) address16 = true;
    }
    out->opcode_at = i;
    out->relative_at = 0;
    out->relative_size = 0;
    OperandForm form = kOneByte[code[i++]];
    if (form == ESCAPE) {
        const uint8_t second = code[i++];
        form = kTwoByte[second];
        if (form == ESCAPE) {
            form = second == 0x3a ? MIB : M;  // 0F 38 xx and 0F 3A xx ib
            ++i;
        }
    }
    const uint32_t z = operand16 ? 2 : 4;
    switch (form) {
    case NONE: break;
    case BAD:
    case PREFIX:
    case ESCAPE: return false;
    case M: i += modrm_length(code + i, address16); break;
    case IB: i += 1; break;
    case IW: i += 2; break;
    case IZ: i += z; break;
    case MIB: i += modrm_length(code + i, address16) + 1; break;
    case MIZ: i += modrm_length(code + i, address16) + z; break;
    case REL8:
        out->relative_at = i;
        out->relative_size = 1;
        i += 1;
        break;
    case RELZ:
        if (operand16) return false;  // 16-bit branches truncate eip
        out->relative_at = i;
        out->relative_size = 4;
        i += 4;
        break;
    case IWIB: i += 3; break;
    case MOFFS: i += address16 ? 2 : 4; break;
    case FAR: i += z + 2; break;
    case GROUP3B:
    case GROUP3Z: {
        const bool test = ((code[i] >> 3) & 7) < 2;
        i += modrm_length(code + i, address16);
        if (test) i += form == GROUP3B ? 1 : z;
        break;
    }
    }
    if (i > kMaxLength) return false;
    out->length = i;
    return true;
}

uint32_t instruction_length(uintptr_t address) {
    decoded_instruction d;
    if (!decode_instruction(reinterpret_cast<const uint8_t*>(address), &d))
        fatal_error("S0001 : Internal error: instruction_length");
    return d.length;
}
