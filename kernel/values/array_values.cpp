// Ranges, concatenation, shifts and rotates, and comparison of arrays.
#include "kernel/values/array_values.h"

#include <cstring>
#include <string>
#include <vector>

#include "kernel/front_end.h"
#include "kernel/runtime.h"
#include "kernel/services.h"

namespace {

// Arena memory for a value of `bytes` bytes; a size that no block can hold
// ends the kernel operation as exhausted memory does.
uint8_t* arena_bytes(uint64_t bytes) {
    // The test must come before the cast to 32 bits, which would turn a size of 2^32 + 8 into a
    // request for 8 bytes.
    if (bytes > 0x7fffffffu)
        fatal_errorf("(%llu) S0004 : Out of memory", static_cast<unsigned long long>(bytes));
    return static_cast<uint8_t*>(arena_alloc(static_cast<uint32_t>(bytes)));
}

// Lengths come from compiled code as signed words; a negative one counts as an empty range.
uint32_t count_of(int32_t length) { return length > 0 ? static_cast<uint32_t>(length) : 0; }

// Compiled code keeps pointers in 32-bit words, so the values it refers to must lie at addresses
// that fit in one.
const uint8_t* address(uint32_t word) {
    return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(word));
}

// One operand of a concatenation: an element held in the block, or an array.
struct Operand {
    // Exactly one of `element` and `array` is set for a usable operand; both stay null when the
    // block holds a null array pointer.
    const uint8_t* element = nullptr;
    uint32_t element_size = 0;
    const array_value* array = nullptr;
};

// A positive `size` means the element's bytes stand in the block itself, padded to whole words: 5
// bytes take 2 words. Otherwise a single word holds the address of an array value. `next` receives
// the word after the operand, where the following one begins.
Operand operand(const uint32_t* at, int32_t size, const uint32_t** next) {
    Operand o;
    if (size > 0) {
        o.element = reinterpret_cast<const uint8_t*>(at);
        o.element_size = static_cast<uint32_t>(size);
        *next = at + (o.element_size + 3) / 4;
    } else {
        o.array = reinterpret_cast<const array_value*>(address(*at));
        *next = at + 1;
    }
    return o;
}

uint32_t total_elements(const array_value* a) {
    // An empty dimension makes the product 0. Totals above 31 bits are cut to 0x7fffffff, which
    // arena_bytes then refuses for elements of a byte or more, because the header is added on top.
    uint64_t n = 1;
    for (uint32_t d = 0; d < array_dimensions(a); ++d) n *= count_of(a->dims[d].length);
    return n > 0x7fffffffu ? 0x7fffffffu : static_cast<uint32_t>(n);
}

// Copies `count` elements of `from` bytes each into elements of `to` bytes.
void copy_elements(uint8_t* dst, uint32_t to, const uint8_t* src, uint32_t from, uint32_t count) {
    // Elements of different sizes are cut or padded with zero bytes at the end: from 1 byte to 4,
    // one byte is copied and three are cleared; from 4 to 1, only the first byte is kept. Source
    // and destination must not overlap.
    uint32_t n = to < from ? to : from;
    if (n == to && n == from) {
        if (count) std::memcpy(dst, src, uint64_t(count) * n);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(dst + uint64_t(i) * to, src + uint64_t(i) * from, n);
        std::memset(dst + uint64_t(i) * to + n, 0, to - n);
    }
}

// A bound moved by `by`, wrapping as the 32-bit words of compiled code do.
int32_t moved(int32_t bound, int32_t by) {
    // The sum is formed unsigned because signed overflow is undefined in C++.
    return static_cast<int32_t>(static_cast<uint32_t>(bound) + static_cast<uint32_t>(by));
}

// Reports the error and gives the null that concat_arrays hands back as its result.
array_value* improper_concatenation() {
    error_message("S0019 : Improper arguments to concatenation operator");
    return nullptr;
}

// Element appended to (or prepended before) a one-dimensional array.
array_value* extend(const array_value* a, const Operand& e, bool append) {
    // The new element takes the array's element size, whatever its own size is.
    if (array_dimensions(a) != 1) return improper_concatenation();
    const array_dim& d = a->dims[0];
    uint32_t size = array_element_size(a);
    uint32_t count = count_of(d.length);
    // The range grows on the side where the element lands. Appending to 0 to 3 gives 0 to 4, and
    // prepending gives -1 to 3. In a descending range the sides swap: appending to 7 downto 0
    // gives 7 downto -1, and prepending gives 8 downto 0.
    bool at_high = append == (d.direction != 0);
    array_value* r = new_vector(size, d.direction, moved(d.low, at_high ? 0 : -1),
                                moved(d.high, at_high ? 1 : 0), count + 1);
    uint8_t* out = r->data;
    if (!append) copy_elements(out, size, e.element, e.element_size, 1), out += size;
    copy_elements(out, size, a->data, size, count);
    if (append) copy_elements(out + uint64_t(count) * size, size, e.element, e.element_size, 1);
    return r;
}

// Compares the extents only; bounds and directions may differ, and all empty ranges count as
// equal.
bool same_lengths(const array_value* a, const array_value* b) {
    if (array_dimensions(a) != array_dimensions(b)) return false;
    for (uint32_t d = 0; d < array_dimensions(a); ++d)
        if (count_of(a->dims[d].length) != count_of(b->dims[d].length)) return false;
    return true;
}

