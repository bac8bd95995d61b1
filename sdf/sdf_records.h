// The parsed records of an SDF file.
//
// read_sdf (sdf/readsdf.h) builds one sdf_delay_file per file; the
// back-annotation walks it. Lists keep file order. A number keeps the text of
// its number token (converted only where it is used), a string the text of
// its string token with both double quotes, a name its name id. A part that
// was not written stays empty.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

// ---------------------------------------------------------------- names
enum class sdf_ident_kind : std::uint8_t { name, z0, z1 };

// One element of a hierarchical name. The keywords z0 and z1 carry the name
// id of the text "z0" or "z1".
struct sdf_ident {
    sdf_ident_kind kind = sdf_ident_kind::name;
    char divider = 0;  // '/' or '.' written before this element; 0 for the first
    int name = 0;
};

struct sdf_hier_name {
    std::vector<sdf_ident> elements;  // at least one after a successful parse
    const sdf_ident* last() const { return elements.empty() ? nullptr : &elements.back(); }
};

// ---------------------------------------------------------------- numbers
struct sdf_number {
    bool has_sign = false;
    bool negative = false;  // written with '-'
    std::string text;       // the number token as written
};

struct sdf_triple {
    std::optional<sdf_number> min, typ, max;
};

enum class sdf_rvalue_kind : std::uint8_t { single, triple, empty };

// A value in parentheses: ( ), ( number ) or ( triple ).
struct sdf_rvalue {
    sdf_rvalue_kind kind = sdf_rvalue_kind::empty;
    sdf_number single;
    sdf_triple triple;
};

// ---------------------------------------------------------------- instances and ports
enum class sdf_instance_kind : std::uint8_t { hierarchical, wildcard };

// (INSTANCE), (INSTANCE *) or (INSTANCE path).
struct sdf_instance {
    bool has_path = false;
    sdf_instance_kind kind = sdf_instance_kind::hierarchical;
    sdf_hier_name path;
};

enum class sdf_index_kind : std::uint8_t { none, single, range };

// The numbers of an index [i] or a range [l:r]; kept apart from the name,
// since few ports carry one.
struct sdf_index {
    sdf_index_kind kind = sdf_index_kind::none;
    sdf_number left;   // the index, or the left bound of a range
    sdf_number right;  // the right bound of a range
};

// A port, possibly with a path before it, and an index or a range [l:r].
struct sdf_port_instance {
    sdf_hier_name name;
    std::unique_ptr<sdf_index> index;  // none without [ ]
};

enum class sdf_edge_kind : std::uint8_t {
    posedge,
    negedge,
    edge_0z,
    edge_z1,
    edge_1z,
    edge_z0,
    number
};

struct sdf_edge {
    sdf_edge_kind kind = sdf_edge_kind::posedge;
    std::string number;  // kind number: the token text, such as 01 or 10
};

// A port, or ( edge port ).
struct sdf_port_spec {
    sdf_port_instance port;
    std::optional<sdf_edge> edge;
};

// A port, optionally after an (INSTANCE ...) entry.
struct sdf_port_ref {
    std::unique_ptr<sdf_instance> instance;
    sdf_port_instance port;
};

// ---------------------------------------------------------------- COND expressions
// Operators in the order of the generic-name suffix tables.
enum class sdf_unary_op : std::uint8_t {
    plus,
    minus,
    logical_not,
    bitwise_not,
    reduce_and,
    reduce_nand,
    reduce_or,
    reduce_nor,
    reduce_xor,
    reduce_xnor_caret_tilde,
    reduce_xnor_tilde_caret
};
enum class sdf_binary_op : std::uint8_t {
    plus,
    minus,
    multiply,
    divide,
    modulo,
    equal,
    case_equal,
    not_equal,
    case_not_equal,
    logical_and,
    logical_or,
    less,
    less_equal,
    greater,
    greater_equal,
    bitwise_and,
    bitwise_or,
    bitwise_xor,
    xnor_caret_tilde,
    xnor_tilde_caret,
    shift_right,
    shift_left
};

// The bit literals 'b0, 'b1, 'B0, 'B1, in this order.
enum class sdf_bit_literal : std::uint8_t { b0, b1, B0, B1 };

// A bit literal, or a number optionally followed by a bit literal (1'b1).
struct sdf_constant {
    std::string number;  // empty for a bit literal alone
    std::optional<sdf_bit_literal> bit;
};

struct sdf_expr;
struct sdf_cond_expr;

enum class sdf_primary_kind : std::uint8_t { port, constant, parenthesized, braces };

struct sdf_primary {
    sdf_primary_kind kind = sdf_primary_kind::port;
    // port: the name with its index or range
    sdf_ident name;
    std::unique_ptr<sdf_index> index;
    sdf_constant constant;
    std::unique_ptr<sdf_expr> inner;  // parenthesized
    // braces: { a }, { a b } or { a b , c }
    std::vector<sdf_cond_expr> braces;
};

struct sdf_cond_expr {
    std::optional<sdf_unary_op> unary;
    sdf_primary primary;
    // c ? a : b
    std::unique_ptr<sdf_cond_expr> then_operand, else_operand;
};

