/*
 * Turns declaration regions and statement lists into indented text by recursion over the tree. A
 * unit prints its region and then its body; each statement in a body is rendered by its opcode,
 * and nested lists come back through body_text one or two levels deeper. Names and expressions
 * call each other: an expression leaf prints its operand as a name, and a name prints its indexes,
 * actuals and unnamed values as expressions, so the tree must have no cycles. Absent nodes print
 * as a question mark, and the output string and indent are handed down as arguments.
 */
#include "tree_dump.h"

#include <cstdio>
#include <string>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "elaborator/names/scopes.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab::testing {

namespace {

// The two marks differ: an underscore is a node without a name, a question mark an id for which
// the name table has no text.
std::string text_of(int id) {
    if (id == id_anonymous) return "_";
    const char* t = get_name(id);
    return t ? t : "?";
}

// indent must not be negative, since the cast to an unsigned size would ask for an enormous
// string.
std::string pad(int indent) { return std::string(static_cast<std::size_t>(indent) * 2, ' '); }

// Fifteen significant digits keep 0.1 as 0.1 instead of showing its binary rounding error. A whole
// number loses its point, so 2.0 prints as 2, and from 1e15 on the exponent form appears, as in
// 1e+15.
std::string number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// An array of printable characters.
bool is_string(const value_record* v) {
    const decl_node* type = v->type;
    if (!type || !type->payload || !is_array_kind(type->kind)) return false;
    const decl_node* element = type->as<array_type_payload>()->element_type;
    // The element type is recognized by its exact name, so an array over a subtype with another
    // name is printed as numbers.
    if (!element || element->name == id_anonymous || std::string(get_name(element->name)) != "character")
        return false;
    // For an array, integer holds the element count. One code outside 32 to 126, such as a line
    // feed (10), makes the whole array print as numbers, which keeps control characters from
    // breaking the one line per statement.
    for (int i = 0; i < v->integer; ++i)
        if (v->integers[i] < 32 || v->integers[i] > 126) return false;
    // An empty character array gets here without a loop step and so prints as "" and not as [].
    return true;
}

std::string value_text(const value_record* v) {
    switch (v->kind) {
    case value_integer: return std::to_string(v->integer);
    case value_time: return number(v->real) + " fs";
    case value_real: return number(v->real);
    case value_string: return std::string("\"") + (v->text ? v->text : "") + "\"";
    case value_integer_array: {
        if (is_string(v)) {
            std::string out = "\"";
            for (int i = 0; i < v->integer; ++i) out += static_cast<char>(v->integers[i]);
            return out + "\"";
        }
        std::string out = "[";
        for (int i = 0; i < v->integer; ++i) out += (i ? "," : "") + std::to_string(v->integers[i]);
        return out + "]";
    }
    case value_real_array:
    // Both kinds keep their elements in reals and print alike: the elements of a time array carry
    // no fs, unlike a single time value.
    case value_time_array: {
        std::string out = "[";
        for (int i = 0; i < v->integer; ++i) out += (i ? "," : "") + number(v->reals[i]);
        return out + "]";
    }
    // A kind without a text of its own shows its number, so the dump goes on and the value can
    // still be identified.
    default: return "<value " + std::to_string(v->kind) + ">";
    }
}

const char* operator_text(int op) {
    switch (op) {
    case op_and: return "and";
    case op_or: return "or";
    case op_xor: return "xor";
    case op_nand: return "nand";
    case op_nor: return "nor";
    case op_abs: return "abs";
    case op_not: return "not";
    case op_pow: return "**";
    case op_mul: return "*";
    case op_div: return "/";
    case op_mod: return "mod";
    case op_rem: return "rem";
    case op_add: return "+";
    case op_sub: return "-";
    case op_cat: return "&";
    case op_eq: return "=";
    case op_ne: return "/=";
    case op_lt: return "<";
    case op_le: return "<=";
    case op_gt: return ">";
    case op_ge: return ">=";
    case op_xnor: return "xnor";
    case op_rol: return "rol";
    case op_ror: return "ror";
    case op_sll: return "sll";
    case op_srl: return "srl";
    case op_sla: return "sla";
    case op_sra: return "sra";
    case op_to_integer: return "to_integer";
    case op_to_real: return "to_real";
    default: return "op?";
    }
}

// Parentheses go around operands that have two operands themselves. With a + 1 as the left side of
// a product this gives (a + 1) * 2, while a leaf or a one-operand form stays bare, as in a and not
// b.
std::string operand_text(const expr_node* e) {
    if (e && e->op != op_leaf && e->left && e->right) return "(" + expr_text(e) + ")";
    return expr_text(e);
}

std::string range_text(const range_record* r) {
    if (!r) return "?";
    std::string direction = "to";
    // The direction is judged by its printed text: 0 means downto, and everything else, a missing
    // expression included, means to. A named constant prints its name, so it shows as to even if
    // its value is 0.
    if (r->direction_expr) direction = expr_text(r->direction_expr) == "0" ? "downto" : "to";
    // The kind decides which pair of bounds is read. An integer range with bounds 7 and 0 and a
    // direction that prints as 0 gives 7 downto 0.
    switch (r->kind) {
    case range_integer:
        return std::to_string(r->left_int) + " " + direction + " " + std::to_string(r->right_int);
    case range_expr:
    case range_real_expr:
        return expr_text(r->left_expr) + " " + direction + " " + expr_text(r->right_expr);
    default: return number(r->left_value) + " " + direction + " " + number(r->right_value);
    }
}

// An empty list gives empty text. The aggregate case of name_text therefore tests for choices
// first, so that a positional element gets no arrow.
std::string choices_text(const choice_record* c) {
    std::string out;
    for (; c; c = c->next) {
        if (!out.empty()) out += " | ";
        switch (c->kind) {
        case choice_name: out += name_text(c->name); break;
        case choice_range: out += range_text(c->range); break;
        case choice_expr: out += expr_text(c->expr); break;
        default: out += "others"; break;
        }
    }
    return out;
}

std::string names_text(const item_cell* cell) {
    std::string out;
    for (; cell; cell = cell->next) out += (out.empty() ? "" : ", ") + name_text(cell->node);
    return out;
}

// A formal or port: name, mode bits.
std::string formals_text(const item_cell* cell) {
    std::string out;
    for (; cell; cell = cell->next) {
        if (!out.empty()) out += ", ";
        // The mode sits in the low three bits, and masking keeps the other flags out of the text:
        // flags 9 prints as 1.
        out += cell->node ? text_of(cell->node->name) + ":" + std::to_string(cell->node->flags & 7)
                          : "?";
    }
    return out;
}

std::string waveform_text(const waveform_element* w) {
    std::string out;
    for (; w; w = w->next) {
        if (!out.empty()) out += ", ";
        // An element without a value is a null transaction, which is different from a missing
        // expression and so gets a word instead of a question mark.
        out += w->value ? expr_text(w->value) : "null";
        if (w->after) out += " after " + expr_text(w->after);
    }
    return out;
}

// The type kinds share one word, so the dump does not tell a record from an array. Null means
// there is no word, and declaration_text then falls back to the kind number. Subprograms are
// handled there before this is called.
const char* kind_word(int kind) {
    switch (kind) {
    case kind_enum_type: return "type";
    case kind_enum_literal: return "literal";
    case kind_subtype: return "subtype";
    case kind_physical_type: return "type";
    case kind_record_type: return "type";
    case kind_access_type: return "type";
    case kind_file_type: return "type";
    case kind_constrained_array: return "type";
    case kind_unconstrained_array: return "type";
    case kind_variable: return "variable";
    case kind_attribute: return "attribute";
    case kind_constant: return "constant";
    case kind_generic_constant: return "generic";
    case kind_signal: return "signal";
    case kind_file_object: return "file";
    case kind_alias: return "alias";
    case kind_component: return "component";
    case kind_architecture: return "architecture";
    case kind_entity: return "entity";
    case kind_block: return "block";
    case kind_generate: return "generate";
    case kind_package: return "package";
    case kind_loop: return "loop";
    case kind_process: return "process";
    case kind_instance: return "instance";
    default: return nullptr;
    }
}

decl_list* region_of(const decl_node* node) {
    bool owner = node && kind_in(node->kind, {kind_entity, kind_architecture, kind_subprogram,
                                              kind_block, kind_process, kind_generate, kind_loop});
    // Nodes of other kinds, and null, give a null region, which region_text prints as nothing. The
    // cast is there because ident_scope takes a non-const node.
    return owner ? ident_scope(const_cast<decl_node*>(node)) : nullptr;
}

// Generics, ports and maps of a block, as far as it has them.
std::string interface_text(const decl_node* block) {
    // Callers pass whatever node they hold, so one that is not a block, or has no payload, simply
    // adds no text. Each part below begins with a blank and can be appended straight after a name.
    if (!block || block->kind != kind_block || !block->payload) return "";
    auto* b = block->as<block_payload>();
    std::string out;
    if (b->generics) out += " generic (" + formals_text(b->generics) + ")";
    if (b->ports) out += " port (" + formals_text(b->ports) + ")";
    if (b->generic_map) out += " generic map (" + names_text(b->generic_map) + ")";
    if (b->port_map) out += " port map (" + names_text(b->port_map) + ")";
    return out;
}

// Every line ends with its own newline, so the texts of regions and bodies can be joined without
// separators, and an empty list adds nothing.
void line(std::string& out, int indent, const std::string& text) {
    out += pad(indent) + text + "\n";
}

void statement_text(std::string& out, const stmt_record* s, int indent);

// Declarations come before statements at the same indent; the word decl in front of a declaration
// keeps the two apart.
void nested(std::string& out, const decl_node* owner, const stmt_record* body, int indent) {
    out += region_text(region_of(owner), indent);
    out += body_text(body, indent);
}

// The opcode alone decides which operand record the statement is read as, so a new case must name
// the record type that belongs to its opcode. Several opcodes share one record, for example
// return, next, exit and variable assignment.
void statement_text(std::string& out, const stmt_record* s, int indent) {
    switch (s->opcode) {
    case op_wait: {
        auto* o = s->as<wait_operands>();
        std::string t = "wait";
        if (o->sensitivity) t += " on " + names_text(o->sensitivity);
        if (o->condition) t += " until " + expr_text(o->condition);
        if (o->timeout) t += " for " + expr_text(o->timeout);
        line(out, indent, t);
        break;
    }
    case op_assertion: {
        auto* o = s->as<assertion_operands>();
        std::string t = "assert " + expr_text(o->condition);
        if (o->report) t += " report " + expr_text(o->report);
        if (o->severity) t += " severity " + expr_text(o->severity);
        line(out, indent, t);
        break;
    }
    case op_report: {
        auto* o = s->as<report_operands>();
        std::string t = "report " + expr_text(o->report);
        if (o->severity) t += " severity " + expr_text(o->severity);
        line(out, indent, t);
        break;
    }
    case op_signal_assignment: {
        auto* o = s->as<signal_assignment_operands>();
        // Of the delay bits only transport is shown; an assignment without it prints no mode word.
        std::string mode = o->delay & delay_transport ? "transport " : "";
        line(out, indent, name_text(o->target) + " <= " + mode + waveform_text(o->waveform));
        break;
    }
    case op_variable_assignment: {
        auto* o = s->as<node_expr_operands>();
        line(out, indent, name_text(o->node) + " := " + expr_text(o->expr));
        break;
    }
    case op_procedure_call: {
        auto* o = s->as<call_operands>();
        line(out, indent, "call " + name_text(o->procedure) + " (" + names_text(o->associations) + ")");
        break;
    }
    case op_if: {
        bool first = true;
        // The operands are the first branch itself, with the others chained behind it. A branch
        // without a condition is the else part, and all branch lines stand at the indent of the
        // if.
        for (auto* b = s->as<if_branch>(); b; b = b->next) {
            if (!b->condition)
                line(out, indent, "else");
            else
                line(out, indent, (first ? "if " : "elsif ") + expr_text(b->condition));
            out += body_text(b->statements, indent + 1);
            first = false;
        }
        break;
    }
    case op_case: {
        auto* o = s->as<case_operands>();
        line(out, indent, "case " + expr_text(o->selector));
        for (case_alternative* a = o->alternatives; a; a = a->next) {
            // Alternatives stand one level inside the case and their statements two, so the next
            // when is easy to find below a long branch.
            line(out, indent + 1, "when " + choices_text(a->choices));
            out += body_text(a->statements, indent + 2);
        }
        break;
    }
    case op_next:
    case op_exit: {
        auto* o = s->as<node_expr_operands>();
        std::string t = s->opcode == op_next ? "next" : "exit";
        if (o->node) t += " " + name_text(o->node);
        if (o->expr) t += " when " + expr_text(o->expr);
        line(out, indent, t);
        break;
    }
    case op_return: {
        auto* o = s->as<node_expr_operands>();
        line(out, indent, o->expr ? "return " + expr_text(o->expr) : "return");
        break;
    }
    case op_null: line(out, indent, "null"); break;
    // A dropped assignment still takes a line, which lets a test tell it from a statement that is
    // not in the list at all.
    case op_dropped_assignment: line(out, indent, "dropped"); break;
    case op_process: {
        auto* o = s->as<process_operands>();
        std::string t = "process " + name_text(o->process);
        if (o->sensitivity) t += " (" + names_text(o->sensitivity) + ")";
        line(out, indent, t);
        nested(out, o->process, o->body, indent + 1);
        break;
    }
    case op_loop:
    case op_generate: {
        auto* o = s->as<loop_operands>();
        std::string t = (s->opcode == op_loop ? "loop " : "generate ") + name_text(o->node);
        // Condition and range are tested separately, so a plain loop prints just its name. With a
        // parameter i and the bounds 0 and 3, a loop l gives: loop l for i in 0 to 3.
        if (o->condition) t += (s->opcode == op_loop ? " while " : " if ") + expr_text(o->condition);
        if (o->range) t += " for " + name_text(o->parameter) + " in " + range_text(o->range);
        line(out, indent, t);
        out += body_text(o->body, indent + 1);
        break;
    }
    case op_block: {
        auto* o = s->as<block_operands>();
        line(out, indent, "block " + name_text(o->block) + interface_text(o->block));
        nested(out, o->block, o->body, indent + 1);
        break;
    }
    case op_subprogram_body: {
        auto* o = s->as<subprogram_body_operands>();
        // Printing the whole declaration puts formals and result type on the body line, so
        // overloads with the same name can be told apart where those differ.
        line(out, indent, "body " + declaration_text(o->subprogram));
        nested(out, o->subprogram, o->body, indent + 1);
        break;
    }
    case op_conditional_assignment: {
        auto* o = s->as<conditional_assignment_operands>();
        std::string t = name_text(o->target) + " <=";
        for (conditional_waveform* w = o->waveforms; w; w = w->next) {
            t += " " + waveform_text(w->waveform);
            // The else belongs between two waveforms, so it needs both a condition here and a
            // successor. Waveform a with condition c followed by b without one gives: s <= a when
            // c else b.
            if (w->condition) t += " when " + expr_text(w->condition) + (w->next ? " else" : "");
        }
        line(out, indent, t);
        break;
    }
    case op_selected_assignment: {
        auto* o = s->as<selected_assignment_operands>();
        std::string t = "with " + expr_text(o->selector) + " select " + name_text(o->target) + " <=";
        // Each waveform comes before its choices, and the comma is left out after the last: with x
        // select s <= a when 0, b when others.
        for (selected_waveform* w = o->waveforms; w; w = w->next)
            t += " " + waveform_text(w->waveform) + " when " + choices_text(w->choices) +
                 (w->next ? "," : "");
        line(out, indent, t);
        break;
    }
    case op_kept_instance: {
        auto* o = s->as<node_pair_operands>();
        line(out, indent, "instance " + name_text(o->first) + interface_text(o->first) + " of " +
                              name_text(o->second));
        break;
    }
    case op_shared_instance: {
        auto* o = s->as<instance_block_operands>();
        line(out, indent, "shared instance of " + name_text(o->node) + interface_text(o->block));
        break;
    }
    // An opcode without a case prints its number and none of its operands, since their record type
    // is not known here.
    default: line(out, indent, "statement " + std::to_string(s->opcode)); break;
    }
}

}  // namespace