// Concatenates two arrays. One-dimensional operands are copied into a new vector. With more
// dimensions the result refers to the operands, or is one of them, so they must stay valid and
// unchanged as long as the result is used.
array_value* join(const array_value* l, const array_value* r) {
    if (array_dimensions(l) > 1 || array_dimensions(r) > 1) {
        if (total_elements(l) == 0) return const_cast<array_value*>(r);
        if (total_elements(r) == 0) return const_cast<array_value*>(l);
        if (!same_lengths(l, r)) return improper_concatenation();
        // Two multidimensional values of the same extents become a vector 0 to 1 whose 4-byte
        // elements are the addresses of the operands. This is the nested form that nested_to_array
        // can flatten.
        array_value* pair = new_vector(4, 1, 0, 1, 2);
        uint32_t words[2] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(l)),
                             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r))};
        std::memcpy(pair->data, words, 8);
        return pair;
    }
    if (array_dimensions(l) == 0 || array_dimensions(r) == 0) return improper_concatenation();
    const array_dim& d = l->dims[0];
    uint32_t lsize = array_element_size(l), rsize = array_element_size(r);
    uint32_t size = lsize < rsize ? lsize : rsize;
    uint32_t lcount = count_of(d.length), rcount = count_of(r->dims[0].length);
    // Keeps the joined length, and `grow` below, within a signed 32-bit word.
    if (uint64_t(lcount) + rcount > 0x7fffffffu) return improper_concatenation();
    int32_t grow = static_cast<int32_t>(rcount);
    // The left operand fixes the direction and the left bound, and the range grows at the right. 0
    // to 3 joined with two elements gives 0 to 5; 7 downto 4 gives 7 downto 2.
    array_value* out = new_vector(size, d.direction, d.direction ? d.low : moved(d.low, -grow),
                                  d.direction ? moved(d.high, grow) : d.high, lcount + rcount);
    copy_elements(out->data, size, l->data, lsize, lcount);
    copy_elements(out->data + uint64_t(lcount) * size, size, r->data, rsize, rcount);
    return out;
}

}  // namespace

// Builds a one-dimensional value with header and elements in one arena block, so it lasts until
// the next arena_reset. The elements are left unset for the caller to fill. The bounds are stored
// as given and are not checked against `count`.
array_value* new_vector(uint32_t element_size, int32_t direction, int32_t low, int32_t high,
                        uint32_t count) {
    uint64_t header = sizeof(uint32_t) * 2 + sizeof(array_dim);
    uint8_t* block = arena_bytes(header + uint64_t(count) * element_size);
    auto* a = reinterpret_cast<array_value*>(block);
    // An empty value has null data, so code that walks elements tests `data` before using it.
    a->data = count && element_size ? block + header : nullptr;
    // The shape word holds the element size above the low byte and the number of dimensions plus
    // one in it: 4-byte elements in one dimension give 0x402.
    a->shape = (element_size << 8) | 2;
    a->dims[0] = {direction, low, high, static_cast<int32_t>(count)};
    return a;
}

// Reads four words: direction, low, high and length. The result has 4-byte elements that are not
// set yet.
ORV_VALUE_SERVICE array_value* range_array(const int32_t* range) {
    uint32_t count = count_of(range[3]);
    return new_vector(4, range[0], range[1], range[2], count);
}

// The block begins with the size words of the right and then the left operand, and the operands
// follow in that same order. The right one must be decoded first, since only its length tells
// where the left one starts.
ORV_VALUE_SERVICE array_value* concat_arrays(const uint32_t* block) {
    int32_t right_size = static_cast<int32_t>(block[0]);
    int32_t left_size = static_cast<int32_t>(block[1]);
    const uint32_t* next = nullptr;
    Operand right = operand(block + 2, right_size, &next);
    Operand left = operand(next, left_size, &next);
    if ((!left.element && !left.array) || (!right.element && !right.array))
        return improper_concatenation();
    if (left.element && right.element) {
        // Two single elements make a vector 0 to 1; the left one decides the element size and the
        // right one is cut or padded to it.
        uint32_t size = left.element_size;
        array_value* r = new_vector(size, 1, 0, 1, 2);
        copy_elements(r->data, size, left.element, size, 1);
        copy_elements(r->data + size, size, right.element, right.element_size, 1);
        return r;
    }
    if (left.array && right.element) return extend(left.array, right, true);
    if (left.element && right.array) return extend(right.array, left, false);
    return join(left.array, right.array);
}

