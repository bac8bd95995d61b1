// Lengths of i386 instructions (32-bit code), from opcode tables: the
// breakpoints move whole instructions out of the way of their patches.
#pragma once

#include <cstdint>

struct decoded_instruction {
    uint32_t length;
    uint32_t opcode_at;      // offset of the opcode byte (after the prefixes)
    uint32_t relative_at;    // offset of a relative branch operand; 0 for none
    uint32_t relative_size;  // its bytes: 1 or 4
};

// Decodes the instruction at `code`; false for an opcode outside the tables
// or an instruction longer than 15 bytes.
bool decode_instruction(const uint8_t* code, decoded_instruction* out);

// The length of the instruction at `address`; an opcode outside the tables
// is the fatal "S0001 : Internal error: instruction_length".
uint32_t instruction_length(uintptr_t address);
