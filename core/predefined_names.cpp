// The fixed predefined names: the 249 texts with ids below 500 shared by the
// whole tool chain, entered in their registration order.
#include <string>

#include "core/name_table.h"

namespace tarn {

namespace {

// One row of the tables below. The id is written out instead of being taken from the position,
// because the order of entry and the numbering differ: range has id 123 but goes in between rem
// (100) and report (101).
struct fixed_name {
    int id;
    int kind;
    const char* text;
};

// Short forms of the two kinds, so that a table row stays readable. Reserved words carry R; names
// that a program could declare itself, and attribute names, carry N.
constexpr int R = name_kind_reserved;
constexpr int N = name_kind_name;

// Entered in this order (it fixes the order within each bucket, hence the
// order of the written name table). The control characters and C128..C159
// follow in code.
constexpr fixed_name leading_names[] = {
    {6, R, "array"},
    {30, N, "base"}, {31, N, "left"}, {32, N, "right"}, {33, N, "high"}, {34, N, "low"},
    {35, N, "pos"}, {36, N, "val"}, {37, N, "succ"}, {38, N, "pred"}, {39, N, "leftof"},
    {40, N, "rightof"},
    {41, R, "abs"}, {42, R, "access"}, {43, R, "after"}, {44, R, "alias"}, {45, R, "all"},
    {46, R, "and"}, {47, R, "architecture"}, {48, R, "assert"}, {49, R, "attribute"},
    {50, R, "begin"}, {51, R, "block"}, {52, R, "body"}, {53, R, "buffer"}, {54, R, "bus"},
    {55, R, "case"}, {56, R, "component"}, {57, R, "configuration"}, {58, R, "constant"},
    {59, R, "disconnect"}, {60, R, "downto"}, {61, R, "else"}, {62, R, "elsif"},
    {63, R, "end"}, {64, R, "entity"}, {65, R, "exit"}, {66, R, "file"}, {67, R, "for"},
    {68, R, "function"}, {69, R, "generate"}, {70, R, "generic"}, {71, R, "guarded"},
    {72, R, "if"}, {73, R, "in"}, {74, R, "inout"}, {75, R, "is"}, {76, R, "label"},
    {77, R, "library"}, {78, R, "linkage"}, {79, R, "loop"}, {80, R, "map"}, {81, R, "mod"},
    {82, R, "nand"}, {83, R, "new"}, {84, R, "next"}, {85, R, "nor"}, {86, R, "not"},
    {87, R, "null"}, {88, R, "of"}, {89, R, "on"}, {90, R, "open"}, {91, R, "or"},
    {92, R, "others"}, {93, R, "out"}, {94, R, "package"}, {95, R, "port"},
    {96, R, "procedure"}, {97, R, "process"}, {98, R, "record"}, {99, R, "register"},
    {100, R, "rem"},
    {123, R, "range"},
    {101, R, "report"}, {102, R, "return"}, {103, R, "select"}, {104, R, "severity"},
    {105, R, "signal"}, {106, R, "subtype"}, {107, R, "then"}, {108, R, "to"},
    {109, R, "transport"}, {110, R, "type"}, {111, R, "units"}, {112, R, "until"},
    {113, R, "use"}, {114, R, "variable"}, {115, R, "wait"}, {116, R, "when"},
    {117, R, "while"}, {118, R, "with"}, {119, R, "xor"},
    {131, N, "boolean"}, {133, N, "character"},
};

// Indexed by character code, so the position is part of the data: entry 0 is NUL, 10 is LF, 27 is
// ESC and 31 is USP. The id is id_nul plus the index, so an entry inserted or moved here renumbers
// the ones after it.
constexpr const char* control_names[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FSP", "GSP", "RSP", "USP",
};

// Entered after the character names. So bit (132) follows them although boolean (131) and
// character (133) went in before, and the reserved words 333 to 348 follow foreign (359). Sorting
// the rows by id would change the order of entry. The gaps in the numbering, such as 285 to 287,
// get no name here.
constexpr fixed_name trailing_names[] = {
    {132, N, "bit"},
    {262, N, "severity_level"}, {263, N, "integer"}, {264, N, "real"}, {265, N, "time"},
    {266, N, "now"}, {267, N, "natural"}, {268, N, "positive"}, {269, N, "string"},
    {270, N, "bit_vector"}, {271, N, "TRUE"}, {272, N, "FALSE"}, {273, N, "NOTE"},
    {274, N, "WARNING"}, {275, N, "ERROR"}, {276, N, "FAILURE"}, {277, N, "fs"},
    {278, N, "ps"}, {279, N, "ns"}, {280, N, "us"}, {281, N, "ms"}, {282, N, "sec"},
    {283, N, "min"}, {284, N, "hr"},
    {288, N, "guard"}, {289, N, "standard"},
    {291, N, "reverse_range"}, {292, N, "length"}, {293, N, "delayed"}, {294, N, "stable"},
    {295, N, "quiet"}, {296, N, "transaction"}, {297, N, "event"}, {298, N, "active"},
    {299, N, "last_event"}, {300, N, "last_active"}, {301, N, "last_value"},
    {302, N, "behavior"}, {303, N, "structure"}, {304, N, "line"}, {305, N, "text"},
    {306, N, "side"},
    {309, N, "width"}, {310, N, "input"}, {311, N, "output"}, {312, N, "readline"},
    {313, N, "writeline"}, {314, N, "endline"}, {315, N, "endfile"}, {316, N, "read"},
    {317, N, "write"}, {318, N, "textio"}, {319, N, "f"}, {320, N, "value"},
    {322, N, "l"}, {323, N, "good"}, {324, N, "justified"}, {325, N, "field"},
    {326, N, "digits"}, {327, N, "unit"}, {328, N, "work"}, {329, N, "std"},
    {332, N, "deallocate"}, {349, N, "delay_length"},
    {352, N, "ascending"}, {353, N, "image"}, {354, N, "driving"}, {355, N, "driving_value"},
    {356, N, "simple_name"}, {357, N, "instance_name"}, {358, N, "path_name"},
    {359, N, "foreign"},
    {333, R, "pure"}, {334, R, "impure"}, {335, R, "shared"}, {336, R, "group"},
    {337, R, "inertial"}, {338, R, "literal"}, {339, R, "postponed"}, {340, R, "reject"},
    {341, R, "rol"}, {342, R, "ror"}, {343, R, "sla"}, {344, R, "sll"}, {345, R, "sra"},
    {346, R, "srl"}, {347, R, "unaffected"}, {348, R, "xnor"},
    {496, N, "ax_run_init"}, {497, N, "ax_sim"},
};

}  // namespace

// Fills the table in five steps whose sequence matters as much as the rows: 94 leading names, 32
// control characters, DEL, 32 names from C128 on and 90 trailing names, 249 in all. The call to
// clear() comes first, so names a program adds itself belong after this call.
void NameTable::register_predefined_names() {
    clear();
    // The row holds the id first, but add_name takes it last. Both are integers, so swapping id
    // and kind would still compile.
    for (const fixed_name& n : leading_names) add_name(n.kind, n.text, n.id);
    // With c = 27 this enters ESC under id_nul + 27.
    for (int c = 0; c < 32; ++c) add_name(N, control_names[c], id_nul + c);
    // DEL is character 127, apart from the first 32, so it has an id constant of its own.
    add_name(N, "DEL", id_del);
    // The texts are built from the code: i = 0 gives C128 with id_c128, and i = 31 gives C159 with
    // id_c128 + 31.
    for (int i = 0; i < 32; ++i) add_name(N, "C" + std::to_string(128 + i), id_c128 + i);
    for (const fixed_name& n : trailing_names) add_name(n.kind, n.text, n.id);
}

}  // namespace tarn