// Shifts or rotates an array of one-byte elements, with element 0 as the leftmost. Source and
// destination must be either the same address or fully apart, since the copies below are made with
// memcpy.
ORV_VALUE_SERVICE void array_shift(int32_t op, uint8_t* destination, const uint8_t* source,
                                   int32_t count, int32_t amount) {
    if (op < SHIFT_ROL || op > SHIFT_SRA) fatal_error("S0001 : internal error: array_shift");
    if (count <= 0) return;
    const uint32_t n = static_cast<uint32_t>(count);
    // In place, the source would be overwritten while it is still being read, so it is first
    // copied to the arena.
    if (destination == source) {
        auto* copy = static_cast<uint8_t*>(arena_alloc(n));
        std::memcpy(copy, source, n);
        source = copy;
    }
    // 64 bits are needed because the most negative 32-bit amount has no positive counterpart in 32
    // bits.
    int64_t k = amount;
    if (k < 0) {
        k = -k;
        // A negative amount is the opposite operation by the positive amount. The table is indexed
        // by distance from SHIFT_ROL, so its order must follow the numbering of the SHIFT_
        // constants.
        static const int32_t kOpposite[6] = {SHIFT_ROR, SHIFT_ROL, SHIFT_SRL,
                                             SHIFT_SLL, SHIFT_SRA, SHIFT_SLA};
        op = kOpposite[op - SHIFT_ROL];
    }
    // Rotations go round k mod n times; shifts move out at most n elements.
    uint32_t r = static_cast<uint32_t>(k % n);
    // With 8 elements and an amount of 10, a rotation goes round by 2 while a shift moves out all
    // 8 and leaves only fill.
    uint32_t s = k < n ? static_cast<uint32_t>(k) : n;
    switch (op) {
    case SHIFT_ROL:
        std::memcpy(destination, source + r, n - r);
        std::memcpy(destination + (n - r), source, r);
        break;
    case SHIFT_ROR:
        std::memcpy(destination, source + (n - r), r);
        std::memcpy(destination + r, source, n - r);
        break;
    case SHIFT_SLL:
    case SHIFT_SLA:
        std::memcpy(destination, source + s, n - s);
        // The arithmetic left shift repeats the rightmost source element: 0 0 1 shifted by one
        // gives 0 1 1. The logical shift fills with zero bytes.
        std::memset(destination + (n - s), op == SHIFT_SLA ? source[n - 1] : 0, s);
        break;
    case SHIFT_SRL:
    case SHIFT_SRA:
        std::memcpy(destination + s, source, n - s);
        // The arithmetic right shift repeats the leftmost source element: 1 0 0 shifted by one
        // gives 1 1 0.
        std::memset(destination, op == SHIFT_SRA ? source[0] : 0, s);
        break;
    }
}

namespace {

// Order of two elements: unsigned for 1 and 2 bytes, signed for 4 bytes
// (integers, and enumeration positions, which are never negative), bytes
// in memory order for other sizes.
int compare_element(const uint8_t* a, const uint8_t* b, uint32_t size) {
    switch (size) {
    case 1: return (*a > *b) - (*a < *b);
    case 2: {
        uint16_t x, y;
        // Copying into locals avoids reading a 16-bit value through a pointer that may not be
        // aligned for it.
        std::memcpy(&x, a, 2);
        std::memcpy(&y, b, 2);
        return (x > y) - (x < y);
    }
    case 4: {
        int32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return (x > y) - (x < y);
    }
    default: {
        int c = std::memcmp(a, b, size);
        return (c > 0) - (c < 0);
    }
    }
}

}  // namespace

// Gives 1 or 0 for the relation `op`. Equality needs equal lengths and identical bytes. Ordering
// is decided by the first differing element, and when the common part is equal the shorter array
// is the smaller: 1 2 comes before 1 2 0, but 2 comes after 1 9.
ORV_VALUE_SERVICE int32_t array_compare(int32_t op, const uint8_t* left, int32_t left_length,
                                        const uint8_t* right, int32_t right_length,
                                        int32_t element_size) {
    uint32_t la = count_of(left_length), lb = count_of(right_length);
    uint32_t size = count_of(element_size);
    if (op == COMPARE_EQ || op == COMPARE_NE) {
        // Two empty arrays are equal without calling memcmp, as their data pointers may be null.
        bool equal = la == lb && (uint64_t(la) * size == 0 ||
                                  std::memcmp(left, right, uint64_t(la) * size) == 0);
        return equal == (op == COMPARE_EQ);
    }
    int order = 0;
    uint32_t common = la < lb ? la : lb;
    // A zero element size skips the elements altogether, so the lengths alone decide.
    for (uint32_t i = 0; i < common && order == 0 && size; ++i)
        order = compare_element(left + uint64_t(i) * size, right + uint64_t(i) * size, size);
    if (order == 0) order = (la > lb) - (la < lb);
    switch (op) {
    case COMPARE_LT: return order < 0;
    case COMPARE_LE: return order <= 0;
    case COMPARE_GT: return order > 0;
    case COMPARE_GE: return order >= 0;
    default: return 0;
    }
}