std::string name_text(const decl_node* n) {
    if (!n) return "?";
    // A named node ends the recursion with its name, so a named constant prints as k and not as
    // its value. The kinds excluded here are built from parts and are spelled out even if their
    // node carries a name.
    if (n->name != id_anonymous && n->kind != kind_association && n->kind != kind_call &&
        !kind_in(n->kind, {kind_selected_name, kind_indexed_name, kind_slice_name,
                           kind_attribute_name, kind_aggregate}))
        return text_of(n->name);
    // The cases below read the payload, so a node without one has to leave here; an anonymous node
    // then prints as an underscore.
    if (!n->payload) return text_of(n->name);
    switch (n->kind) {
    case kind_constant:
    case kind_generic_constant:
    case kind_enum_literal: {
        auto* v = n->as<value_record>();
        // Kind 8 is treated like value_not_static: the expression is printed in place of a value.
        // declaration_text makes the same test, and the two must stay in step.
        if (v->kind == value_not_static || v->kind == 8) return v->expr ? expr_text(v->expr) : "?";
        return value_text(v);
    }
    case kind_selected_name: {
        auto* p = n->as<selected_name_payload>();
        // Prefixes are printed by recursion, so names nest to any depth: an indexed name whose
        // prefix selects f from r prints as r.f(2).
        return name_text(p->prefix) + "." + text_of(p->suffix);
    }
    case kind_indexed_name: {
        auto* p = n->as<indexed_name_payload>();
        std::string out = name_text(p->prefix) + "(";
        for (expr_cell* c = p->indexes; c; c = c->next)
            out += expr_text(c->expr) + (c->next ? ", " : "");
        return out + ")";
    }
    case kind_slice_name: {
        auto* p = n->as<slice_name_payload>();
        return name_text(p->prefix) + "(" + range_text(p->range) + ")";
    }
    case kind_attribute_name: {
        auto* p = n->as<attribute_name_payload>();
        std::string out = name_text(p->prefix) + "'" + name_text(p->attribute);
        if (p->parameter) out += "(" + expr_text(p->parameter) + ")";
        return out;
    }
    case kind_association: {
        auto* p = n->as<association_payload>();
        std::string actual;
        // 0 stands for an actual given as a name and 3 for one left open; other kinds are read as
        // an expression.
        switch (p->actual_kind) {
        case 0: actual = name_text(p->actual_name); break;
        case 3: actual = "open"; break;
        default: actual = expr_text(p->actual_expr); break;
        }
        // The conversion encloses the actual and must be added before the formal, giving f =>
        // conv(a).
        if (p->conversion) actual = name_text(p->conversion) + "(" + actual + ")";
        // Without a usable formal name the actual stands alone, as in a positional association. A
        // name id of zero is ruled out as well as the anonymous one.
        if (p->formal && p->formal->name && p->formal->name != id_anonymous)
            return text_of(p->formal->name) + " => " + actual;
        return actual;
    }
    case kind_aggregate: {
        auto* p = n->as<aggregate_payload>();
        std::string out = "(";
        for (element_cell* e = p->elements; e; e = e->next) {
            if (e->choices) out += choices_text(e->choices) + " => ";
            out += expr_text(e->expr) + (e->next ? ", " : "");
        }
        return out + ")";
    }
    case kind_call: {
        auto* p = n->as<call_payload>();
        // The parentheses stay even when there are no associations, so a call f() cannot be
        // mistaken for the plain name f.
        return name_text(p->subprogram) + "(" + names_text(p->associations) + ")";
    }
    default: return text_of(n->name);
    }
}

