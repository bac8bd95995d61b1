// The object-file reader: sections 3 to 6 of an object file (name table,
// unit table, declaration records up to the end tag) back into declaration
// nodes and payloads, read from the current object file
// (core().current_object, positioned at the name table by open_object).
//
// Name ids of the file are translated into this run's ids through the name
// map; object ids become records through the object-id table. MARK records
// are found again among the declarations visible at the time of the read,
// with TEXTIO's region open.
//
// The file is untrusted: an id outside the table's range, a record used
// where another kind of record belongs, code naming an id that no record
// defines, a count the rest of the file cannot hold, or a
// chain of subtypes and array elements that leads back to itself is the
// fatal "C0179 : Invalid object file"; a file that ends too early is
// "C0190 : Error reading object file". Names inside expression records may
// refer to declarations written later in the file; those references are
// completed when the declarations have been read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarn {

struct code_unit;
struct decl_list;
struct decl_node;
struct value_record;

// One entry of the object-id table.
struct object_entry {
    void* record;        // node or record defined under the id; none
    std::uint8_t tag;    // record tag; object_entry_node for nodes
    std::uint8_t state;  // object_entry_state
};
constexpr std::uint8_t object_entry_node = 0xFF;
enum object_entry_state : std::uint8_t {
    entry_free = 0,
    entry_defined = 1,
    entry_announced = 2,  // a back-reference; its symbol header follows
    entry_name = 3,       // a name record (tag 65): a node, not a declaration
};

// State of the object-file and code-stream readers, part of the core
// context. The maps belong to one read; the placeholder table and the
// loaded-unit list belong to one read_units.
struct ObjectReaderState {
    static constexpr int name_bucket_count = 1024;
    static constexpr int page_count = 4096;
    static constexpr int page_size = 4096;

    ObjectReaderState();
    ~ObjectReaderState();
    ObjectReaderState(const ObjectReaderState&) = delete;
    ObjectReaderState& operator=(const ObjectReaderState&) = delete;

    // ------------------------------------------------ settings of the caller
    // Off: unit nodes, and symbols stored with origin 0, take the current
    // origin; on: stored origins are translated through the name map.
    bool origin_mapping = true;
    // Name id of the object file whose code section read_units reads.
    std::int32_t object_name = 0;
    // A file name id for every statement read (negative: none; then the
    // high half of each line word names the file).
    std::int32_t source_file = -1;

    // ------------------------------------------------ name map
    struct name_map_entry {
        std::int32_t run_id;
        std::int32_t file_id;
        const char* text;   // copy, kept for the rest of the run
        std::int32_t next;  // next entry of the bucket, -1 at the end
    };
    std::vector<name_map_entry> names;
    std::array<std::int32_t, name_bucket_count> name_heads;

    // ------------------------------------------------ object-id table
    std::array<std::unique_ptr<object_entry[]>, page_count> pages;

    // ------------------------------------------------ one load_object
    bool loading = false;  // forward references are kept
    struct forward_ref {
        std::int32_t id;
        decl_node** slot;
    };
    std::vector<forward_ref> forward_refs;
    std::vector<decl_node*> loaded_nodes;  // symbols and units of the read
    long file_end = -1;                    // size of the file read; -1 unknown
    int depth = 0;                         // nesting of the code-stream readers

    // ------------------------------------------------ one read_units
    std::vector<std::vector<decl_node*>> placeholders;  // newest last
    code_unit* loaded_units = nullptr;
    int instance_count = 0;
};

// Reads sections 3 to 6 of the current object file; returns a new list
// whose cells hold the file's unit nodes, last unit of the file first.
decl_list* load_object();
// Reads the rest of one declaration record whose tag was read.
void read_object(int tag);
// This run's id of a name id of the file; fatal "C0034 : Internal error:
// map_name" for an id of 500 or more that the file's name table lacks.
std::int32_t map_name(std::int32_t file_id);
// Fatal "User requested abort" once the host has set the abort flag;
// checked once per record by the object-file reader and writer.
void check_user_abort();
// Frees the name map and every page of the object-id table.
void free_maps();

// Switches origin mapping off for the lifetime of the guard.
class OriginMappingOff {
public:
    OriginMappingOff();
    ~OriginMappingOff();
    OriginMappingOff(const OriginMappingOff&) = delete;
    OriginMappingOff& operator=(const OriginMappingOff&) = delete;

private:
    bool previous_;
};

// ---------------------------------------------------------------- shared with the code-stream reader
// The node defined under `id` stored into *slot (none for 0). While
// load_object reads, an id not yet defined is remembered and filled in when
// its declaration has been read (one never defined reads as none); in the
// code section an id that no record defines is the fatal "C0179 : Invalid
// object file".
void resolve_node_into(std::int32_t id, decl_node** slot);
// The node defined under `id`; none for 0 and for an id not yet defined.
decl_node* resolve_node(std::int32_t id);
// The fields of the current object file: a 4-byte integer, an 8-byte real,
// a NUL-terminated text (a copy of its own).
namespace object_fields {
std::int32_t get_int();
double get_real();
char* get_text();
}  // namespace object_fields
// The element count and the elements of a value record of kind real, time or
// integer array.
void read_value_elements(value_record* v);
// Fatal "C0179 : Invalid object file".
[[noreturn]] void invalid_object();
// A count read from the file that the rest of the file must be able to
// hold, each element taking at least `element_bytes` bytes.
void check_count(std::int32_t count, int element_bytes);
// Bounds the nesting of expressions, names and statement lists read.
class ReadDepth {
public:
    ReadDepth();
    ~ReadDepth();
    ReadDepth(const ReadDepth&) = delete;
    ReadDepth& operator=(const ReadDepth&) = delete;
};
constexpr int max_read_depth = 10000;

}  // namespace tarn
