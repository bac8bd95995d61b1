// The i386 instruction-length decoder over the instruction forms of
// compiled code: prefixes, ModRM with SIB and displacements, immediates and
// relative branches; opcodes outside its tables are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/debug/instruction_length.h"
#include "test_front_end.h"

namespace {

// One instruction with the results expected of the decoder. The two relative fields stay 0 for a
// form without a relative branch operand.
struct Form {
    const char* text;
    std::vector<uint8_t> bytes;  // the instruction, then filler
    uint32_t length;
    // Counted from the first byte, prefixes included: in 3e 0f 85 the operand starts at 3, and its
    // 4 bytes end the instruction at 7.
    uint32_t relative_at = 0;
    uint32_t relative_size = 0;
};

// The rows pair forms that differ in one length rule. 8b 84 4b is opcode, ModRM and SIB followed
// by a 4-byte displacement, 7 in all. The prefix 66 shortens the immediate of 81 c0 from four
// bytes to two, and 67 selects 16-bit addressing, which has no SIB byte. For f7 the register field
// of ModRM decides: test has an immediate and neg has none.
const Form kForms[] = {
    {"nop", {0x90}, 1},
    {"ret", {0xc3}, 1},
    {"push ebp", {0x55}, 1},
    {"fwait", {0x9b, 0xd9}, 1},
    {"mov ebp, esp", {0x89, 0xe5}, 2},
    {"sub esp, 12", {0x83, 0xec, 0x0c}, 3},
    {"sub esp, 256", {0x81, 0xec, 0, 1, 0, 0}, 6},
    {"mov eax, [ebp+8]", {0x8b, 0x45, 0x08}, 3},
    {"mov eax, [ebp+256]", {0x8b, 0x85, 0, 1, 0, 0}, 6},
    {"mov eax, [esp]", {0x8b, 0x04, 0x24}, 3},
    {"mov eax, [esp+4]", {0x8b, 0x44, 0x24, 0x04}, 4},
    {"mov eax, [eax*4+disp32]", {0x8b, 0x04, 0x85, 0, 0, 0, 0}, 7},
    {"mov eax, [ebx+ecx*2+disp32]", {0x8b, 0x84, 0x4b, 0, 0, 0, 0}, 7},
    {"mov eax, [disp32]", {0x8b, 0x05, 0, 0, 0, 0}, 6},
    {"mov eax, moffs", {0xa1, 0, 0, 0, 0}, 5},
    {"call [disp32]", {0xff, 0x15, 0, 0, 0, 0}, 6},
    {"call eax", {0xff, 0xd0}, 2},
    {"push 5", {0x6a, 0x05}, 2},
    {"push imm32", {0x68, 0, 0, 0, 0}, 5},
    {"mov eax, imm32", {0xb8, 0, 0, 0, 0}, 5},
    {"mov ax, imm16", {0x66, 0xb8, 0x34, 0x12}, 4},
    {"add ax, imm16", {0x66, 0x81, 0xc0, 0x34, 0x12}, 5},
    {"mov dword [ebp-4], imm32", {0xc7, 0x45, 0xfc, 0, 0, 0, 0}, 7},
    {"mov dword [esp], imm32", {0xc7, 0x04, 0x24, 0, 0, 0, 0}, 7},
    {"mov byte [ebp-1], 1", {0xc6, 0x45, 0xff, 0x01}, 4},
    {"imul eax, [ebp+8], 10", {0x6b, 0x45, 0x08, 0x0a}, 4},
    {"test bl, 1", {0xf6, 0xc3, 0x01}, 3},
    {"neg eax", {0xf7, 0xd8}, 2},
    {"test ecx, imm32", {0xf7, 0xc1, 0, 0, 0, 0}, 6},
    {"shl eax, 3", {0xc1, 0xe0, 0x03}, 3},
    {"movzx eax, byte [ebp+8]", {0x0f, 0xb6, 0x45, 0x08}, 4},
    {"imul eax, ebx", {0x0f, 0xaf, 0xc3}, 3},
    {"setl al", {0x0f, 0x9c, 0xc0}, 3},
    {"bt eax, 3", {0x0f, 0xba, 0xe0, 0x03}, 4},
    {"fld qword [ebp-8]", {0xdd, 0x45, 0xf8}, 3},
    {"fxch", {0xd9, 0xc9}, 2},
    {"fnstsw ax", {0xdf, 0xe0}, 2},
    {"fistp dword [disp32]", {0xdb, 0x1d, 0, 0, 0, 0}, 6},
    {"rep movsd", {0xf3, 0xa5}, 2},
    {"lock add [eax], ebx", {0xf0, 0x01, 0x18}, 3},
    {"fs: mov eax, [0]", {0x64, 0xa1, 0, 0, 0, 0}, 6},
    {"enter 16, 0", {0xc8, 0x10, 0x00, 0x00}, 4},
    {"ret 8", {0xc2, 0x08, 0x00}, 3},
    {"mov eax, [bp+2] (16-bit address)", {0x67, 0x8b, 0x46, 0x02}, 4},
    {"mov eax, [disp16] (16-bit address)", {0x67, 0x8b, 0x06, 0, 0}, 5},
    {"pshufb xmm0, xmm1", {0x66, 0x0f, 0x38, 0x00, 0xc1}, 5},
    {"palignr xmm0, xmm1, 8", {0x66, 0x0f, 0x3a, 0x0f, 0xc1, 0x08}, 6},
    {"ud2", {0x0f, 0x0b}, 2},
    {"call rel32", {0xe8, 0, 0, 0, 0}, 5, 1, 4},
    {"jmp rel32", {0xe9, 0, 0, 0, 0}, 5, 1, 4},
    {"jmp rel8", {0xeb, 0x05}, 2, 1, 1},
    {"je rel8", {0x74, 0x05}, 2, 1, 1},
    {"loop rel8", {0xe2, 0xfe}, 2, 1, 1},
    {"je rel32", {0x0f, 0x84, 0, 0, 0, 0}, 6, 2, 4},
    {"ds: jne rel32", {0x3e, 0x0f, 0x85, 0, 0, 0, 0}, 7, 3, 4},
};

TEST(InstructionLength, FormsOfCompiledCode) {
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.text);
        std::vector<uint8_t> code = f.bytes;
        // The decoder is given only a pointer and no size, so the buffer is made longer than the
        // longest instruction to keep its reads inside.
        code.resize(32, 0x90);
        decoded_instruction d;
        ASSERT_TRUE(decode_instruction(code.data(), &d));
        EXPECT_EQ(d.length, f.length);
        EXPECT_EQ(d.relative_at, f.relative_at);
        EXPECT_EQ(d.relative_size, f.relative_size);
        // instruction_length takes the address as an integer and must agree with the full decoder.
        EXPECT_EQ(instruction_length(reinterpret_cast<uintptr_t>(code.data())), f.length);
    }
}

