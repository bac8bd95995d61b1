// A VHDL string argument as compiled code passes it: character address,
// direction, low bound, high bound, length.
#pragma once

#include <cstdint>
#include <string>

struct StringArgument {
    std::string chars;
    uint32_t words[5];
    explicit StringArgument(const char* text) : chars(text) {
        words[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(chars.data()));
        words[1] = 1;
        words[2] = 1;
        words[3] = words[4] = static_cast<uint32_t>(chars.size());
    }
    StringArgument(const StringArgument&) = delete;
    StringArgument& operator=(const StringArgument&) = delete;
};
