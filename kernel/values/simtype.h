// Type descriptors of the simulated design: reading them from the
// executable, lookup by type id, resolution, value sizes and element counts,
// and the value and type texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/vx_abi.h"

class ExeStream;
struct signal_desc;
struct simtype;
struct transaction;

enum SimFlag : uint32_t {
    SF_NAMED_BY_PAYLOAD = 1,  // kind 10: the type text names the payload's type
    SF_OWNED = 2,             // read from an executable; the descriptor list owns it
    SF_ONE_BYTE = 4,          // values take one byte
    SF_RESOLVING = 4096,      // set while resolve_simtype works on it
};

struct literal_node {
    int32_t name_id;
    literal_node* next;
};

struct field_node {
    int32_t name_id;
    simtype* declared;
    simtype* base;  // filled by resolution
    field_node* next;
};

struct range_node {
    int32_t dims;  // first node only
    int32_t ascending;
    int32_t low, high;
    simtype* element;       // first node only
    simtype* element_base;  // first node only, filled by resolution
    range_node* next;
};

struct array_node {
    int32_t dims;
    simtype* element;
    simtype* element_base;
};

struct designated_node {
    simtype* designated;
    simtype* base;
};

struct simtype {
    uint32_t flags;
    uint32_t kind;  // vx::TypeKind; 8 and 9 are valueless
    int32_t type_id;
    int32_t sub_id;
    union {
        void* payload;
        int32_t ref_type_id;  // kind 11 (kind 10 reads it as a word too)
        literal_node* literals;
        field_node* fields;
        range_node* ranges;
        array_node* array;
        designated_node* designated;
    };
    simtype* next_table;  // type-table list
    simtype* next_all;    // descriptor list
};

// Array values with run-time bounds (kinds 5 and 15) as the descriptors see
// them: a data pointer word, then per dimension (direction, left, right,
// length) words.
struct array_bounds {
    int32_t direction;
    int32_t left;
    int32_t right;
    int32_t length;
};

// Module state, held by the kernel context.
struct SimtypeState {
    simtype* type_table = nullptr;  // newest first
    simtype* all = nullptr;         // every descriptor read or registered, newest first
    uint32_t count = 0;             // descriptors on `all`
    simtype predefined[6] = {};     // integer, real, bit, boolean, character, time
    bool predefined_ready = false;
    // The value text shared by every text operation; it grows as far as
    // kTextLimit characters, where longer texts are cut.
    static constexpr size_t kTextLimit = size_t(1) << 20;
    std::string text;
    // Cursor of the numeric-text and text-schedule readers.
    const char* cursor = nullptr;
    int text_depth = 0;  // access levels followed by the text being made
    // The transaction that text scheduling copies, made on first use.
    transaction* schedule_template = nullptr;
};

// Deepest nesting of descriptor entries and of containment (records in
// records, arrays of records ...) that the kernel accepts.
constexpr int kMaxTypeNesting = 1000;

// Reading (the executable's type tables and the hierarchy's descriptors).
simtype* read_simtype(ExeStream& s);
void read_type_tables(ExeStream& s);
// Sets up the predefined descriptors when no type table did, then resolves
// every descriptor read from the executable.
void resolve_simtypes();
void register_simtype(simtype* t, int also_on_type_table);
void free_simtype(simtype* t);
void free_simtypes();

// Lookup and structure.
simtype* find_simtype(int32_t type_id, int32_t sub_id, int required);
simtype* base_simtype(simtype* t);
int is_array_simtype(simtype* t);
int is_record_simtype(simtype* t);
// Element base descriptor of an array descriptor's base, or null.
simtype* array_element_base(simtype* t);
// The predefined descriptor of a kind (1, 2, 3, 4, 6 or 7).
simtype* predefined_simtype(uint32_t kind);

// Values.
const array_bounds* value_bounds(const void* place, int dim);
const uint8_t* value_data(simtype* t, const uint8_t* place);
uint32_t simtype_length(simtype* t, const uint8_t* place);
uint32_t simtype_size(simtype* t, const uint8_t* place, int flag);
const uint8_t* value_size_walk(simtype* t, const uint8_t* place, uint32_t* size, int flag);
const char** enum_literal_names(simtype* t);

// Texts (all return the shared value text buffer; valid until the next call).
const char* format_value_text(simtype* t, const uint8_t* place, int flag);
const uint8_t* append_value_text(simtype* t, const uint8_t* place, int flag, int no_brace);
const char* element_text(simtype* t, const uint8_t* place, int flag, int index);
const char* scalar_text(simtype* t, const uint8_t* place);
void parse_scalar_text(simtype* t, const char* text, uint8_t* place);
const char* numeric_text(simtype* t, const uint8_t* place, int flag);
uint8_t* numeric_text_to_value(const char* text, simtype* t, uint8_t* place, int flag);
const char* type_text(simtype* t, const uint8_t* place, int flag);
// Readers of the text at the cursor: blanks and commas, then digits (no
// sign; none give 0) / a real; the cursor stays after what was read.
uint32_t scan_text_integer();
float scan_text_real();
// Schedules the value written by `text` on a signal, one transaction per
// scalar element (flag 0: zero delay).
void text_schedule_value(const char* text, signal_desc* d, uint8_t* place, int flag);
uint8_t* text_schedule_value1(simtype* t, uint8_t* target, int32_t word_a, uint8_t* flag_place);
int values_equal(const uint8_t** a, const uint8_t** b, simtype* t, int flag);
void copy_value(uint8_t** dst, const uint8_t** src, simtype* t);
