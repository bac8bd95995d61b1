// TEXTIO: READLINE, WRITELINE, ENDLINE and the READ and WRITE of bit,
// bit_vector, boolean, character, integer, real, string and time.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/kernel.h"

// A value of the TEXTIO type LINE: the characters (not terminated) and one
// ascending bound entry; LINE variables hold a pointer to one.
struct text_line {
    uint8_t* data;
    int32_t direction;
    int32_t left;
    int32_t right;
    int32_t length;
};

// Kinds of textio_read (the selector's low byte) and textio_write.
enum TextioKind : uint32_t {
    TEXTIO_BIT = 0,
    TEXTIO_BIT_VECTOR = 1,
    TEXTIO_BOOLEAN = 2,
    TEXTIO_CHARACTER = 3,
    TEXTIO_INTEGER = 4,
    TEXTIO_REAL = 5,
    TEXTIO_STRING = 6,
    TEXTIO_TIME = 7,
};

// Selector bit of textio_read: a GOOD place is given.
constexpr uint32_t kTextioGoodGiven = 256;

// The time as a number of units 10^k fs ("%g"), a text of its own.
std::string time_in_unit_text(const sim_time* time, int k);

#define ORV_TEXTIO_SERVICE extern "C" ORV_SERVICE

ORV_TEXTIO_SERVICE void textio_readline(int32_t number, text_line** line);
ORV_TEXTIO_SERVICE void textio_writeline(int32_t number, text_line** line);
// Bit vectors and strings come as (data, direction, bound, bound, length).
ORV_TEXTIO_SERVICE void textio_read(uint32_t selector, text_line** line, uint8_t* value,
                                    uint8_t* good);
// Bits, booleans and characters come in the low byte of `value`, integers
// as the word, reals, times, strings and bit vectors by address; `extra` is
// the digits of a real or the address of a time's unit.
ORV_TEXTIO_SERVICE void textio_write(uint32_t kind, text_line** line, uint32_t value,
                                     int32_t justification, int32_t width, uint32_t extra);
ORV_TEXTIO_SERVICE int32_t textio_endline(const text_line* line);