namespace {

// First words of layout and copy templates.
enum TemplateKind : uint32_t {
    // Two words: this kind, then the size in bytes.
    TEMPLATE_SCALAR = 0,
    // This kind, then a word with the element size above its low byte. In a layout template the
    // low byte is the number of dimensions, and direction, low, high and length follow for each of
    // them. The element's own template comes last.
    TEMPLATE_ARRAY = 1,
    TEMPLATE_RECORD_END = 2,
    // This kind, then the templates of the fields one after another, closed by
    // TEMPLATE_RECORD_END.
    TEMPLATE_RECORD = 3,
};

// Deepest nesting of templates that the walkers follow.
constexpr int kMaxTemplateDepth = 1000;

[[noreturn]] void bad_template() { fatal_error("S0001 : Internal error: new_array_value"); }

// Templates of arrays: where the element's template begins.
using ElementTemplate = const uint32_t* (*)(const uint32_t* array_template);

// Skips the kind, the shape word and four words per dimension: with two dimensions the element's
// template is at t + 10.
const uint32_t* layout_element(const uint32_t* t) { return t + 2 + 4 * (t[1] & 0xff); }

// Copy templates carry no ranges, because copy_array takes them from the source value.
const uint32_t* copy_element_template(const uint32_t* t) { return t + 2; }

// The word after a layout or copy template.
const uint32_t* after_template(const uint32_t* t, ElementTemplate element, int depth) {
    // Templates have no length word, so finding the end means walking the nested parts. For the
    // record 3, 0, 4, 2 the walk steps over the scalar 0, 4, meets the end word 2 and returns t +
    // 4. The depth limit stops a runaway recursion on a malformed template.
    if (depth > kMaxTemplateDepth) bad_template();
    switch (t[0]) {
    case TEMPLATE_SCALAR: return t + 2;
    case TEMPLATE_ARRAY: return after_template(element(t), element, depth + 1);
    case TEMPLATE_RECORD:
        for (t = t + 1; t[0] != TEMPLATE_RECORD_END; t = after_template(t, element, depth + 1)) {}
        return t + 1;
    default: bad_template();
    }
}

// A new array value of a layout template's shape; the elements are not set.
array_value* array_of_layout(const uint32_t* t) {
    uint32_t dims = t[1] & 0xff;
    uint64_t count = 1;
    const auto* d = reinterpret_cast<const int32_t*>(t + 2);
    for (uint32_t i = 0; i < dims; ++i, d += 4) {
        // A range whose high bound is below its low bound is empty whatever its length word says.
        // Clamping after each dimension keeps the 64-bit product from wrapping.
        count *= d[2] < d[1] ? 0 : count_of(d[3]);
        if (count > 0x7fffffffu) count = 0x7fffffffu;
    }
    uint64_t header = 8 + 16 * uint64_t(dims);
    uint32_t size = t[1] >> 8;
    uint8_t* block = arena_bytes(header + count * size);
    auto* a = reinterpret_cast<array_value*>(block);
    a->data = count && size ? block + header : nullptr;
    // A template's low byte holds the number of dimensions and a value's holds one more, so adding
    // 1 converts the word and leaves the element size as it is: 0x402 becomes 0x403.
    a->shape = t[1] + 1;
    d = reinterpret_cast<const int32_t*>(t + 2);
    for (uint32_t i = 0; i < dims; ++i, d += 4)
        a->dims[i] = {d[0], d[1], d[2], d[2] < d[1] ? 0 : d[3]};
    return a;
}

// Bytes of the element that a copy template describes.
uint32_t copy_size(const uint32_t* t, int depth) {
    switch (t[0]) {
    case TEMPLATE_SCALAR: return t[1];
    // A nested array takes only the word that points to it; a record is the sum of its fields
    // without padding.
    case TEMPLATE_ARRAY: return 4;
    default: {
        uint32_t n = 0;
        for (t = t + 1; t[0] != TEMPLATE_RECORD_END;
             t = after_template(t, copy_element_template, depth + 1))
            n += copy_size(t, depth + 1);
        return n;
    }
    }
}

array_value* copy_array(const array_value* source, const uint32_t* t, int depth);

void copy_element(uint8_t* dst, const uint8_t* src, const uint32_t* t, int depth) {
    if (depth > kMaxTemplateDepth) bad_template();
    switch (t[0]) {
    case TEMPLATE_SCALAR: std::memcpy(dst, src, t[1]); return;
    case TEMPLATE_ARRAY: {
        // The nested array is copied into arena memory of its own and the new address is stored,
        // so the copy shares no elements with the source. A null pointer stays null.
        uint32_t word;
        std::memcpy(&word, src, 4);
        const auto* nested = reinterpret_cast<const array_value*>(address(word));
        word = static_cast<uint32_t>(
            reinterpret_cast<uintptr_t>(nested ? copy_array(nested, t, depth + 1) : nullptr));
        std::memcpy(dst, &word, 4);
        return;
    }
    case TEMPLATE_RECORD:
        for (t = t + 1; t[0] != TEMPLATE_RECORD_END;
             t = after_template(t, copy_element_template, depth + 1)) {
            // Fields lie at the same offsets in source and copy, so both pointers advance by the
            // same size.
            uint32_t size = copy_size(t, depth + 1);
            copy_element(dst, src, t, depth + 1);
            dst += size;
            src += size;
        }
        return;
    default: bad_template();
    }
}

// A deep copy with the source's dimensions; `t` is the array's copy template.
array_value* copy_array(const array_value* source, const uint32_t* t, int depth) {
    uint32_t dims = array_dimensions(source);
    uint32_t count = total_elements(source);
    // The template gives the element size of the copy, while the source keeps its own spacing.
    // With a 4-byte scalar template and source elements 28 bytes apart, the first 4 bytes of each
    // are taken and the copy is packed.
    uint32_t size = t[1] >> 8;
    uint64_t header = 8 + 16 * uint64_t(dims);
    uint8_t* block = arena_bytes(header + uint64_t(count) * size);
    auto* a = reinterpret_cast<array_value*>(block);
    a->data = count && size ? block + header : nullptr;
    a->shape = (size << 8) | (dims + 1);
    for (uint32_t i = 0; i < dims; ++i) a->dims[i] = source->dims[i];
    uint32_t from = array_element_size(source);
    for (uint32_t i = 0; i < count && size && source->data; ++i)
        copy_element(a->data + uint64_t(i) * size, source->data + uint64_t(i) * from,
                     copy_element_template(t), depth + 1);
    return a;
}

// A 4-byte arena cell holding a value's pointer.
uint32_t* value_cell(const array_value* a) {
    // The services return the address of a cell and not of the value, so a null value still yields
    // a valid cell.
    auto* cell = static_cast<uint32_t*>(arena_alloc(4));
    *cell = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a));
    return cell;
}

// Bytes of the signal information that follow a scalar signal element.
constexpr uint32_t kSignalInfoBytes = 20;

}  // namespace

