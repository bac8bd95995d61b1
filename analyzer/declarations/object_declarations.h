// Object declarations (constants, signals, variables, files) and interface
// lists with their interface declarations (generic and port clauses,
// subprogram parameters, component declarations).
//
// Objects: kind 16 a constant with a locally static value (or a deferred
// one), kind 13 a variable, an interface variable or a constant whose value
// is not locally static, kind 17 a signal, kind 18 a file, kind 39 an
// interface constant. Interface objects carry flag 0x100 and their mode in
// the low four flag bits.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/token_set.h"

namespace tarn {

// Modes of interface objects (and open modes of files).
enum object_mode : int {
    mode_none = 0,
    mode_in = 1,
    mode_out = 2,
    mode_inout = 3,
    mode_buffer = 4,
    mode_linkage = 5,
};

// Signal kinds: unresolved, bus (or any resolved signal), register.
enum signal_kind_value : int { signal_plain = 0, signal_bus = 1, signal_register = 2 };

// Flag meanings of object nodes.
constexpr std::uint32_t flag_interface = 0x100;        // declared in an interface list
constexpr std::uint32_t flag_not_static = 0x20;        // kind 13: a constant without static value
constexpr std::uint32_t flag_unconstrained_decl = 0x20; // kind 16: declared subtype unconstrained
constexpr std::uint32_t flag_bus_interface = 0x10;     // interface signal declared with bus
constexpr std::uint32_t flag_package_signal = 0x8;     // signal of a package or package body
constexpr int signal_kind_shift = 4;                   // bits 4 and 5 of a declared signal

inline int object_mode_of(const decl_node* node) { return node->flags & flag_mode_mask; }
inline int signal_kind_of(const decl_node* node) { return (node->flags >> signal_kind_shift) & 0x3; }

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

