// Name table: texts <-> name ids, the fixed predefined ids below 500, the
// scanner's token numbers, character-literal ids and the string-literal list.
//
// The table is an object (NameTable) held by the CoreContext, so that a host
// may install its own variant (the elaborator keeps the fixed ids but
// registers other predefined texts and indexes ids differently). The free
// functions at the end work on the installed table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace tarn {

// ---------------------------------------------------------------- token numbers
// A delimiter's token number is the id of its operator text; a reserved word's
// token number is its name id.
constexpr int tok_lparen = 0;
constexpr int tok_rparen = 1;
constexpr int tok_comma = 2;
constexpr int tok_star = 3;
constexpr int tok_bar = 4;
constexpr int tok_semicolon = 5;
constexpr int tok_eq = 7;
constexpr int tok_colon = 8;
constexpr int tok_lt = 9;
constexpr int tok_gt = 10;
constexpr int tok_dot = 11;
constexpr int tok_ampersand = 12;
constexpr int tok_tick = 13;
constexpr int tok_plus = 14;
constexpr int tok_minus = 15;
constexpr int tok_slash = 16;
constexpr int tok_real = 17;         // REAL NUMBER
constexpr int tok_integer = 18;      // INTEGER NUMBER
constexpr int tok_name = 19;         // NAME: identifier or extended identifier
constexpr int tok_arrow = 21;        // =>
constexpr int tok_double_star = 22;  // **
constexpr int tok_assign = 23;       // :=
constexpr int tok_unknown = 24;      // a character that starts no token
constexpr int tok_eof = 25;          // END OF FILE
constexpr int tok_ne = 26;           // /=
constexpr int tok_ge = 27;           // >=
constexpr int tok_le = 28;           // <=
constexpr int tok_box = 29;          // <>
constexpr int tok_bit_string_b = 120;
constexpr int tok_bit_string_o = 121;
constexpr int tok_bit_string_x = 122;
constexpr int tok_string = 124;
constexpr int tok_comment = 125;  // inside the scanner only
constexpr int tok_lbracket = 350;
constexpr int tok_rbracket = 351;
constexpr int tok_char = 493;  // character literal; the value is its code

// ---------------------------------------------------------------- kind bytes
constexpr int name_kind_reserved = 0;  // reserved word (operator names too)
constexpr int name_kind_name = 1;      // identifier, predefined name, literal