// Mode 2 makes a deep copy: the block holds the source's address and then a copy template. In the
// other modes the block is a layout template for a new array, whose elements are set only in mode
// 1.
ORV_VALUE_SERVICE uint32_t* new_array_value(const uint32_t* block, int32_t mode) {
    if (mode == 2) {
        const auto* source = reinterpret_cast<const array_value*>(address(block[0]));
        return value_cell(source ? copy_array(source, block + 1, 0) : nullptr);
    }
    if (block[0] != TEMPLATE_ARRAY) bad_template();
    array_value* a = array_of_layout(block);
    if (mode == 1 && a->data) {
        // The initial element stands right after the layout template as bare bytes, without a kind
        // or length word.
        const auto* initial =
            reinterpret_cast<const uint8_t*>(after_template(block, layout_element, 0));
        uint32_t size = array_element_size(a);
        uint32_t first = count_of(a->dims[0].length);
        for (uint32_t i = 0; i < first; ++i)
            std::memcpy(a->data + uint64_t(i) * size, initial, size);
    }
    return value_cell(a);
}

// Gathers the elements whose connected flag is set into a new vector, in their given order. The
// block holds the number of elements, a word with the mode in its upper half and the element size
// in its lower half, and then the address of each element.
ORV_VALUE_SERVICE uint32_t* active_values(const uint32_t* block) {
    uint32_t n = block[0];
    uint32_t mode = block[1] >> 16, size = block[1] & 0xffff;
    auto element = [&](uint32_t i) { return address(block[2 + i]); };
    // The signal information is the last 20 bytes of an element and starts with the flag byte: in
    // an element of 28 bytes the flag is at offset 8. An element shorter than 20 bytes has no flag
    // and is never active.
    auto active = [&](uint32_t i) {
        return size >= kSignalInfoBytes && (element(i)[size - kSignalInfoBytes] & vx::SB_CONNECTED);
    };
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) count += active(i);
    // Mode 2 tells an absence of active elements by a null result; other modes return an empty
    // array.
    if (mode == 2 && count == 0) return nullptr;
    uint64_t header = sizeof(uint32_t) * 2 + sizeof(array_dim);
    // One block holds the result cell, the header and the elements; the cell points to the header
    // 4 bytes behind it.
    uint8_t* cell = arena_bytes(4 + header + uint64_t(count) * size);
    auto* a = reinterpret_cast<array_value*>(cell + 4);
    a->data = count && size ? cell + 4 + header : nullptr;
    a->shape = (size << 8) | 2;
    // With no active element this is the empty range 0 to -1.
    a->dims[0] = {1, 0, static_cast<int32_t>(count) - 1, static_cast<int32_t>(count)};
    uint8_t* out = a->data;
    for (uint32_t i = 0; i < n; ++i)
        if (active(i)) {
            std::memcpy(out, element(i), size);
            out += size;
        }
    auto* word = reinterpret_cast<uint32_t*>(cell);
    *word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a));
    return word;
}

// Flattens arrays of arrays into one multidimensional value. The block holds the source's address
// and then the layout template of the result, which fixes its ranges and element size.
ORV_VALUE_SERVICE uint32_t* nested_to_array(const uint32_t* block) {
    const auto* source = reinterpret_cast<const array_value*>(address(block[0]));
    const uint32_t* t = block + 1;
    if (t[0] != TEMPLATE_ARRAY) bad_template();
    array_value* a = array_of_layout(t);
    const uint32_t dims = array_dimensions(a), size = array_element_size(a),
                   total = total_elements(a);
    std::vector<uint32_t> position(dims, 0);
    for (uint32_t n = 0; n < total && a->data; ++n) {
        // The source element: each level's element at this dimension's
        // position holds the next level's array value.
        const array_value* level = source;
        const uint8_t* element = nullptr;
        uint32_t from = 0;
        for (uint32_t d = 0; d < dims && level && level->data; ++d) {
            // Where the source is shorter than the result, `element` stays null and the place is
            // filled with zero bytes.
            if (position[d] >= count_of(level->dims[0].length)) break;
            from = array_element_size(level);
            const uint8_t* at = level->data + uint64_t(position[d]) * from;
            if (d + 1 == dims) {
                element = at;
                break;
            }
            uint32_t word;
            std::memcpy(&word, at, 4);
            level = reinterpret_cast<const array_value*>(address(word));
        }
        uint8_t* out = a->data + uint64_t(n) * size;
        if (element)
            copy_elements(out, size, element, from, 1);
        else
            std::memset(out, 0, size);
        // Counts like an odometer with the first dimension turning fastest. For extents 2 and 3
        // the positions are (0,0), (1,0), (0,1), (1,1), (0,2), (1,2), so element n is at first + 2
        // * second.
        for (uint32_t d = 0; d < dims; ++d) {
            if (++position[d] < count_of(a->dims[d].length)) break;
            position[d] = 0;
        }
    }
    return value_cell(a);
}

// ---- object storage laid out by templates ---------------------------------------

namespace {

[[noreturn]] void template_fault(const char* routine) {
    fatal_errorf("S0001 : Internal error: %s", routine);
}

uint8_t* at_word(uint32_t word) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(word)); }

// Keeps only the low 32 bits, so at_word gives back the same pointer only for addresses that fit
// in them.
uint32_t word_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

void store_pointer(uint8_t* cell, const void* p) {
    uint32_t w = word_of(p);
    std::memcpy(cell, &w, 4);
}

uint32_t load_pointer_word(const uint8_t* cell) {
    uint32_t w;
    std::memcpy(&w, cell, 4);
    return w;
}

