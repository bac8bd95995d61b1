// Object file format: the header, the source path, the record tags, and the
// two operations that begin a file.
//
// Layout: header (7 bytes), absolute source path (text), name table, unit
// table, declaration records ended by tag 60, code section ended by tag 29.
// A design image is the same body without header and source path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tarn {

constexpr unsigned char object_magic[5] = {0x0D, 0xA3, 0x04, 0x42, 0xD7};
constexpr unsigned char object_version = 0x09;
constexpr unsigned char object_lang_vhdl93 = 0x5D;  // ']'
constexpr unsigned char object_lang_vhdl87 = 0x57;  // 'W'
constexpr int object_header_size = 7;

// Record tags of the declaration section (each record: tag, id, fields).
enum object_tag : int {
    tag_enum_type = 2,
    tag_enum_literal = 3,
    tag_subtype = 4,
    tag_secondary_unit = 5,
    tag_primary_unit = 6,
    tag_physical_type = 7,
    tag_record_type = 8,
    tag_access_type = 9,
    tag_file_type = 10,
    tag_constrained_array = 11,
    tag_back_reference = 12,
    tag_interface_object = 13,
    tag_attribute = 15,
    tag_constant = 16,
    tag_signal = 17,
    tag_file_object = 18,
    tag_alias = 19,
    tag_component = 20,
    tag_subprogram = 25,
    tag_architecture = 26,
    tag_entity = 27,
    tag_configuration = 28,
    tag_block = 29,
    tag_generate = 30,
    tag_package = 31,
    tag_config_spec = 32,
    tag_association = 34,
    tag_allocated_object = 37,
    tag_unconstrained_array = 38,
    tag_generic_constant = 39,
    tag_loop = 40,
    tag_assertion_label = 41,
    tag_assignment_label = 42,
    tag_process = 43,
    tag_instance = 44,
    tag_decl_cell = 45,
    tag_interface_item = 46,
    tag_symbol = 47,
    tag_range = 48,
    tag_item = 49,
    tag_formal = 50,
    tag_mark = 51,
    tag_region_holder = 53,
    tag_library = 54,
    tag_expression = 55,
    tag_record_element = 56,
    tag_use_item = 57,
    tag_end_declarations = 60,
    tag_config_item = 64,
    tag_name = 65,
};
constexpr int tag_end_code = 29;  // closes the code section

// Whether nodes of `kind` are written as symbol records. Names, aggregates,
// calls and the other kinds that live inside other records are not; a
// symbol record of such a kind is no valid object file.
bool written_as_symbol(int kind);

// Writes the header, with the language byte of the current mode, and
// `source_path` with its NUL; false when a write failed.
bool write_object_header(std::FILE* out, const std::string& source_path);
// Creates `output_path` for binary writing (an existing file is replaced)
// and writes the header. None on failure; the caller reports it.
std::FILE* create_object(const std::string& output_path, const std::string& source_path);

// Opens `name` through the file search ("rb"), checks the header and reads
// the stored source path into `source_path`; the stream is then positioned
// at the name table. A missing file gives none silently. A rejected file is
// reported through the host's print_error (counted, not fatal), closed, and
// gives none: "C0179 : Invalid object file" (bad magic, a file that ends
// inside the header or the source path, a source path over 1023 characters),
// "C0180 : Incompatible object file %s (recompile with new version)",
// "C0181 : Can not load VHDL'93 object file in VHDL'87 mode".
// `found`, when given, receives the path that opened.
std::FILE* open_object(const std::string& name, std::string& source_path,
                       std::string* found = nullptr);

}  // namespace tarn