// ---------------------------------------------------------------- fixed ids
// Reserved words (kind byte 0); each is also the token number of the word.
constexpr int kw_array = 6;
constexpr int kw_abs = 41;
constexpr int kw_access = 42;
constexpr int kw_after = 43;
constexpr int kw_alias = 44;
constexpr int kw_all = 45;
constexpr int kw_and = 46;
constexpr int kw_architecture = 47;
constexpr int kw_assert = 48;
constexpr int kw_attribute = 49;
constexpr int kw_begin = 50;
constexpr int kw_block = 51;
constexpr int kw_body = 52;
constexpr int kw_buffer = 53;
constexpr int kw_bus = 54;
constexpr int kw_case = 55;
constexpr int kw_component = 56;
constexpr int kw_configuration = 57;
constexpr int kw_constant = 58;
constexpr int kw_disconnect = 59;
constexpr int kw_downto = 60;
constexpr int kw_else = 61;
constexpr int kw_elsif = 62;
constexpr int kw_end = 63;
constexpr int kw_entity = 64;
constexpr int kw_exit = 65;
constexpr int kw_file = 66;
constexpr int kw_for = 67;
constexpr int kw_function = 68;
constexpr int kw_generate = 69;
constexpr int kw_generic = 70;
constexpr int kw_guarded = 71;
constexpr int kw_if = 72;
constexpr int kw_in = 73;
constexpr int kw_inout = 74;
constexpr int kw_is = 75;
constexpr int kw_label = 76;
constexpr int kw_library = 77;
constexpr int kw_linkage = 78;
constexpr int kw_loop = 79;
constexpr int kw_map = 80;
constexpr int kw_mod = 81;
constexpr int kw_nand = 82;
constexpr int kw_new = 83;
constexpr int kw_next = 84;
constexpr int kw_nor = 85;
constexpr int kw_not = 86;
constexpr int kw_null = 87;
constexpr int kw_of = 88;
constexpr int kw_on = 89;
constexpr int kw_open = 90;
constexpr int kw_or = 91;
constexpr int kw_others = 92;
constexpr int kw_out = 93;
constexpr int kw_package = 94;
constexpr int kw_port = 95;
constexpr int kw_procedure = 96;
constexpr int kw_process = 97;
constexpr int kw_record = 98;
constexpr int kw_register = 99;
constexpr int kw_rem = 100;
constexpr int kw_report = 101;
constexpr int kw_return = 102;
constexpr int kw_select = 103;
constexpr int kw_severity = 104;
constexpr int kw_signal = 105;
constexpr int kw_subtype = 106;
constexpr int kw_then = 107;
constexpr int kw_to = 108;
constexpr int kw_transport = 109;
constexpr int kw_type = 110;
constexpr int kw_units = 111;
constexpr int kw_until = 112;
constexpr int kw_use = 113;
constexpr int kw_variable = 114;
constexpr int kw_wait = 115;
constexpr int kw_when = 116;
constexpr int kw_while = 117;
constexpr int kw_with = 118;
constexpr int kw_xor = 119;
constexpr int kw_range = 123;
constexpr int kw_pure = 333;
constexpr int kw_impure = 334;
constexpr int kw_shared = 335;
constexpr int kw_group = 336;
constexpr int kw_inertial = 337;
constexpr int kw_literal = 338;
constexpr int kw_postponed = 339;
constexpr int kw_reject = 340;
constexpr int kw_rol = 341;
constexpr int kw_ror = 342;
constexpr int kw_sla = 343;
constexpr int kw_sll = 344;
constexpr int kw_sra = 345;
constexpr int kw_srl = 346;
constexpr int kw_unaffected = 347;
constexpr int kw_xnor = 348;

// Predefined names (kind byte 1).
constexpr int id_base = 30;
constexpr int id_left = 31;
constexpr int id_right = 32;
constexpr int id_high = 33;
constexpr int id_low = 34;
constexpr int id_pos = 35;
constexpr int id_val = 36;
constexpr int id_succ = 37;
constexpr int id_pred = 38;
constexpr int id_leftof = 39;
constexpr int id_rightof = 40;
constexpr int id_boolean = 131;
constexpr int id_bit = 132;
constexpr int id_character = 133;
constexpr int id_nul = 134;  // NUL .. USP: 134 .. 165
constexpr int id_del = 261;
constexpr int id_severity_level = 262;
constexpr int id_integer = 263;
constexpr int id_real = 264;
constexpr int id_time = 265;
constexpr int id_now = 266;
constexpr int id_natural = 267;
constexpr int id_positive = 268;
constexpr int id_string = 269;
constexpr int id_bit_vector = 270;
constexpr int id_true = 271;
constexpr int id_false = 272;
constexpr int id_note = 273;
constexpr int id_warning = 274;
constexpr int id_error = 275;
constexpr int id_failure = 276;
constexpr int id_fs = 277;
constexpr int id_ps = 278;
constexpr int id_ns = 279;
constexpr int id_us = 280;
constexpr int id_ms = 281;
constexpr int id_sec = 282;
constexpr int id_min = 283;
constexpr int id_hr = 284;
constexpr int id_guard = 288;
constexpr int id_standard = 289;
constexpr int id_reverse_range = 291;
constexpr int id_length = 292;
constexpr int id_delayed = 293;
constexpr int id_stable = 294;
constexpr int id_quiet = 295;
constexpr int id_transaction = 296;
constexpr int id_event = 297;
constexpr int id_active = 298;
constexpr int id_last_event = 299;
constexpr int id_last_active = 300;
constexpr int id_last_value = 301;
constexpr int id_behavior = 302;
constexpr int id_structure = 303;
constexpr int id_line = 304;
constexpr int id_text = 305;
constexpr int id_side = 306;
constexpr int id_width = 309;
constexpr int id_input = 310;
constexpr int id_output = 311;
constexpr int id_readline = 312;
constexpr int id_writeline = 313;
constexpr int id_endline = 314;
constexpr int id_endfile = 315;
constexpr int id_read = 316;
constexpr int id_write = 317;
constexpr int id_textio = 318;
constexpr int id_f = 319;
constexpr int id_value = 320;
constexpr int id_l = 322;
constexpr int id_good = 323;
constexpr int id_justified = 324;
constexpr int id_field = 325;
constexpr int id_digits = 326;
constexpr int id_unit = 327;
constexpr int id_work = 328;
constexpr int id_std = 329;
constexpr int id_deallocate = 332;
constexpr int id_delay_length = 349;
constexpr int id_ascending = 352;
constexpr int id_image = 353;
constexpr int id_driving = 354;
constexpr int id_driving_value = 355;
constexpr int id_simple_name = 356;
constexpr int id_instance_name = 357;
constexpr int id_path_name = 358;
constexpr int id_foreign = 359;
constexpr int id_c128 = 362;  // C128 .. C159: 362 .. 393
constexpr int id_ax_run_init = 496;
constexpr int id_ax_sim = 497;

