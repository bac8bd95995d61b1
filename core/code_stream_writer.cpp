// Writers of the code stream: names, expressions, ranges, choices and name
// lists, to core().code_stream.
#include <algorithm>
#include <cstring>

#include "core/binio.h"
#include "core/code_stream.h"
#include "core/context.h"
#include "core/files.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {

namespace {

std::FILE* stream() { return core().code_stream; }

// Writes a reference to a declaration loaded from another object file.
void put_outside(const decl_node* node, std::int32_t profile) {
    put_code_int(name_outside);
    put_code_int(node->name);
    put_code_int(node->origin);
    put_code_int(node->unit);
    put_code_int(profile);
}

// True the first time `node` is named by object id since the object writer
// last took the list. Ids from the node counter name one node each; a node
// with any other id is always taken.
bool first_code_reference(CoreContext& c, const decl_node* node) {
    std::int32_t id = node->object_id;
    if (id <= 0 || id >= c.object_counter) return true;
    std::vector<std::uint64_t>& bits = c.code_referenced;
    auto word = static_cast<std::size_t>(id) / 64;
    if (word >= bits.size()) bits.resize(std::max(word + 1, 2 * bits.size()), 0);
    std::uint64_t bit = std::uint64_t{1} << (id % 64);
    if (bits[word] & bit) return false;
    bits[word] |= bit;
    return true;
}

// A reference by object id; the declaration must get a record of its own.
// It is listed once: the writer takes the list in order, and would find
// the declaration of a repeated entry written already (most names are
// references to a few signals and variables, many times over).
void put_local(decl_node* node) {
    put_code_int(name_local);
    put_code_int(node->object_id);
    CoreContext& c = core();
    if (!c.local_references && first_code_reference(c, node)) c.code_references.push_back(node);
}

// The value of a static value record, after its kind and type.
void put_value(const value_record* value) {
    switch (value->kind) {
    case value_integer: put_code_int(value->integer); break;
    case value_time:
    case value_real: put_code_real(value->real); break;
    case value_string: put_code_text(value->text ? value->text : ""); break;
    case value_real_array:
    case value_time_array:
        put_code_int(value->integer);
        for (std::int32_t i = 0; i < value->integer; ++i)
            put_code_real(value->reals ? value->reals[i] : 0.0);
        break;
    case value_integer_array:
        put_code_int(value->integer);
        for (std::int32_t i = 0; i < value->integer; ++i)
            put_code_int(value->integers ? value->integers[i] : 0);
        break;
    default: break;  // element values of composite constants are not carried
    }
}

// Enumeration literals and constants.
void dump_value_name(decl_node* node) {
    auto* value = node->as<value_record>();
    if (node->name == id_anonymous && value) {
        put_code_int(name_constant_value);
        put_code_int(value->kind);
        dump_name(value->type);
        put_value(value);
    } else if (node->origin != 0 && !core().local_references) {
        put_outside(node, 0);
    } else {
        put_local(node);
    }
}

void dump_selected(decl_node* node) {
    auto* p = node->as<selected_name_payload>();
    decl_node* prefix = p->prefix;
    if (prefix && is_region_owner_kind(prefix->kind)) {
        // A name inside a unit or a statement region: the declaration itself.
        CoreHost* host = core().host;
        dump_name(host->find_decl(host->ident_scope(prefix), p->suffix));
        return;
    }
    put_code_int(name_selected);
    put_code_int(node->flags & selected_name_flag::has_suffix ? p->suffix : -1);
    dump_name(prefix);
}

void dump_indexed(decl_node* node) {
    auto* p = node->as<indexed_name_payload>();
    put_code_int(name_indexed);
    dump_name(p->prefix);
    for (expr_cell* cell = p->indexes; cell; cell = cell->next) dump_expr(cell->expr);
    put_code_int(-1);
}

void dump_slice(decl_node* node) {
    auto* p = node->as<slice_name_payload>();
    put_code_int(name_slice);
    dump_name(p->prefix);
    dump_range(p->range);
}

void dump_attribute_name(decl_node* node) {
    auto* p = node->as<attribute_name_payload>();
    put_code_int(name_attribute);
    dump_name(p->prefix);
    dump_name(p->attribute);
    dump_expr(p->parameter);
}

void dump_association(decl_node* node) {
    auto* p = node->as<association_payload>();
    put_code_int(name_association);
    put_code_int(p->actual_kind);
    if (!p->formal || p->formal->name == 0) {
        put_code_int(0);
    } else {
        put_code_int(p->formal->name);
        dump_name(p->formal->conversion);
    }
    switch (p->actual_kind) {
    case 0:
        dump_name(p->actual_name);
        dump_name(p->actual_type);
        break;
    case 1:
    case 2:
        dump_expr(p->actual_expr);
        dump_name(p->actual_type);
        break;
    default: break;  // open
    }
}

void dump_aggregate(decl_node* node) {
    auto* p = node->as<aggregate_payload>();
    put_code_int(name_aggregate);
    dump_name(p->type);
    for (element_cell* e = p->elements; e; e = e->next) {
        if (e->expr) {
            dump_expr(e->expr);
        } else {
            // An element without a value: an empty leaf.
            put_code_int(0);
            put_code_int(0);
            put_code_int(-1);
        }
        dump_choices(e->choices);
    }
    put_code_int(-1);
}

void dump_call(decl_node* node) {
    auto* p = node->as<call_payload>();
    put_code_int(name_call);
    dump_name(p->subprogram);
    dump_name_list(p->associations);
}

// A declaration of any other kind.
void dump_declaration(decl_node* node) {
    CoreContext& c = core();
    if (node->origin == 0 || c.local_references) {
        put_local(node);
        return;
    }
    if (node->name == id_anonymous) {
        // An anonymous declaration of another file becomes a declaration of
        // this one: a copy with its own payload, written with this file's
        // declarations.
        decl_node* copy = new_node();
        std::int32_t own_id = copy->object_id;
        std::memcpy(copy, node, sizeof *copy);
        // Each copy keeps its own id: two references make two declarations.
        copy->object_id = own_id;
        copy_payload(copy);
        copy->origin = 0;
        c.host->add_to_scope(copy);
        put_local(copy);
        return;
    }
    std::int32_t profile = 0;
    if (node->kind == kind_subprogram && node->payload)
        profile = node->as<subprogram_payload>()->profile;
    put_outside(node, profile);
}

}  // namespace