// Elements of a layout template's array (a null range counts none).
uint64_t layout_count(const uint32_t* t) {
    // Must count as array_of_layout and fill_header do, because the sizes and positions of storage
    // are computed from it.
    uint64_t count = 1;
    const auto* d = reinterpret_cast<const int32_t*>(t + 2);
    for (uint32_t i = 0; i < (t[1] & 0xff); ++i, d += 4) {
        count *= d[2] < d[1] ? 0 : count_of(d[3]);
        if (count > 0x7fffffffu) count = 0x7fffffffu;
    }
    return count;
}

uint32_t header_bytes(const uint32_t* t) { return 8 + 16 * (t[1] & 0xff); }

// A layout template's array header, written at `header` for data at `data`.
void fill_header(uint8_t* header, const uint32_t* t, uint8_t* data) {
    auto* a = reinterpret_cast<array_value*>(header);
    a->data = data;
    a->shape = t[1] + 1;
    const auto* d = reinterpret_cast<const int32_t*>(t + 2);
    for (uint32_t i = 0; i < (t[1] & 0xff); ++i, d += 4)
        a->dims[i] = {d[0], d[1], d[2], d[2] < d[1] ? 0 : d[3]};
}

// The fields of a record layout template, in order.
template <class F>
void for_each_field(const uint32_t* t, int depth, F f) {
    // Each step finds the next field by walking the current one, since fields have no offsets in
    // the template.
    for (t = t + 1; t[0] != TEMPLATE_RECORD_END; t = after_template(t, layout_element, depth + 1))
        f(t);
}

// ---- in a fresh mini-heap

struct MiniHeap {
    // `cursor` never passes `limit`: get_miniheap checks the remaining room before it advances.
    uint8_t* base = nullptr;
    uint32_t cursor = 0;
    uint32_t limit = 0;
};

MiniHeap miniheap_begin(uint32_t size, bool from_arena) {
    MiniHeap h;
    // Arena memory ends with the next arena_reset, while memory from sim_alloc survives it.
    h.base = static_cast<uint8_t*>(from_arena ? arena_alloc(size) : sim_alloc(size));
    h.limit = size;
    return h;
}

uint8_t* get_miniheap(MiniHeap& h, uint64_t size) {
    // Comparing with the room that is left, instead of adding to the cursor, cannot wrap.
    if (size > h.limit - h.cursor) fatal_error("S0001 : internal error: get_miniheap");
    uint8_t* p = h.base + h.cursor;
    h.cursor += static_cast<uint32_t>(size);
    return p;
}

// Bytes of the headers and data of every array a layout template holds.
uint64_t nested_bytes(const uint32_t* t, int depth) {
    // Must add up exactly the pieces that place_nested takes. An array of 3 scalars of 4 bytes
    // needs 24 + 12 = 36 bytes; an array of 2 such arrays needs 24 + 8 + 2 * 36 = 104.
    if (depth > kMaxTemplateDepth) template_fault("init_array");
    switch (t[0]) {
    case TEMPLATE_SCALAR: return 0;
    case TEMPLATE_ARRAY: {
        uint64_t count = layout_count(t);
        uint64_t n = header_bytes(t) + count * (t[1] >> 8) +
                     count * nested_bytes(layout_element(t), depth + 1);
        // Any total over the limit becomes 0x80000000, which init_array still sees as too large,
        // while the products of the enclosing levels stay within 64 bits.
        return n > 0x7fffffffu ? 0x80000000u : n;
    }
    case TEMPLATE_RECORD: {
        uint64_t n = 0;
        for_each_field(t, depth, [&](const uint32_t* f) { n += nested_bytes(f, depth + 1); });
        return n > 0x7fffffffu ? 0x80000000u : n;
    }
    default: template_fault("init_array");
    }
}

// Bytes of a record field or array element as the storage holds it.
uint32_t stored_bytes(const uint32_t* t, int depth) {
    if (depth > kMaxTemplateDepth) template_fault("init_array");
    switch (t[0]) {
    case TEMPLATE_SCALAR: return t[1];
    case TEMPLATE_ARRAY: return 4;
    case TEMPLATE_RECORD: {
        uint32_t n = 0;
        for_each_field(t, depth, [&](const uint32_t* f) { n += stored_bytes(f, depth + 1); });
        return n;
    }
    default: template_fault("init_array");
    }
}

// Gives every array under `at` (described by `t`) its header and data from
// the mini-heap; the word that holds the array gets the header's address.
void place_nested(uint8_t* at, const uint32_t* t, MiniHeap& heap, bool fill, int depth) {
    // Runs through the template in the order header, data, then the elements' nested arrays, all
    // cut from the one heap that nested_bytes sized.
    if (depth > kMaxTemplateDepth) template_fault("init_array");
    if (t[0] == TEMPLATE_ARRAY) {
        uint64_t count = layout_count(t);
        uint32_t size = t[1] >> 8;
        uint8_t* header = get_miniheap(heap, header_bytes(t));
        uint8_t* data = get_miniheap(heap, count * size);
        store_pointer(at, header);
        // Without `fill` only the data pointer is written, so the shape and the ranges of the
        // header remain unset.
        if (fill)
            fill_header(header, t, count && size ? data : nullptr);
        else
            reinterpret_cast<array_value*>(header)->data = data;
        const uint32_t* element = layout_element(t);
        // Scalar elements hold no arrays, so walking them would do nothing.
        if (element[0] != TEMPLATE_SCALAR)
            for (uint64_t i = 0; i < count; ++i)
                place_nested(data + i * size, element, heap, fill, depth + 1);
    } else if (t[0] == TEMPLATE_RECORD) {
        for_each_field(t, depth, [&](const uint32_t* f) {
            place_nested(at, f, heap, fill, depth + 1);
            at += stored_bytes(f, depth + 1);
        });
    }
}

