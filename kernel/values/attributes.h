// The 'IMAGE and 'VALUE attributes: texts of scalar values by type name.
#pragma once

#include <cstdint>

#include "kernel/kernel.h"

#define ORV_ATTRIBUTE_SERVICE extern "C" ORV_SERVICE

// A string argument record (arena) of a heap copy of the value's text.
ORV_ATTRIBUTE_SERVICE uint32_t* image_of(const uint32_t* type_name, const uint8_t* value);
// The value a text denotes for a discrete type (the low byte only for a
// one-byte type), and for a real or time type as a single-precision number.
ORV_ATTRIBUTE_SERVICE uint32_t value_of_int(const uint32_t* type_name, const uint32_t* text);
ORV_ATTRIBUTE_SERVICE float value_of_real(const uint32_t* type_name, const uint32_t* text);