// Operands joined by binary operators, without precedence:
// operators[i] stands between operands[i] and operands[i + 1].
struct sdf_expr {
    std::vector<sdf_cond_expr> operands;
    std::vector<sdf_binary_op> operators;
};

// ---------------------------------------------------------------- delays
enum class sdf_del_kind : std::uint8_t { iopath, cond, port, interconnect, netdelay, device };

struct sdf_del_def {
    sdf_del_kind kind = sdf_del_kind::iopath;
    std::unique_ptr<sdf_expr> condition;  // COND
    sdf_port_spec input;                  // IOPATH and COND: the input port
    sdf_port_ref source;                  // INTERCONNECT: the source port
    // The port the delay ends at: the output of IOPATH and COND, the port of
    // PORT, NETDELAY and DEVICE, the destination of INTERCONNECT.
    sdf_port_ref port;
    bool has_port = false;  // NETDELAY, and DEVICE when a port was written
    std::vector<sdf_rvalue> values;
};

enum class sdf_deltype_kind : std::uint8_t { pathpulse, globalpathpulse, absolute, increment };

// The body of PATHPULSE and GLOBALPATHPULSE.
struct sdf_pathpulse {
    bool has_ports = false;
    sdf_port_instance in_port, out_port;
    sdf_rvalue first_value;
    bool has_second_value = false;
    sdf_rvalue second_value;
};

struct sdf_deltype {
    sdf_deltype_kind kind = sdf_deltype_kind::absolute;
    std::vector<sdf_del_def> definitions;      // ABSOLUTE and INCREMENT
    std::unique_ptr<sdf_pathpulse> pathpulse;  // PATHPULSE and GLOBALPATHPULSE
};

// ---------------------------------------------------------------- timing checks
enum class sdf_tchk_condition_kind : std::uint8_t { node, inverted, comparison };
enum class sdf_inversion : std::uint8_t { logical_not, bitwise_not };  // ! ~
enum class sdf_comparison : std::uint8_t {
    equal,
    case_equal,
    not_equal,
    case_not_equal
};  // == === != !==

struct sdf_scalar_node {
    sdf_ident name;
    bool has_index = false;
    sdf_number index;
};

struct sdf_tchk_condition {
    sdf_tchk_condition_kind kind = sdf_tchk_condition_kind::node;
    sdf_inversion inversion = sdf_inversion::logical_not;
    sdf_comparison comparison = sdf_comparison::equal;
    sdf_scalar_node node;
    sdf_constant constant;
};

// A port spec, or (COND condition port_spec).
struct sdf_port_tchk {
    std::unique_ptr<sdf_tchk_condition> condition;
    sdf_port_spec port;
};

enum class sdf_tchk_kind : std::uint8_t { check, constraint };
enum class sdf_check_kind : std::uint8_t {
    setup,
    hold,
    setuphold,
    recovery,
    skew,
    width,
    period,
    nochange,
    removal
};
enum class sdf_constraint_kind : std::uint8_t { pathconstraint, sum, diff, skewconstraint };

struct sdf_tchk_def {
    sdf_tchk_kind kind = sdf_tchk_kind::check;
    sdf_check_kind check = sdf_check_kind::setup;
    sdf_constraint_kind constraint = sdf_constraint_kind::pathconstraint;
    // checks; WIDTH and PERIOD have no second port
    sdf_port_tchk first_port;
    bool has_second_port = false;
    sdf_port_tchk second_port;
    sdf_rvalue first_value;
    bool has_second_value = false;  // SETUPHOLD, NOCHANGE; SUM and DIFF when written
    sdf_rvalue second_value;
    // constraints: PATHCONTRAINT's ports, or SUM's and DIFF's paths as
    // consecutive pairs; SKEWCONTRAINT's port is first_port.port
    std::vector<sdf_port_ref> constraint_ports;
};

// ---------------------------------------------------------------- file
enum class sdf_timing_spec_kind : std::uint8_t { delay, timingcheck };

struct sdf_timing_spec {
    sdf_timing_spec_kind kind = sdf_timing_spec_kind::delay;
    std::vector<sdf_deltype> deltypes;  // DELAY
    std::vector<sdf_tchk_def> checks;   // TIMINGCHECK
};

struct sdf_cell {
    std::string celltype;  // with its double quotes
    std::vector<sdf_instance> instances;
    bool has_correlation = false;
    std::string correlation;
    std::vector<sdf_number> correlation_numbers;  // none, one or three
    std::vector<sdf_timing_spec> timing_specs;
};

enum class sdf_time_unit : std::uint8_t { ns, ps, us };

struct sdf_timescale {
    sdf_number number;
    std::optional<sdf_time_unit> unit;
};

struct sdf_header {
    std::string sdfversion;
    std::optional<std::string> design, date, vendor, program, version;
    std::optional<std::string> divider;  // "/" or the number token read as divider
    std::optional<sdf_rvalue> voltage;   // single or triple
    std::optional<std::string> process;  // empty text for (PROCESS) without a string
    std::optional<sdf_rvalue> temperature;
    std::optional<sdf_timescale> timescale;
};

struct sdf_delay_file {
    sdf_header header;
    std::vector<sdf_cell> cells;
};

}  // namespace tarn