std::string expr_text(const expr_node* e) {
    if (!e) return "?";
    std::string out;
    if (e->op == op_leaf) {
        out = name_text(e->operand);
    } else if (!e->right || !e->left) {
        // A single operand may hang on either side, so the one that is set is taken. If both are
        // null the operand prints as a question mark, as in not ?.
        out = std::string(operator_text(e->op)) + " " + operand_text(e->left ? e->left : e->right);
    } else {
        out = operand_text(e->left) + " " + operator_text(e->op) + " " + operand_text(e->right);
    }
    // The sign is a flag beside the operator, so it is added once the rest of the text is
    // complete, for leaves and operations alike.
    return e->sign ? "-" + out : out;
}

std::string declaration_text(const decl_node* n) {
    if (!n) return "?";
    std::string name = text_of(n->name);
    if (n->kind == kind_subprogram) {
        // Function and procedure are told apart by the result type in the payload, so without a
        // payload the neutral word is used.
        if (!n->payload) return "subprogram " + name;
        auto* p = n->as<subprogram_payload>();
        std::string out = (p->result_type ? "function " : "procedure ") + name;
        if (p->parameters) out += " (" + formals_text(p->parameters) + ")";
        if (p->result_type) out += " return " + name_text(p->result_type);
        return out;
    }
    const char* word = kind_word(n->kind);
    std::string out = (word ? word : "kind" + std::to_string(n->kind)) + std::string(" ") + name;
    if (!n->payload) return out;
    switch (n->kind) {
    case kind_constant:
    case kind_generic_constant: {
        // A known value wins over the expression. If there is neither, the line ends after the
        // name.
        auto* v = n->as<value_record>();
        if (v->kind != value_not_static && v->kind != 8)
            out += " = " + value_text(v);
        else if (v->expr)
            out += " = " + expr_text(v->expr);
        break;
    }
    case kind_variable:
        // The mode bits are printed for every variable, so one with none of them set appears as
        // v:0, in the same form as in a list of formals.
        out += ":" + std::to_string(n->flags & 7);
        if (n->as<object_payload>()->initial) out += " := " + expr_text(n->as<object_payload>()->initial);
        break;
    case kind_signal:
        if (n->as<signal_payload>()->default_value)
            out += " := " + expr_text(n->as<signal_payload>()->default_value);
        break;
    case kind_block: out += interface_text(n); break;
    default: break;
    }
    return out;
}

std::string region_text(const decl_list* region, int indent) {
    std::string out;
    // A region starts at first with a real declaration, unlike a statement list, whose head is
    // skipped. A null region gives empty text.
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next)
        line(out, indent, "decl " + declaration_text(c->node));
    return out;
}

std::string body_text(const stmt_record* head, int indent) {
    std::string out;
    // Printing starts behind the head, so passing the first real statement instead would silently
    // lose it. A null head counts as an empty body.
    for (const stmt_record* s = head ? head->next : nullptr; s; s = s->next) statement_text(out, s, indent);
    return out;
}

// An owner kind that region_of does not accept still has its body printed, just without
// declarations.
std::string unit_text(const decl_node* owner, const stmt_record* body) {
    std::string out;
    nested(out, owner, body, 0);
    return out;
}

}  // namespace tarn::elab::testing
