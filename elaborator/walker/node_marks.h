// The node flags and the working word that the elaboration passes set on
// declaration nodes, named in one place.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "core/node_flags.h"

namespace tarn::elab {

// A constrained array type whose base unconstrained array is its base word.
constexpr std::uint32_t flag_has_base_array = subtype_flag::constrains_base;
// A placeholder whose declaration was found; its copy word holds it.
constexpr std::uint32_t flag_placeholder_resolved = 0x4;
// An interface object that is an interface constant (a generic).
constexpr std::uint32_t flag_interface_constant = 0x20;
// A subprogram whose body was read from a code section.
constexpr std::uint32_t flag_body_read = subprogram_flag::body_read;
// A subprogram declared without a body (foreign).
constexpr std::uint32_t flag_foreign = subprogram_flag::foreign;
// An architecture that cannot be shared among instances.
constexpr std::uint32_t flag_not_shareable = 0x40;
// A node replaced by, or copied into, the node in its copy word; the copy
// protocol marks with it the nodes it is to copy.
constexpr std::uint32_t flag_replaced = 0x2000;
// A node left shared by a copy (mapped to one outside the region): never
// replaced.
constexpr std::uint32_t flag_left_shared = 0x4000;

// A subprogram none of whose formals has an unconstrained type.
constexpr std::uint32_t flag_formals_constrained = 0x2;
// A formal of a specialised copy fixed to the constant of its initial value.
constexpr std::uint32_t flag_fixed_formal = 0x10;
// While a call is inlined: an actual that stands for a formal.
constexpr std::uint32_t flag_stands_for_formal = flag_being_written;
// Lifting of up-level references: an object of the enclosing subprogram
// that a nested one may reach, and one already collected from its bodies.
constexpr std::uint32_t flag_uplevel_candidate = flag_left_shared;
constexpr std::uint32_t flag_uplevel_collected = flag_being_written;

// The copy word: the replacement or copy of a node, or a resolved
// placeholder's declaration.
inline decl_node*& copy_word(decl_node* node) { return node->copy; }

}  // namespace tarn::elab
