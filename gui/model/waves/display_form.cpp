// Display kinds and literal names read from type descriptors.
#include "gui/model/waves/display_form.h"

#include "kernel/values/simtype.h"
#include "kernel/vx_abi.h"

// Literals keep their quotes where they are characters, because finish_trace_entry() looks for '0'
// and '1' in that form; F and T have none and so are not treated as character literals.
bool display_form(simtype* t, trace_entry& e) {
    switch (t->kind) {
    case vx::TK_REAL: e.kind = DK_REAL; return true;
    case vx::TK_STRING: e.kind = DK_CHARACTER; e.flags |= TF_VECTOR | TF_ONE_BYTE; return true;
    case vx::TK_CHARACTER: e.kind = DK_CHARACTER; return true;
    case vx::TK_TIME: e.kind = DK_TIME; return true;
    case vx::TK_INTEGER: e.kind = DK_INTEGER; return true;
    case vx::TK_BIT: e.kind = DK_ENUM; e.literals = {"'0'", "'1'"}; return true;
    case vx::TK_BOOLEAN: e.kind = DK_ENUM; e.literals = {"F", "T"}; return true;
    case vx::TK_ENUM:
        e.kind = DK_ENUM;
        // The list ends with a null pointer. Names are appended, so the entry should arrive
        // without literals.
        if (const char** names = enum_literal_names(t))
            for (; *names; ++names) e.literals.emplace_back(*names);
        return true;
    default: return false;
    }
}