// ---- in place, as a signal when `signal` is set

constexpr uint32_t kSignalArea = 20;  // signal information after a scalar or header

// Bytes of an element's fixed part: a scalar with its copy and signal
// information, 4 for an array, records their fields.
uint32_t fixed_bytes(const uint32_t* t, int depth) {
    // A 4-byte scalar takes 4 + 4 + 20 = 28 bytes, and a record of that scalar and an array takes
    // 28 + 4 = 32. The array's header and elements are not counted; they go to the cursor.
    if (depth > kMaxTemplateDepth) template_fault("init_array");
    switch (t[0]) {
    case TEMPLATE_SCALAR: return 2 * t[1] + kSignalArea;
    case TEMPLATE_ARRAY: return 4;
    case TEMPLATE_RECORD: {
        uint32_t n = 0;
        for_each_field(t, depth, [&](const uint32_t* f) { n += fixed_bytes(f, depth + 1); });
        return n;
    }
    default: template_fault("init_array");
    }
}

// Lays out one element at `at`. Arrays inside it are placed at `cursor`, which moves on so that
// the next one follows. It recurses through lay_nested_array and lay_elements.
void lay_element(uint8_t* at, const uint32_t* t, uint8_t*& cursor, bool signal, int depth);

// The elements of an array whose data begins at `data`; each composite
// element keeps its nested parts right after its own fixed part.
void lay_elements(uint8_t* data, const uint32_t* t, bool signal, int depth) {
    uint64_t count = layout_count(t);
    // The distance between elements comes from the template and has to cover the fixed part plus
    // everything nested in the element, since each element starts a cursor of its own.
    uint32_t size = t[1] >> 8;
    const uint32_t* element = layout_element(t);
    uint32_t fixed = element[0] == TEMPLATE_SCALAR ? 0 : fixed_bytes(element, depth + 1);
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* at = data + i * size;
        uint8_t* nested = at + fixed;
        lay_element(at, element, nested, signal, depth + 1);
    }
}

// An array held by the word at `at`: header, signal area and data at the
// cursor, which moves past them.
void lay_nested_array(uint8_t* at, const uint32_t* t, uint8_t*& cursor, bool signal, int depth) {
    uint8_t* header = cursor;
    uint8_t* area = header + header_bytes(t);
    uint8_t* data = area + kSignalArea;
    uint64_t count = layout_count(t);
    // The cursor passes the whole data area at once; the elements below place their nested parts
    // inside that area and do not move it.
    cursor = data + count * (t[1] >> 8);
    store_pointer(at, header);
    fill_header(header, t, count && (t[1] >> 8) ? data : nullptr);
    if (signal) area[0] = vx::SB_CONNECTED;
    lay_elements(data, t, signal, depth);
}

void lay_element(uint8_t* at, const uint32_t* t, uint8_t*& cursor, bool signal, int depth) {
    if (depth > kMaxTemplateDepth) template_fault("init_array");
    switch (t[0]) {
    case TEMPLATE_SCALAR:
        // The flag is the first byte of the signal information, which follows the value and its
        // copy: offset 8 for a 4-byte scalar.
        if (signal) at[2 * t[1]] = vx::SB_CONNECTED;
        return;
    case TEMPLATE_ARRAY: lay_nested_array(at, t, cursor, signal, depth); return;
    case TEMPLATE_RECORD:
        for_each_field(t, depth, [&](const uint32_t* f) {
            lay_element(at, f, cursor, signal, depth + 1);
            at += fixed_bytes(f, depth + 1);
        });
        return;
    default: template_fault("init_array");
    }
}

// The object itself: a top-level array holds its header in its storage
// (the first word points to it), then its signal area, then the elements.
void lay_in_place(uint8_t* storage, const uint32_t* t, bool signal) {
    if (t[0] == TEMPLATE_ARRAY) {
        // With one dimension the header is at offset 4, the signal area at 4 + 24 = 28 and the
        // elements at 28 + 20 = 48.
        uint8_t* header = storage + 4;
        uint8_t* area = header + header_bytes(t);
        uint8_t* data = area + kSignalArea;
        store_pointer(storage, header);
        fill_header(header, t, layout_count(t) && (t[1] >> 8) ? data : nullptr);
        if (signal) area[4] = vx::SB_CONNECTED;
        lay_elements(data, t, signal, 0);
        return;
    }
    // For a scalar or a record, nested arrays begin right behind the object's own fixed part.
    uint8_t* cursor = storage + fixed_bytes(t, 0);
    lay_element(storage, t, cursor, signal, 0);
}

// ---- initial values

const uint32_t* init_record_at(uint8_t* storage, const uint32_t* t, int depth);

// A scalar initial value: n, then n bytes (whole words); stored at `at`
// unless it is null, at most `room` bytes.
const uint32_t* init_scalar(uint8_t* at, const uint32_t* t, uint32_t room) {
    uint32_t n = t[0];
    // A value longer than `room` is cut; a shorter one leaves the remaining bytes as they were.
    if (at) std::memcpy(at, t + 1, n < room ? n : room);
    // The result depends on n alone, so it is the same whether or not the value was stored: n = 5
    // takes the length word and 2 more.
    return t + 1 + (uint64_t(n) + 3) / 4;
}