TEST(InstructionLength, UnknownOpcodesAreInternalErrors) {
    const std::vector<uint8_t> refused[] = {
        {0x0f, 0x04},                    // not an i386 opcode
        {0x0f, 0x24, 0xc0},              // nor this one
        {0x0f, 0x0f, 0xc1, 0xb4},        // 3DNow!
        {0x66, 0xe8, 0x00, 0x00},        // a 16-bit call
        std::vector<uint8_t>(16, 0x3e),  // prefixes beyond 15 bytes
    };
    for (const auto& bytes : refused) {
        std::vector<uint8_t> code = bytes;
        // The filler is itself a prefix byte, so the last row becomes a run of 32 prefixes in
        // which no opcode is ever reached. In the other rows the refused opcode comes before the
        // filler.
        code.resize(32, 0x3e);
        decoded_instruction d;
        // decode_instruction only returns false, leaving the caller to decide, while
        // instruction_length prints the internal error and throws.
        EXPECT_FALSE(decode_instruction(code.data(), &d));
        // The whole output is compared below, so the message of the row before must be gone.
        test_front_end().reset();
        EXPECT_THROW(instruction_length(reinterpret_cast<uintptr_t>(code.data())), FatalError);
        EXPECT_EQ(test_front_end().output, "S0001 : Internal error: instruction_length.\n");
    }
}

}  // namespace