// Fixed ids without an entry of their own.
constexpr int id_anonymous = 126;
constexpr int id_universal_integer = 127;  // get_name: "integer"
constexpr int id_universal_real = 128;     // get_name: "real"
constexpr int id_universal_string = 130;   // get_name: "string"
constexpr int id_range_attribute = 287;    // 'RANGE

constexpr int first_runtime_id = 501;  // ids below are fixed; 500 is never given

// Character literals: code c < 128 is 134 + c; in VHDL-93 mode codes 128..255
// are 362 + (c - 128). -1 for a code without a literal id.
constexpr int char_literal_id(int code, bool vhdl93) {
    if (code >= 0 && code < 128) return 134 + code;
    if (vhdl93 && code >= 128 && code < 256) return 362 + (code - 128);
    return -1;
}

// ---------------------------------------------------------------- the table
struct name_entry {
    name_entry* next;  // next entry of the same bucket (older)
    const char* text;  // NUL-terminated copy owned by the table
    std::uint32_t length;
    std::int32_t id;
    std::uint32_t key_hash;  // hash of the case-folded text, for the lookup index
    std::uint8_t kind;       // name_kind_reserved or name_kind_name
};

// Storage for texts and entries that live as long as their owner.
class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    // A NUL-terminated copy of `text`.
    const char* copy(std::string_view text);
    // `size` uninitialised bytes on an `align` boundary (a power of two).
    void* allocate(std::size_t size, std::size_t align = alignof(std::max_align_t));
    void clear();

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* cursor_ = nullptr;
    std::size_t left_ = 0;
};

class NameTable {
public:
    static constexpr int bucket_count = 631;

    NameTable();
    virtual ~NameTable();
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;

    // Bucket of a text: letters count as upper case, bytes as unsigned.
    static int name_hash(std::string_view text);
    // Equality of names: exact for extended identifiers (leading '\'),
    // otherwise ignoring the case of ASCII letters.
    static bool name_eq(std::string_view a, std::string_view b);

    // Empties the table (the run-time id counter restarts at 500).
    void clear();
    // Empties the table and enters the fixed predefined names.
    virtual void register_predefined_names();

