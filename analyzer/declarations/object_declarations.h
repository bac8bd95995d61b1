// Object declarations (constants, signals, variables, files) and interface
// lists with their interface declarations (generic and port clauses,
// subprogram parameters, component declarations).
//
// Objects: kind 16 a constant with a locally static value (or a deferred
// one), kind 13 a variable, an interface variable or a constant whose value
// is not locally static, kind 17 a signal, kind 18 a file, kind 39 an
// interface constant. Their flags are those of object_flag.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/token_set.h"

namespace tarn {

inline int object_mode_of(const decl_node* node) { return node->flags & object_flag::mode_mask; }
inline int signal_kind_of(const decl_node* node) {
    return static_cast<int>((node->flags & object_flag::signal_kind_mask) >>
                            object_flag::signal_kind_shift);
}

void constant_declaration(const token_set* stop);
void signal_declaration(const token_set* stop);
void variable_declaration(const token_set* stop);
void file_declaration(const token_set* stop);

// Interface nodes in source order; `default_kind` is 39 for generics, 17 for
// ports and 13 for subprogram parameters.
item_cell* interface_list(int default_kind, const token_set* stop);

int mode(const token_set* stop);
int signal_kind(const token_set* stop);
expr_node* file_logical_name(const token_set* stop);

}  // namespace tarn