// `cell` holds the array's pointer; null only walks the template.
const uint32_t* init_array_at(uint8_t* cell, const uint32_t* t, int depth) {
    if (depth > kMaxTemplateDepth) template_fault("rec_init_array");
    // The kind word has already been passed. Here the first word holds the element size above its
    // low byte and the dimensions in its low 4 bits; the ranges follow, then the element's kind
    // and its value.
    uint32_t dims = t[0] & 0xf;
    uint32_t size = t[0] >> 8;
    uint64_t count = 1;
    const auto* d = reinterpret_cast<const int32_t*>(t + 1);
    // The count and spacing come from this template and not from the array's header, so the array
    // must have been laid out for the same shape.
    for (uint32_t i = 0; i < dims; ++i, d += 4) count *= d[2] < d[1] ? 0 : count_of(d[3]);
    const auto* a =
        cell ? reinterpret_cast<const array_value*>(at_word(load_pointer_word(cell))) : nullptr;
    uint8_t* data = a ? a->data : nullptr;
    // An array without data gets nothing stored, but its template must still be walked to find
    // what follows it.
    if (!data) count = 0;
    uint32_t kind = t[1 + 4 * dims];
    const uint32_t* p = t + 2 + 4 * dims;
    const uint32_t* end = p;
    switch (kind) {
    case TEMPLATE_SCALAR:
        for (uint64_t i = 0; i < count; ++i) init_scalar(data + i * size, p, size);
        return init_scalar(nullptr, p, 0);
    case TEMPLATE_ARRAY:
        // All elements are set from the same template, so each pass ends at the same word and any
        // of them gives the return value.
        for (uint64_t i = 0; i < count; ++i) end = init_array_at(data + i * size, p, depth + 1);
        // With no element to set, one walk with a null cell finds the end of the template for the
        // caller.
        return count ? end : init_array_at(nullptr, p, depth + 1);
    case TEMPLATE_RECORD:
        for (uint64_t i = 0; i < count; ++i) end = init_record_at(data + i * size, p, depth + 1);
        return count ? end : init_record_at(nullptr, p, depth + 1);
    default: template_fault("rec_init_array");
    }
}

// Field entries (storage bytes, kind, value) ended by the word 2.
const uint32_t* init_record_at(uint8_t* storage, const uint32_t* t, int depth) {
    if (depth > kMaxTemplateDepth) template_fault("rec_init_record");
    while (t[0] != TEMPLATE_RECORD_END) {
        // `bytes` is the distance to the next field and may exceed the value: a 4-byte scalar in a
        // field of 28 bytes writes 4 and steps 28.
        uint32_t bytes = t[0], kind = t[1];
        switch (kind) {
        case TEMPLATE_SCALAR: t = init_scalar(storage, t + 2, bytes); break;
        case TEMPLATE_ARRAY: t = init_array_at(storage, t + 2, depth + 1); break;
        case TEMPLATE_RECORD: t = init_record_at(storage, t + 2, depth + 1); break;
        default: template_fault("rec_init_record");
        }
        // A null storage pointer must stay null, as it is the mark that the template is only being
        // walked.
        if (storage) storage += bytes;
    }
    return t + 1;
}

}  // namespace

// `storage` holds the word that points to the array's header, which must be in place already. `t`
// starts behind the kind word.
const uint32_t* rec_init_array(uint8_t* storage, const uint32_t* t) {
    return init_array_at(storage, t, 0);
}

// `t` starts behind the kind word, at the first field entry.
const uint32_t* rec_init_record(uint8_t* storage, const uint32_t* t) {
    return init_record_at(storage, t, 0);
}

// Lays out an object and then sets its initial values, as `flags` selects. The block holds the
// storage address, then the layout template if INIT_NESTED or INIT_HEADERS is given, then the
// initial value if INIT_VALUES is given.
ORV_SERVICE_ENTRY void init_array(uint32_t* block, uint32_t flags) {
    uint8_t* storage = at_word(block[0]);
    const uint32_t* t = block + 1;
    // INIT_NESTED takes precedence: arrays go to one separate heap, and INIT_HEADERS then only
    // decides whether their headers are filled completely. INIT_SIGNAL matters only for the layout
    // in place.
    if (flags & INIT_NESTED) {
        uint64_t bytes = nested_bytes(t, 0);
        if (bytes > 0x7fffffffu)
            fatal_errorf("(%llu) S0004 : Out of memory", static_cast<unsigned long long>(bytes));
        MiniHeap heap = miniheap_begin(static_cast<uint32_t>(bytes), flags & INIT_FROM_ARENA);
        place_nested(storage, t, heap, flags & INIT_HEADERS, 0);
    } else if (flags & INIT_HEADERS) {
        lay_in_place(storage, t, flags & INIT_SIGNAL);
    }
    // Values come last because storing them follows the array pointers that the layout has just
    // written. Without a layout flag those pointers must already be there.
    if (!(flags & INIT_VALUES)) return;
    // The initial values follow the layout template when there is one.
    const uint32_t* initial =
        (flags & (INIT_NESTED | INIT_HEADERS)) ? after_template(t, layout_element, 0) : t;
    // Only arrays and records are accepted here; a scalar kind ends in the fatal error.
    switch (initial[0]) {
    case TEMPLATE_ARRAY: rec_init_array(storage, initial + 1); return;
    case TEMPLATE_RECORD: rec_init_record(storage, initial + 1); return;
    default: template_fault("init_array");
    }
}
