// 'IMAGE and 'VALUE through the type descriptors' value texts.
#include "kernel/values/attributes.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/loader/ident_table.h"
#include "kernel/runtime.h"
#include "kernel/values/kernel_strings.h"
#include "kernel/values/simtype.h"

namespace {

// The heap copy that line_to_cstring makes is freed here once the string holds it; a null argument
// arrives as empty text, a long one cut at 1023 characters.
std::string argument_text(const uint32_t* argument) {
    char* text = line_to_cstring(argument);
    std::string s = text;
    std::free(text);
    return s;
}

// The descriptor named by a type name, references followed; fatal when absent.
simtype* named_type(const uint32_t* type_name) {
    return base_simtype(find_simtype(find_ident(argument_text(type_name).c_str()), 0, 1));
}

}  // namespace

ORV_ATTRIBUTE_SERVICE uint32_t* image_of(const uint32_t* type_name, const uint8_t* value) {
    simtype* t = named_type(type_name);
    // For these kinds `value` is the place of a 32-bit data address, so it is followed once before
    // the text is made.
    if (t->kind == vx::TK_CARRAY || t->kind == vx::TK_UARRAY) {
        uint32_t word;
        std::memcpy(&word, value, 4);
        value = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(word));
    }
    std::string text = scalar_text(t, value);
    if (t->kind == vx::TK_TIME) text += " fs";
    // The five words are in the order line_to_cstring reads them: "abc" gives its address, then 1,
    // 1, 3, 3. The characters need their own copy because `text` ends with this call.
    auto* record = static_cast<uint32_t*>(arena_alloc(5 * sizeof(uint32_t)));
    uint32_t n = static_cast<uint32_t>(text.size());
    record[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sim_strdup(text.c_str())));
    record[1] = 1;
    record[2] = 1;
    record[3] = n;
    record[4] = n;
    return record;
}

ORV_ATTRIBUTE_SERVICE uint32_t value_of_int(const uint32_t* type_name, const uint32_t* text) {
    simtype* t = named_type(type_name);
    uint32_t value = 0;
    parse_scalar_text(t, argument_text(text).c_str(), reinterpret_cast<uint8_t*>(&value));
    return (t->flags & SF_ONE_BYTE) ? (value & 0xff) : value;
}

ORV_ATTRIBUTE_SERVICE float value_of_real(const uint32_t* type_name, const uint32_t* text) {
    simtype* t = named_type(type_name);
    // Eight bytes, because a time value fills them all while a real uses the first four.
    uint8_t value[8] = {};
    parse_scalar_text(t, argument_text(text).c_str(), value);
    if (t->kind == vx::TK_TIME) {
        sim_time fs;
        std::memcpy(&fs, value, 8);
        // A float holds 24 significant bits, so larger times round: 16777217 fs comes back as
        // 16777216.
        return static_cast<float>(fs);
    }
    float r;
    std::memcpy(&r, value, 4);
    return r;
}
