// VITAL generic names of SDF entries.
#include "sdf/vital_names.h"

#include "core/context.h"
#include "core/files.h"
#include "core/host.h"
#include "core/name_table.h"

namespace tarn {

namespace {

// Builds generic names by appending parts to a bounded GenericNameBuffer. delay_generic_name and
// tchk_generic_name choose the prefix from the kind of entry, then add ports, condition and edges
// in a fixed order. Conditions are spelled by expression, operand and primary routines that call
// each other as deep as the expression is nested. An overflow stays recorded in the buffer until
// the next reset, so the appending code needs no checks and finished tests it once at the end.
constexpr const char* unary_suffixes[] = {
    "_PL", "_MI", "_NT", "_NTB", "_ANB", "_NA", "_ORB", "_NO", "_XOB", "_XNB", "_XNB",
};
// Indexed by the numeric value of the operator, as are the other two suffix tables, so a change to
// an operator enum must be matched here in the same order.
constexpr const char* binary_suffixes[] = {
    "_PL", "_MI", "_MU", "_DI", "_MOD", "_EQ",  "_EQ3", "_NE",  "_NE3", "_AN", "_OR",
    "_LT", "_LE", "_GT", "_GE", "_ANB", "_ORB", "_XOB", "_XNB", "_XNB", "_RS", "_LS",
};
constexpr const char* comparison_suffixes[] = {"_EQ", "_EQ3", "_NE", "_NE3"};

// The finished name, or none after the counted error of an over-long one.
std::optional<std::string> finished(const GenericNameBuffer& buffer) {
    if (!buffer.overflowed()) return buffer.text();
    // The message shows the first 40 characters, enough to recognize a name whose full text fills
    // the buffer.
    core().host->print_error(format_message("SDF generic name %.40s... longer than %zu characters",
                                            buffer.text().c_str(), sdf_max_generic_name));
    return std::nullopt;
}

// A timing check's name: the prefix, the ports' name parts, then their
// condition suffixes, then their edge suffixes.
GenericNameBuffer tchk_name(std::string_view prefix, const sdf_tchk_def& check) {
    // Each group of parts is finished for both ports before the next group starts. For D without
    // an edge and CLK on posedge, with CLK conditioned on a logical not of EN, the setup name is
    // tsetup_D_CLK_NT_EN_noedge_posedge.
    GenericNameBuffer buffer;
    buffer.reset(prefix);
    buffer.append_tchk_port(check.first_port);
    if (check.has_second_port) buffer.append_tchk_port(check.second_port);
    buffer.append_tchk_condition(check.first_port);
    if (check.has_second_port) buffer.append_tchk_condition(check.second_port);
    buffer.append_tchk_edge(check.first_port);
    if (check.has_second_port) buffer.append_tchk_edge(check.second_port);
    return buffer;
}

}  // namespace

void GenericNameBuffer::reset(std::string_view prefix) {
    text_.clear();
    // Cleared before the prefix goes in, so that the prefix itself can set it again.
    overflowed_ = false;
    append(prefix);
}

void GenericNameBuffer::append(std::string_view text) {
    // Cannot wrap around, because the text never grows past the limit. With 1020 characters held,
    // a part of 5 adds its first 3 and marks the overflow.
    std::size_t room = sdf_max_generic_name - text_.size();
    if (text.size() > room) {
        overflowed_ = true;
        text = text.substr(0, room);
    }
    text_.append(text);
}

void GenericNameBuffer::append_name(int name_id) { append(get_name(name_id)); }

void GenericNameBuffer::append_port_name(const sdf_hier_name& name) {
    append("_");
    // Only the last element of a hierarchical name is used. A name without elements still leaves
    // its underscore.
    if (const sdf_ident* last = name.last()) append_name(last->name);
}

void GenericNameBuffer::append_iopath_ports(const sdf_del_def& iopath) {
    // Starts the name afresh, so this has to come before any other part is appended.
    reset("tpd");
    append_port_name(iopath.input.port.name);
    append_port_name(iopath.port.port.name);
}

void GenericNameBuffer::append_edge_suffix(const sdf_edge& edge) {
    switch (edge.kind) {
    case sdf_edge_kind::posedge: append("_posedge"); break;
    case sdf_edge_kind::negedge: append("_negedge"); break;
    case sdf_edge_kind::edge_0z: append("_0z"); break;
    case sdf_edge_kind::edge_z1: append("_z1"); break;
    case sdf_edge_kind::edge_1z: append("_1z"); break;
    case sdf_edge_kind::edge_z0: append("_z0"); break;
    case sdf_edge_kind::number:
        append("_");
        append(edge.number);
        break;
    }
}

void GenericNameBuffer::append_bit_suffix(sdf_bit_literal bit) {
    // The case of the B is lost: 'b1 and 'B1 both give _1.
    append(bit == sdf_bit_literal::b1 || bit == sdf_bit_literal::B1 ? "_1" : "_0");
}

// A number followed by a bit literal is named by the bit literal alone.
void GenericNameBuffer::append_constant_suffix(const sdf_constant& constant) {
    if (constant.bit) {
        append_bit_suffix(*constant.bit);
    } else {
        append("_");
        append(constant.number);
    }
}

void GenericNameBuffer::append_primary_suffix(const sdf_primary& primary) {
    switch (primary.kind) {
    case sdf_primary_kind::port:
        if (primary.index && primary.index->kind == sdf_index_kind::range) {
            // No "_" anywhere in a range part.
            append_name(primary.name.name);
            append(primary.index->left.text);
            append("TO");
            append(primary.index->right.text);
        } else {
            append("_");
            append_name(primary.name.name);
            if (primary.index) {
                append("_");
                append(primary.index->left.text);
            }
        }
        break;
    case sdf_primary_kind::constant: append_constant_suffix(primary.constant); break;
    case sdf_primary_kind::parenthesized:
        append("_OP");
        // A missing inner expression leaves just _OP_CP.
        if (primary.inner) append_expression_suffix(*primary.inner);
        append("_CP");
        break;
    case sdf_primary_kind::braces:
        append("_OB");
        for (std::size_t i = 0; i < primary.braces.size(); ++i) {
            // The parts at index 0 and 1 follow each other directly, and the comma text comes
            // before the one at index 2: a, b and c give _OB_a_b_CM_c_CB.
            if (i == 2) append("_CM");
            append_condition_suffix(primary.braces[i]);
        }
        append("_CB");
        break;
    }
}

void GenericNameBuffer::append_condition_suffix(const sdf_cond_expr& operand) {
    if (operand.unary) append(unary_suffixes[static_cast<int>(*operand.unary)]);
    append_primary_suffix(operand.primary);
    // Both branches must be present for the choice to be spelled. With condition s and branches a
    // and b the result is _s_QM_a_CLN_b; either branch may hold a further choice.
    if (operand.then_operand && operand.else_operand) {
        append("_QM");
        append_condition_suffix(*operand.then_operand);
        append("_CLN");
        append_condition_suffix(*operand.else_operand);
    }
}

void GenericNameBuffer::append_expression_suffix(const sdf_expr& expression) {
    for (std::size_t i = 0; i < expression.operands.size(); ++i) {
        // Operator i - 1 stands between operands i - 1 and i. With the entry _AN, operands a and b
        // give _a_AN_b.
        if (i > 0 && i - 1 < expression.operators.size())
            append(binary_suffixes[static_cast<int>(expression.operators[i - 1])]);
        append_condition_suffix(expression.operands[i]);
    }
}

void GenericNameBuffer::append_tchk_port(const sdf_port_tchk& port) {
    append_port_name(port.port.port.name);
}

// A plain condition on EN adds _EN, an inverted one puts _NT or _NTB in front of it, and a
// comparison adds its suffix and the constant after it, as in _EN_EQ_1. A port without a condition
// adds nothing.
void GenericNameBuffer::append_tchk_condition(const sdf_port_tchk& port) {
    if (!port.condition) return;
    const sdf_tchk_condition& condition = *port.condition;
    if (condition.kind == sdf_tchk_condition_kind::inverted)
        append(condition.inversion == sdf_inversion::logical_not ? "_NT" : "_NTB");
    append("_");
    append_name(condition.node.name.name);
    if (condition.kind == sdf_tchk_condition_kind::comparison) {
        append(comparison_suffixes[static_cast<int>(condition.comparison)]);
        append_constant_suffix(condition.constant);
    }
}

void GenericNameBuffer::append_tchk_edge(const sdf_port_tchk& port) {
    if (port.port.edge)
        append_edge_suffix(*port.port.edge);
    else
        append("_noedge");
}

std::optional<std::string> delay_generic_name(const sdf_cell& cell, const sdf_del_def& entry) {
    GenericNameBuffer buffer;
    switch (entry.kind) {
    case sdf_del_kind::iopath:
    case sdf_del_kind::cond:
        buffer.append_iopath_ports(entry);
        // The condition goes before the edge, as in tpd_CLK_Q_EN_posedge. Unlike in a timing
        // check, an input without an edge adds nothing.
        if (entry.condition) buffer.append_expression_suffix(*entry.condition);
        if (entry.input.edge) buffer.append_edge_suffix(*entry.input.edge);
        break;
    case sdf_del_kind::port:
    case sdf_del_kind::interconnect:
        buffer.reset("tipd");
        buffer.append_port_name(entry.port.port.name);
        break;
    // No error is reported here, so an empty result does not by itself mean an over-long name.
    case sdf_del_kind::netdelay: return std::nullopt;
    case sdf_del_kind::device:
        buffer.reset("tdevice");
        if (!cell.instances.empty()) {
            // Only the first instance of the cell counts, and only if it has a hierarchical path.
            // The path u1 with the port Q gives tdevice_u1_Q.
            const sdf_instance& first = cell.instances.front();
            if (first.has_path && first.kind == sdf_instance_kind::hierarchical)
                buffer.append_port_name(first.path);
        }
        // Without a port the generic covers the whole device.
        if (entry.has_port) buffer.append_port_name(entry.port.port.name);
        break;
    }
    return finished(buffer);
}

std::optional<tchk_generic_names> tchk_generic_name(const sdf_tchk_def& check) {
    if (check.kind != sdf_tchk_kind::check) return std::nullopt;
    const char* prefix = "tsetup";
    // Stays null for the checks that have a single generic.
    const char* second_prefix = nullptr;
    switch (check.check) {
    case sdf_check_kind::setup: prefix = "tsetup"; break;
    case sdf_check_kind::hold: prefix = "thold"; break;
    case sdf_check_kind::setuphold:
        prefix = "tsetup";
        second_prefix = "thold";
        break;
    case sdf_check_kind::recovery: prefix = "trecovery"; break;
    case sdf_check_kind::removal: prefix = "tremoval"; break;
    case sdf_check_kind::skew: prefix = "tskew"; break;
    case sdf_check_kind::width: prefix = "tpw"; break;
    case sdf_check_kind::period: prefix = "tperiod"; break;
    case sdf_check_kind::nochange:
        prefix = "tncsetup";
        second_prefix = "tnchold";
        break;
    }
    tchk_generic_names names;
    std::optional<std::string> first = finished(tchk_name(prefix, check));
    // Returns before the second name is tried, so one check reports its over-long name once.
    if (!first) return std::nullopt;
    names.first = std::move(*first);
    if (second_prefix) {
        // The two names differ in their prefix alone. Each second prefix is one character shorter
        // than its first, so a second name fits whenever the first did; a longer prefix added
        // later would make the test below matter.
        names.second = finished(tchk_name(second_prefix, check));
        if (!names.second) return std::nullopt;
    }
    return names;
}

}  // namespace tarn
