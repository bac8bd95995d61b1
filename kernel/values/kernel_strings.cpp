// Texts of VHDL string arguments and array values.
#include "kernel/values/kernel_strings.h"

#include <cstring>

#include "kernel/runtime.h"

namespace {

constexpr uint32_t kMaxText = 1023;

char* text_copy(const uint8_t* data, uint32_t length, uint32_t stride) {
    int32_t n = static_cast<int32_t>(length);
    // The length is judged as signed: 0xFFFFFFFF counts as -1 and gives an empty text, as null
    // data does, while 2000 is cut to 1023.
    uint32_t count = n <= 0 || !data ? 0 : uint32_t(n) < kMaxText ? uint32_t(n) : kMaxText;
    auto* text = static_cast<char*>(sim_alloc(count + 1));
    for (uint32_t i = 0; i < count; ++i) text[i] = static_cast<char>(data[i * stride]);
    text[count] = 0;
    return text;
}

const uint8_t* address(uint32_t word) {
    return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(word));
}

}  // namespace

char* line_to_cstring(const uint32_t* string_argument) {
    if (!string_argument) return text_copy(nullptr, 0, 1);
    return text_copy(address(string_argument[0]), string_argument[4], 1);
}

char* array_to_cstring(const uint32_t* array_value) {
    if (!array_value) return text_copy(nullptr, 0, 1);
    uint32_t element_size = array_value[1] >> 8;
    // Word 5 is the length of the first dimension. A shape of 0x402 gives a stride of 4; size 0
    // falls back to 1 so that the index still advances.
    return text_copy(address(array_value[0]), array_value[5], element_size ? element_size : 1);
}
