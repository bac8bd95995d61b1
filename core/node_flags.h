// The bits of decl_node::flags. The bits of the first group mean the same on
// every kind; every other bit means what the group of the node's kind says.
// The object file stores the flags as they are, so the values are fixed.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace tarn {

// ---------------------------------------------------------------- every kind
constexpr std::uint32_t flag_body_local = 0x40;       // declared in a package body
constexpr std::uint32_t flag_written = 0x200;         // stored in the current object file
constexpr std::uint32_t flag_predefined = 0x800;      // declared by STANDARD or TEXTIO
constexpr std::uint32_t flag_being_written = 0x1000;  // on the object writer's path

// Modes of interface objects, kept in object_flag::mode_mask (files keep
// their open mode there).
enum object_mode : int {
    mode_none = 0,
    mode_in = 1,
    mode_out = 2,
    mode_inout = 3,
    mode_buffer = 4,
    mode_linkage = 5,
};

// Signal kinds of declared signals, kept in object_flag::signal_kind_mask.
enum signal_kind_value : int { signal_plain = 0, signal_bus = 1, signal_register = 2 };

// ---------------------------------------------------------------- per kind
// Objects: variables and interface objects (13), constants (16), signals
// (17), files (18), generics (39).
namespace object_flag {
constexpr std::uint32_t mode_mask = 0xF;           // object_mode; open mode of a file
constexpr std::uint32_t interface_object = 0x100;  // declared in an interface list
constexpr std::uint32_t not_static = 0x20;         // 13: a constant without static value
constexpr std::uint32_t unconstrained = 0x20;      // 16, 39: declared subtype unconstrained
constexpr std::uint32_t package_signal = 0x8;      // 17: declared in a package or its body
constexpr std::uint32_t signal_kind_mask = 0x30;   // 17 declared: signal_kind_value
constexpr int signal_kind_shift = 4;
constexpr std::uint32_t bus_port = 0x10;         // 17 interface: declared with `bus`
constexpr std::uint32_t assigned_buffer = 0x20;  // 17 interface: mode buffer, assigned
constexpr std::uint32_t signal_read = 0x400;     // 17 parameter: mode other than out
}  // namespace object_flag

// Enumeration types (2).
namespace enum_type_flag {
constexpr std::uint32_t character_type = 0x1;  // every literal a character literal
}

// Subtypes (4) and constrained array types (11).
namespace subtype_flag {
constexpr std::uint32_t declared = 0x100;         // 4: made by a subtype declaration
constexpr std::uint32_t constrains_base = 0x100;  // 11: made by a constraint of base_array
}  // namespace subtype_flag

// Attribute declarations and specifications (15).
namespace attribute_flag {
constexpr std::uint32_t predefined_attribute = 0x10;  // a predefined attribute of the language
}

// Entity names of attribute specifications (15), configuration
// specifications (32) and disconnection specifications (33).
namespace spec_flag {
constexpr std::uint32_t form_mask = 0x3;
constexpr std::uint32_t named = 0;   // a list of names
constexpr std::uint32_t others = 1;  // `others`
constexpr std::uint32_t all = 2;     // `all`
}  // namespace spec_flag

// Aliases (19).
namespace alias_flag {
constexpr std::uint32_t nonobject = 0x8;  // aliases a type, subprogram or other nonobject
}

// Subprograms (25).
namespace subprogram_flag {
constexpr std::uint32_t impure = 0x1;      // an impure function, or a procedure
constexpr std::uint32_t has_body = 0x20;   // its body has been analyzed
constexpr std::uint32_t body_read = 0x80;  // its body was read from a code section
constexpr std::uint32_t foreign = 0x400;   // named by FOREIGN; profile holds a name id
}  // namespace subprogram_flag

// The design unit being analyzed (26, 27, 28, 31).
namespace unit_flag {
constexpr std::uint32_t vital_level0 = 0x8;    // VITAL_LEVEL0 true
constexpr std::uint32_t vital_level1 = 0x400;  // VITAL_LEVEL1 true
}  // namespace unit_flag

// Architectures (26).
namespace architecture_flag {
constexpr std::uint32_t has_instances = 0x40;  // holds component instantiations
}

// Entities (27).
namespace entity_flag {
// The writer of a configuration specification stores the bound entity and
// architecture whole only when the entity has this flag, else as headers.
constexpr std::uint32_t written_whole = 0x100;
}  // namespace entity_flag

// Blocks (29).
namespace block_flag {
// The regions of its processes are read back in reverse from the code section.
constexpr std::uint32_t reverse_process_regions = 0x20;
}  // namespace block_flag

// Generate statements (30).
namespace generate_flag {
constexpr std::uint32_t for_scheme = 0x2;  // a `for` generation scheme
}

// Selected names (21).
namespace selected_name_flag {
constexpr std::uint32_t has_suffix = 0x1;  // the suffix is a name id
}

// Association elements (34).
namespace association_flag {
constexpr std::uint32_t actual_conversion = 0x10;  // actual is a conversion of a signal-like name
constexpr std::uint32_t formal_conversion = 0x20;  // formal part has a conversion function
}  // namespace association_flag

// Processes (43).
namespace process_flag {
constexpr std::uint32_t postponed = 0x400;
}

// Libraries (54).
namespace library_flag {
constexpr std::uint32_t index_read = 0x1;  // its library index file has been read
}

// ---------------------------------------------------------------- no overlap
constexpr std::uint32_t common_flags =
    flag_body_local | flag_written | flag_predefined | flag_being_written;

// True when no two of `bits` share a bit and none is a common flag.
constexpr bool kind_flags_disjoint(std::initializer_list<std::uint32_t> bits) {
    std::uint32_t seen = 0;
    for (std::uint32_t b : bits) {
        if ((seen | common_flags) & b) return false;
        seen |= b;
    }
    return true;
}

static_assert(kind_flags_disjoint({object_flag::mode_mask, object_flag::interface_object,
                                   object_flag::not_static}),
              "variable flags overlap");
static_assert(kind_flags_disjoint({object_flag::mode_mask, object_flag::interface_object,
                                   object_flag::unconstrained}),
              "constant flags overlap");
static_assert(kind_flags_disjoint({object_flag::package_signal, object_flag::signal_kind_mask}),
              "declared signal flags overlap");
static_assert(kind_flags_disjoint({object_flag::mode_mask, object_flag::interface_object,
                                   object_flag::bus_port, object_flag::assigned_buffer,
                                   object_flag::signal_read}),
              "interface signal flags overlap");
static_assert(kind_flags_disjoint({subtype_flag::declared}), "subtype flags overlap");
static_assert(kind_flags_disjoint({attribute_flag::predefined_attribute, spec_flag::form_mask}),
              "attribute flags overlap");
static_assert(kind_flags_disjoint({subprogram_flag::impure, subprogram_flag::has_body,
                                   subprogram_flag::body_read, subprogram_flag::foreign}),
              "subprogram flags overlap");
// Design units are never declared in a package body, so an architecture
// takes the bit of flag_body_local.
static_assert(kind_flags_disjoint({unit_flag::vital_level0, unit_flag::vital_level1,
                                   entity_flag::written_whole}),
              "design unit flags overlap");
static_assert((architecture_flag::has_instances &
               (unit_flag::vital_level0 | unit_flag::vital_level1 | flag_written | flag_predefined |
                flag_being_written)) == 0,
              "architecture flags overlap");
static_assert(kind_flags_disjoint({association_flag::actual_conversion,
                                   association_flag::formal_conversion}),
              "association flags overlap");

}  // namespace tarn
