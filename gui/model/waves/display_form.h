// The display form of a scalar type: its display kind and literal names.
#pragma once

#include "gui/model/waves/trace_entry.h"

struct simtype;

// Sets the kind (and the literal names) of a scalar base simtype; false for
// a type without a display form (records, arrays, files ...).
bool display_form(simtype* t, trace_entry& e);
