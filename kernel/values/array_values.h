// Array values that compiled code builds and combines through the kernel:
// ranges, concatenation, the shift and rotate operators, comparison.
#pragma once

#include <cstdint>

#include "kernel/kernel.h"

// One dimension of an array value.
struct array_dim {
    int32_t direction;  // nonzero ascending
    int32_t low;
    int32_t high;
    int32_t length;  // 0 for a null range
};

// An array value: the element data, then the shape (element size << 8, plus
// the number of dimensions + 1 in the low byte), then the dimensions.
struct array_value {
    uint8_t* data;
    uint32_t shape;
    array_dim dims[1];  // as many as the shape says
};

inline uint32_t array_element_size(const array_value* a) { return a->shape >> 8; }

inline uint32_t array_dimensions(const array_value* a) {
    uint32_t d = a->shape & 0xff;
    return d ? d - 1 : 0;
}

// Shift and rotate operators of array_shift.
enum ShiftOperator : int32_t {
    SHIFT_ROL = 24,
    SHIFT_ROR = 25,
    SHIFT_SLL = 26,
    SHIFT_SRL = 27,
    SHIFT_SLA = 28,
    SHIFT_SRA = 29,
};

// Relational operators of array_compare.
enum CompareOperator : int32_t {
    COMPARE_EQ = 16,
    COMPARE_NE = 17,
    COMPARE_LT = 18,
    COMPARE_LE = 19,
    COMPARE_GT = 20,
    COMPARE_GE = 21,
};

// Flags of init_array.
enum InitArrayFlag : uint32_t {
    INIT_NESTED = 1,       // nested parts in a fresh mini-heap
    INIT_HEADERS = 2,      // fill the headers (with 1), else build in place
    INIT_VALUES = 4,       // store the initial values
    INIT_FROM_ARENA = 16,  // the mini-heap from the arena
    INIT_SIGNAL = 128,     // in place as a signal: mark the signal information
};

#define ORV_VALUE_SERVICE extern "C" ORV_SERVICE

// Modes 0 and 1: a new array of a layout template's shape (mode 1: every
// element of the first dimension set to the value after the template);
// mode 2: block = (array value, copy template), a deep copy.  The result is
// an arena cell holding the new value's pointer.
ORV_VALUE_SERVICE uint32_t* new_array_value(const uint32_t* block, int32_t mode);
// block = (nested one-dimensional arrays, layout template of an array of
// as many dimensions): the elements copied into a new array, the first
// dimension varying fastest; an arena cell holding its pointer.
ORV_VALUE_SERVICE uint32_t* nested_to_array(const uint32_t* block);
// block = (count, mode << 16 | element size, element addresses): the
// elements whose signal information is marked, copied into a new array;
// the result's first word points to it.  Mode 2 with none marked: null.
ORV_VALUE_SERVICE uint32_t* active_values(const uint32_t* block);
// A one-dimensional array of 4-byte elements with the dimension (direction,
// low, high, length), from the arena; the elements are not set.
ORV_VALUE_SERVICE array_value* range_array(const int32_t* range);
// Concatenation: block = (right size, left size, right operand, left
// operand); a positive size is an element of that many bytes held in the
// block (padded to whole words), any other a pointer to an array value.
ORV_VALUE_SERVICE array_value* concat_arrays(const uint32_t* block);
// The shift and rotate operators on `count` one-byte elements.
ORV_VALUE_SERVICE void array_shift(int32_t op, uint8_t* destination, const uint8_t* source,
                                   int32_t count, int32_t amount);
// Array relations: 1 or 0.
ORV_VALUE_SERVICE int32_t array_compare(int32_t op, const uint8_t* left, int32_t left_length,
                                        const uint8_t* right, int32_t right_length,
                                        int32_t element_size);
// A new one-dimensional array value from the arena with `count` elements of
// `element_size` bytes and the given dimension; null data for no element.
array_value* new_vector(uint32_t element_size, int32_t direction, int32_t low, int32_t high,
                        uint32_t count);
// Store the initial values of an initial-value template into an array (the
// word at `storage` points to it) or a record; each returns the template
// position after it.
const uint32_t* rec_init_array(uint8_t* storage, const uint32_t* initial);
const uint32_t* rec_init_record(uint8_t* storage, const uint32_t* initial);