void put_code_int(std::int32_t value) { bput_int32(stream(), value); }
void put_code_real(double value) { bprintf(stream(), "%f\n", value); }
void put_code_text(const char* text) { bprintf(stream(), "%s\n", text); }

void dump_name(decl_node* node) {
    if (!node) {
        put_code_int(name_none);
        return;
    }
    switch (node->kind) {
    case kind_enum_literal:
    case kind_constant: dump_value_name(node); break;
    case kind_selected_name: dump_selected(node); break;
    case kind_indexed_name: dump_indexed(node); break;
    case kind_slice_name: dump_slice(node); break;
    case kind_attribute_name: dump_attribute_name(node); break;
    case kind_association: dump_association(node); break;
    case kind_aggregate: dump_aggregate(node); break;
    case kind_call: dump_call(node); break;
    default: dump_declaration(node); break;
    }
}

void dump_name_list(item_cell* first) {
    for (item_cell* cell = first; cell; cell = cell->next) dump_name(cell->node);
    put_code_int(-1);
}

void dump_expr(expr_node* expr) {
    if (!expr) {
        put_code_int(-1);
        return;
    }
    put_code_int(expr->op);
    put_code_int(expr->sign);
    if (expr->op == 0) {
        dump_name(expr->operand);
    } else {
        dump_expr(expr->left);
        dump_expr(expr->right);
    }
}

void dump_range(range_record* range) {
    if (!range) fatal("C0034 : Internal error: dump_range");
    dump_name(range->range_type);
    dump_expr(range->direction_expr);
    switch (range->kind) {
    case range_integer:
        put_code_int(range->kind);
        put_code_int(range->left_int);
        put_code_int(range->right_int);
        break;
    case range_physical:
    case range_real:
        put_code_int(range->kind);
        put_code_real(range->left_value);
        put_code_real(range->right_value);
        break;
    case range_real_expr:
        put_code_int(range->kind);
        put_code_real(range->left_value);
        put_code_real(range->right_value);
        dump_expr(range->left_expr);
        dump_expr(range->right_expr);
        break;
    case range_expr:
        put_code_int(range->kind);
        dump_expr(range->left_expr);
        dump_expr(range->right_expr);
        break;
    default: fatal("C0034 : Internal error: dump_range");
    }
}

void dump_choices(choice_record* first) {
    for (choice_record* choice = first; choice; choice = choice->next) {
        put_code_int(choice->kind);
        switch (choice->kind) {
        case choice_name: dump_name(choice->name); break;
        case choice_range: dump_range(choice->range); break;
        case choice_expr: dump_expr(choice->expr); break;
        default: break;  // others
        }
    }
    put_code_int(-1);
}

}  // namespace tarn
