// The elaborator's name table: the fixed ids below 500 of the whole tool
// chain, with the operators spelled as function names ("f_add", "f_and",
// ...) and without the analyzer's later attribute names; every other id is
// given in the order texts are first seen.
#include "elaborator/names/elab_name_table.h"

namespace tarn::elab {

namespace {

// Each entry carries its id explicitly, so its position in the table has no meaning and rows can
// be grouped by kind.
struct fixed_name {
    int id;
    int kind;
    const char* text;
};

// These short forms serve only to keep the rows of the table compact.
constexpr int R = name_kind_reserved;
constexpr int N = name_kind_name;

// Every id here must stay unique and unchanged, since code elsewhere may use the number rather
// than the text. The named control characters follow their ASCII codes at a distance of 134: NUL
// is 134, LF with code 10 is 144, ESC with code 27 is 161 and DEL with code 127 is 261. Ids 166 to
// 260 would be codes 32 to 126 and have no entry. The "f_" of the operators matters outside this
// table: origin_file in units.cpp strips it to get a file name, so "f_and" becomes "and".
constexpr fixed_name predefined_names[] = {
    {3, R, "f_mul"},         {6, R, "array"},         {7, R, "f_eq"},
    {9, R, "f_lt"},          {10, R, "f_gt"},         {12, R, "f_cat"},
    {14, R, "f_add"},        {15, R, "f_sub"},        {16, R, "f_div"},
    {22, R, "f_exp"},        {26, R, "f_neq"},        {27, R, "f_geq"},
    {28, R, "f_leq"},        {41, R, "f_abs"},        {42, R, "access"},
    {43, R, "after"},        {44, R, "alias"},        {45, R, "all"},
    {46, R, "f_and"},        {47, R, "architecture"}, {48, R, "assert"},
    {49, R, "attribute"},    {50, R, "begin"},        {51, R, "block"},
    {52, R, "body"},         {53, R, "buffer"},       {54, R, "bus"},
    {55, R, "case"},         {56, R, "component"},    {57, R, "configuration"},
    {58, R, "constant"},     {59, R, "disconnect"},   {60, R, "downto"},
    {61, R, "else"},         {62, R, "elsif"},        {63, R, "end"},
    {64, R, "entity"},       {65, R, "exit"},         {66, R, "file"},
    {67, R, "for"},          {68, R, "function"},     {69, R, "generate"},
    {70, R, "generic"},      {71, R, "guarded"},      {72, R, "if"},
    {73, R, "in"},           {74, R, "inout"},        {75, R, "is"},
    {76, R, "label"},        {77, R, "library"},      {78, R, "linkage"},
    {79, R, "loop"},         {80, R, "map"},          {81, R, "mod"},
    {82, R, "f_nand"},       {83, R, "new"},          {84, R, "next"},
    {85, R, "f_nor"},        {86, R, "f_not"},        {87, R, "null"},
    {88, R, "of"},           {89, R, "on"},           {90, R, "open"},
    {91, R, "f_or"},         {92, R, "others"},       {93, R, "out"},
    {94, R, "package"},      {95, R, "port"},         {96, R, "procedure"},
    {97, R, "process"},      {98, R, "record"},       {99, R, "register"},
    {100, R, "f_rem"},       {101, R, "report"},      {102, R, "return"},
    {103, R, "select"},      {104, R, "severity"},    {105, R, "signal"},
    {106, R, "subtype"},     {107, R, "then"},        {108, R, "to"},
    {109, R, "transport"},   {110, R, "type"},        {111, R, "units"},
    {112, R, "until"},       {113, R, "use"},         {114, R, "variable"},
    {115, R, "wait"},        {116, R, "when"},        {117, R, "while"},
    {118, R, "with"},        {119, R, "f_xor"},       {123, R, "range"},
    {333, R, "pure"},        {334, R, "impure"},      {335, R, "shared"},
    {336, R, "group"},       {337, R, "inertial"},    {338, R, "literal"},
    {339, R, "postponed"},   {340, R, "reject"},      {341, R, "f_rol"},
    {342, R, "f_ror"},       {343, R, "f_sla"},       {344, R, "f_sll"},
    {345, R, "f_sra"},       {346, R, "f_srl"},       {347, R, "unaffected"},
    {348, R, "f_xnor"},      {494, R, "f_to_int"},    {495, R, "f_to_real"},
    {30, N, "base"},         {31, N, "left"},         {32, N, "right"},
    {33, N, "high"},         {34, N, "low"},          {35, N, "pos"},
    {36, N, "val"},          {37, N, "succ"},         {38, N, "pred"},
    {39, N, "leftof"},       {40, N, "rightof"},      {131, N, "boolean"},
    {132, N, "bit"},         {133, N, "character"},   {134, N, "NUL"},
    {135, N, "SOH"},         {136, N, "STX"},         {137, N, "ETX"},
    {138, N, "EOT"},         {139, N, "ENQ"},         {140, N, "ACK"},
    {141, N, "BEL"},         {142, N, "BS"},          {143, N, "HT"},
    {144, N, "LF"},          {145, N, "VT"},          {146, N, "FF"},
    {147, N, "CR"},          {148, N, "SO"},          {149, N, "SI"},
    {150, N, "DLE"},         {151, N, "DC1"},         {152, N, "DC2"},
    {153, N, "DC3"},         {154, N, "DC4"},         {155, N, "NAK"},
    {156, N, "SYN"},         {157, N, "ETB"},         {158, N, "CAN"},
    {159, N, "EM"},          {160, N, "SUB"},         {161, N, "ESC"},
    {162, N, "FSP"},         {163, N, "GSP"},         {164, N, "RSP"},
    {165, N, "USP"},         {261, N, "DEL"},         {262, N, "severity_level"},
    {263, N, "integer"},     {264, N, "real"},        {265, N, "time"},
    {266, N, "now"},         {267, N, "natural"},     {268, N, "positive"},
    {269, N, "string"},      {270, N, "bit_vector"},  {271, N, "TRUE"},
    {272, N, "FALSE"},       {273, N, "NOTE"},        {274, N, "WARNING"},
    {275, N, "ERROR"},       {276, N, "FAILURE"},     {277, N, "fs"},
    {278, N, "ps"},          {279, N, "ns"},          {280, N, "us"},
    {281, N, "ms"},          {282, N, "sec"},         {283, N, "min"},
    {284, N, "hr"},          {289, N, "standard"},    {291, N, "reverse_range"},
    {292, N, "length"},      {293, N, "delayed"},     {294, N, "stable"},
    {295, N, "quiet"},       {296, N, "transaction"}, {297, N, "event"},
    {298, N, "active"},      {299, N, "last_event"},  {300, N, "last_active"},
    {301, N, "last_value"},  {302, N, "behavior"},    {303, N, "structure"},
    {304, N, "line"},        {305, N, "text"},        {306, N, "side"},
    {309, N, "width"},       {310, N, "input"},       {311, N, "output"},
    {312, N, "readline"},    {313, N, "writeline"},   {314, N, "endline"},
    {315, N, "endfile"},     {316, N, "read"},        {317, N, "write"},
    {318, N, "textio"},      {319, N, "f"},           {320, N, "value"},
    {322, N, "l"},           {323, N, "good"},        {324, N, "justified"},
    {325, N, "field"},       {326, N, "digits"},      {327, N, "unit"},
    {328, N, "work"},        {329, N, "std"},         {332, N, "deallocate"},
    {496, N, "ax_run_init"}, {497, N, "ax_sim"},
};

}  // namespace

// Must run before other names are entered, because runtime ids are handed out as texts are first
// seen and a fixed text met too early would get one of those instead of its own. Clearing first
// means that a second call starts again from the fixed set, and ids given to other texts before it
// must no longer be used.
void ElabNameTable::register_predefined_names() {
    clear();
    // The id is passed explicitly, so add_name does not have to choose one. The arguments run
    // kind, text, id, whereas a table row runs id, kind, text.
    for (const fixed_name& n : predefined_names) add_name(n.kind, n.text, n.id);
}

// This counts entries and is not a bound on the ids: the table has 221 rows of data while its
// highest id is 497, because the numbering has gaps. A loop over ids up to this count would miss
// names such as "standard" with id 289.
int ElabNameTable::predefined_count() { return static_cast<int>(std::size(predefined_names)); }

// The id is ignored and the answer is null for every one of them. The fixed texts of this table
// come solely from the entries that register_predefined_names adds, so a name needed under a fixed
// id has to be put in the table above, not supplied here.
const char* ElabNameTable::fixed_text(int) const { return nullptr; }

}  // namespace tarn::elab