    void insert_name(int kind, std::string_view text, int id, int bucket);
    void add_name(int kind, std::string_view text, int id);
    const name_entry* find_name(std::string_view text) const;
    // Id of a text, entering it as a name with the next run-time id when it
    // is new; `kind` (optional) receives the entry's kind byte.
    int lookup_name(std::string_view text, int* kind = nullptr);
    int get_name_id(std::string_view text) { return lookup_name(text); }
    // Id of a text, or 0 when it is not in the table.
    int find_name_id(std::string_view text) const;
    // Enters `text` as a name under the next run-time id without looking for
    // an equal text; returns the id.
    int new_name(std::string_view text);
    // True when an entry carries the id.
    bool has_id(int id) const;
    // Text of an id: the entry with that id, else the fixed text, else
    // "unknown".
    virtual const char* get_name(int id) const;
    // 1 with kind byte and id when `text` names an operator (a table entry
    // or one of the operator symbols), else 0.
    int lookup_operator(std::string_view text, int* kind, int* id) const;
    // Count and (id, text) of every kind-1 entry, bucket 0 first, each chain
    // from its head.
    void write_names(std::FILE* out) const;

    int name_counter() const { return name_counter_; }
    const name_entry* bucket_head(int bucket) const { return buckets_[bucket]; }

protected:
    // Fixed text of an id that has no entry; nullptr when there is none.
    virtual const char* fixed_text(int id) const;

private:
    void index_by_id(name_entry* entry, int bucket);
    const name_entry* scan_for_id(int id) const;
    name_entry** lookup_slot(std::string_view text, std::uint32_t key_hash) const;
    void index_by_text(name_entry* entry);

    // The 631 buckets fix the order of the written table; lookups by text go
    // through an open-addressing index that holds the newest entry of every
    // name, since texts of similar spelling crowd few buckets.
    name_entry* buckets_[bucket_count];
    std::vector<name_entry*> by_text_;  // power-of-two size, at most half full
    std::size_t text_count_ = 0;
    std::vector<name_entry*> by_id_;  // entry of each id, for get_name
    TextArena arena_;
    int name_counter_ = 500;

    // The names the scanner looked up lately, their texts beside their ids:
    // most identifiers of a design repeat a few spellings, and the index
    // and its entries lie far apart in memory. A slot is good while its
    // generation is the table's, which moves on whenever a text already in
    // the table gets a new entry.
    struct recent_name {
        static constexpr std::size_t longest = 16;
        std::uint32_t key_hash;
        std::uint32_t generation;
        std::int32_t id;
        std::uint8_t kind;
        std::uint8_t length;
        char text[longest];
    };
    static constexpr std::size_t recent_count = 1024;
    std::unique_ptr<recent_name[]> recent_ = std::make_unique<recent_name[]>(recent_count);
    std::uint32_t generation_ = 1;
};

// String literals scanned so far, numbered from 1 in the order read.
class StringLiterals {
public:
    // Adds a literal's text (without quotes); returns its number.
    int add(std::string_view text);
    int count() const { return static_cast<int>(texts_.size()); }
    // Text of literal n; nullptr when n names no literal.
    const char* find(int n) const;

private:
    std::vector<const char*> texts_;
    TextArena arena_;
};

// ---------------------------------------------------------------- operations
// These work on the table and literal list of the installed CoreContext.
void register_predefined_names();
int name_hash(std::string_view text);
int lookup_name(std::string_view text, int* kind = nullptr);
int get_name_id(std::string_view text);
int find_name_id(std::string_view text);
const char* get_name(int id);
int lookup_operator(std::string_view text, int* kind, int* id);
// Adds a scanned string literal; returns its number (the first is 1).
int add_string_literal(std::string_view text);
// Enters the newest string literal as a name with a new id; returns the id.
// Fatal "C0034 : Internal error: define_string" when none was scanned.
int define_string();
// Text of literal number n; fatal "C0034 : Internal error: get_string.\n"
// when n names no literal.
const char* get_string(int n);
// Writes the name table into the current object file.
void write_names();

}  // namespace tarn
