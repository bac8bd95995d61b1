// Texts of VHDL strings and arrays for the kernel's messages.
#pragma once

#include <cstdint>

// A VHDL string argument: character address, direction, low bound, high
// bound, length (five words).
// A new NUL-terminated text (sim_alloc; the caller frees it) of the first
// min(length, 1023) characters.
char* line_to_cstring(const uint32_t* string_argument);
// The same from a one-dimensional array value, taking the first byte of
// each element.
char* array_to_cstring(const uint32_t* array_value);
