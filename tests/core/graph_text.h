// A canonical text of a declaration graph, for round-trip tests: what the
// object-file writer stores of a unit, printed the same way whether the
// graph was built by the analyzer or read back from the object file.
//
// Nodes are numbered in the order they are first met (#n); a node met
// again prints as its number only. Predefined declarations print by name
// and kind (files carry MARKs for them), declarations of other object files
// by name, origin and unit, and texts of name ids through the installed
// name table, so that the ids of two runs may differ. Flags print without
// the writer's marks. Node fields that the writer cannot store (name nodes)
// print as "-", like a field that is none.
#pragma once

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/memory.h"
#include "core/name_table.h"

namespace tarn::testing {

// Builds the text by walking the graph depth first and appending to one string. Use a new object
// for each graph to compare: text and numbering both carry over from call to call. The walk has
// two modes, full declaration records (payload) and names inside expressions (name_form), and each
// switches outside_reference_ for what lies below it.
class GraphText {
public:
    // The text of every unit of a list, in list order.
    std::string units(const decl_list* list) {
        // All units share one numbering, so a node first printed in one unit is only a number in a
        // later one. A null list adds nothing.
        for (const decl_cell* c = list ? list->first : nullptr; c; c = c->next) {
            node(c->node);
            out_ += "\n";
        }
        return out_;
    }

    // Returns everything gathered so far, so a second call on the same object repeats the first
    // text in front of its own.
    std::string of(const decl_node* n) {
        node(n);
        return out_;
    }

private:
    std::string out_;
    // Keyed by plain address because declaration nodes and configuration items share one number
    // sequence.
    std::unordered_map<const void*, int> seen_;

    void put(const std::string& s) { out_ += s; }
    // The trailing space keeps neighbours apart: 1 and 23 must not print like 12 and 3.
    void num(long long v) { out_ += std::to_string(v) + " "; }
    void real(double v) {
        char text[64];
        // Seventeen significant digits are enough to tell any two different finite doubles apart;
        // 0.1 prints as 0.10000000000000001.
        std::snprintf(text, sizeof text, "%.17g ", v);
        out_ += text;
    }
    void name_id(int id) { out_ += std::string("'") + get_name(id) + "' "; }

    // Tells which kinds may appear as a stored field. field() prints the refused ones as "-" and
    // region() drops them; node() does not ask, so a caller that goes there directly gets them
    // printed.
    static bool stored_node(const decl_node* n) {
        switch (n->kind) {
        case 0:
        case 21:
        case 22:
        case 23:
        case 24:
        case 33:
        case 35:
        case 36:
        case 45:
        case 46:
        case 60:
        case 63: return false;
        default: return true;
        }
    }

    bool first_visit(const void* record) {
        // The size is read before the insertion, so the first record gets 0 + 1 = 1. For a known
        // record emplace changes nothing and returns the old entry, whose number is printed again.
        auto [it, added] = seen_.emplace(record, static_cast<int>(seen_.size()) + 1);
        put("#" + std::to_string(it->second) + " ");
        return added;
    }

    // A node field of a declaration record.
    void field(const decl_node* n) {
        if (!n || !stored_node(n)) {
            put("- ");
            return;
        }
        node(n);
    }

    // The order of the tests matters. Predefined and outside declarations are handled before
    // first_visit, so they take no number and cannot shift the numbers of other nodes.
    void node(const decl_node* n) {
        if (!n) {
            put("- ");
            return;
        }
        if (n->flags & flag_predefined) {
            put("P(");
            name_id(n->name);
            num(n->kind);
            put(") ");
            return;
        }
        // A placeholder is always printed as a reference. Another node with an origin is one only
        // if it is named and was reached through a name; reached as a field, it is printed in
        // full.
        if (n->kind == kind_placeholder ||
            (n->origin != 0 && n->name != id_anonymous && outside_reference_)) {
            outside(n);
            return;
        }
        // The number is recorded before the payload is walked, so a cycle back to this node prints
        // "#n" and ends there.
        if (!first_visit(n)) return;
        put("{");
        num(n->kind);
        name_id(n->name);
        num(n->flags & ~(flag_written | flag_being_written));
        // Origin and unit are name ids with 0 for none. The bare 0 cannot be confused with a name,
        // since names print in quotes.
        if (n->origin)
            name_id(n->origin);
        else
            put("0 ");
        if (n->unit)
            name_id(n->unit);
        else
            put("0 ");
        payload(n);
        put("} ");
    }

    // Nothing behind the reference is followed, so a change inside the other declaration does not
    // alter this text.
    void outside(const decl_node* n) {
        put("O(");
        name_id(n->name);
        name_id(n->origin);
        if (n->unit) name_id(n->unit);
        put(") ");
    }

    // Inside code-stream forms, named declarations of other files are
    // references, not copies.
    bool outside_reference_ = false;

    // Null and unstorable entries vanish without a mark, unlike in items(), so only the order of
    // the remaining nodes counts. A null list and an empty one both print "[] ".
    void region(const decl_list* list) {
        put("[");
        for (const decl_cell* c = list ? list->first : nullptr; c; c = c->next)
            if (c->node && stored_node(c->node)) node(c->node);
        put("] ");
    }

    // Each cell prints its value and then a node or "-", so the count and position of cells stay
    // visible even when a node is missing.
    void items(const item_cell* c) {
        put("<");
        for (; c; c = c->next) {
            num(c->value);
            field(c->node);
        }
        put("> ");
    }

    // The kind decides which members are read. With with_elements false, a record or composite
    // array prints its kind number alone; numeric arrays print their contents either way.
    void value(const value_record* v, bool with_elements) {
        if (!v) {
            put("- ");
            return;
        }
        num(v->kind);
        switch (v->kind) {
        case value_integer: num(v->integer); break;
        case value_time:
        case value_real: real(v->real); break;
        // A null text prints like an empty one.
        case value_string: put(std::string("\"") + (v->text ? v->text : "") + "\" "); break;
        case value_real_array:
        case value_time_array:
            // For the array kinds the integer member holds the element count, not a value.
            num(v->integer);
            for (int i = 0; i < v->integer; ++i) real(v->reals[i]);
            break;
        case value_integer_array:
            num(v->integer);
            for (int i = 0; i < v->integer; ++i) num(v->integers[i]);
            break;
        case value_record_kind:
        case value_composite_array:
            if (!with_elements) break;
            num(v->integer);
            for (int i = 0; i < v->integer; ++i) {
                put("(");
                const value_record* e = v->elements[i];
                // A null element leaves "() ", which keeps the later elements in position.
                if (e) {
                    value(e, true);
                    expr(e->expr);
                    field(e->type);
                }
                put(") ");
            }
            break;
        default: break;
        }
    }

    // Only the bounds that belong to the kind are read; range_real_expr has both numbers and
    // expressions. With with_next the chain is printed nested inside this range and ends in "- ";
    // without it the rest of the chain is ignored.
    void range(const range_record* r, bool with_next) {
        if (!r) {
            put("- ");
            return;
        }
        put("R(");
        num(r->kind);
        name_form(r->range_type);
        expr(r->direction_expr);
        switch (r->kind) {
        case range_integer:
            num(r->left_int);
            num(r->right_int);
            break;
        case range_physical:
        case range_real:
            real(r->left_value);
            real(r->right_value);
            break;
        case range_real_expr:
            real(r->left_value);
            real(r->right_value);
            expr(r->left_expr);
            expr(r->right_expr);
            break;
        case range_expr:
            expr(r->left_expr);
            expr(r->right_expr);
            break;
        default: break;
        }
        if (with_next) range(r->next_range, true);
        put(") ");
    }

    void expr(const expr_node* e) {
        if (!e) {
            put("- ");
            return;
        }
        put("(");
        num(e->op);
        // Reduced to 0 or 1, so different nonzero signs compare as equal.
        num(e->sign != 0);
        // Operator 0 marks a leaf, whose operand is a name. Any other operator prints both sides,
        // and a missing one shows as "- ", so an operand on the left never looks like one on the
        // right.
        if (e->op == 0) {
            name_form(e->operand);
        } else {
            expr(e->left);
            expr(e->right);
        }
        put(") ");
    }

    // The region sits in a different payload type for each kind, so the kind must be checked
    // before the cast. Other kinds, and nodes without a payload, give null, which callers treat as
    // an empty list.
    static const decl_list* region_of(const decl_node* n) {
        if (!n || !n->payload) return nullptr;
        switch (n->kind) {
        case kind_entity: return n->as<entity_payload>()->region;
        case kind_architecture: return n->as<architecture_payload>()->region;
        case kind_package: return n->as<package_payload>()->region;
        case kind_block: return n->as<block_payload>()->region;
        case kind_process: return n->as<process_payload>()->region;
        case kind_loop: return n->as<loop_payload>()->region;
        case kind_library: return n->as<region_payload>()->region;
        case kind_configuration: return n->as<configuration_payload>()->region;
        default: return nullptr;
        }
    }

    static bool is_region_owner(const decl_node* n) {
        // A null node becomes -1, which matches no case.
        switch (n ? n->kind : -1) {
        case 26:
        case 27:
        case 28:
        case 29:
        case 31:
        case 40:
        case 43:
        case 54: return true;
        default: return false;
        }
    }

    // A name in code-stream form.
    void name_form(const decl_node* n) {
        if (!n) {
            put("- ");
            return;
        }
        // Set for everything below this name and put back at the end. The cases therefore leave by
        // break, not return; an early return would keep the mode on for later fields.
        bool saved = outside_reference_;
        outside_reference_ = true;
        switch (n->kind) {
        case kind_selected_name: {
            auto* p = n->as<selected_name_payload>();
            // When the prefix owns a region, the selected name prints as the declaration it leads
            // to, so it reads the same as a direct reference to that declaration. The first entry
            // with the suffix's name wins; if there is none, "- " is printed.
            if (is_region_owner(p->prefix)) {
                const decl_node* found = nullptr;
                const decl_list* list = region_of(p->prefix);
                for (const decl_cell* c = list ? list->first : nullptr; c && !found; c = c->next)
                    if (c->node && c->node->name == p->suffix) found = c->node;
                name_form(found);
                break;
            }
            put("S(");
            // Without this bit the suffix is not read. The word all has no quotes, so it differs
            // from a suffix that has that name.
            if (n->flags & 1)
                name_id(p->suffix);
            else
                put("all ");
            name_form(p->prefix);
            put(") ");
            break;
        }
        case kind_indexed_name: {
            auto* p = n->as<indexed_name_payload>();
            put("I(");
            name_form(p->prefix);
            for (const expr_cell* c = p->indexes; c; c = c->next) expr(c->expr);
            put(") ");
            break;
        }
        case kind_slice_name: {
            auto* p = n->as<slice_name_payload>();
            put("L(");
            name_form(p->prefix);
            // A slice has one range, so the chain behind it is not followed.
            range(p->range, false);
            put(") ");
            break;
        }
        case kind_attribute_name: {
            auto* p = n->as<attribute_name_payload>();
            put("A(");
            name_form(p->prefix);
            name_form(p->attribute);
            expr(p->parameter);
            put(") ");
            break;
        }
        case kind_association: {
            auto* p = n->as<association_payload>();
            put("X(");
            num(p->actual_kind);
            // A missing or unnamed formal prints nothing at all; the actual then follows the kind
            // number directly.
            if (p->formal && p->formal->name) {
                name_id(p->formal->name);
                name_form(p->formal->conversion);
            }
            if (p->actual_kind == 0) {
                name_form(p->actual_name);
                // Kinds 1 and 2 carry an expression instead of a name. For any other kind the
                // number is all that is printed of the actual.
                name_form(p->actual_type);
            } else if (p->actual_kind == 1 || p->actual_kind == 2) {
                expr(p->actual_expr);
                name_form(p->actual_type);
            }
            put(") ");
            break;
        }
        case kind_aggregate: {
            auto* p = n->as<aggregate_payload>();
            put("G(");
            name_form(p->type);
            for (const element_cell* e = p->elements; e; e = e->next) {
                expr(e->expr);
                choices(e->choices);
            }
            put(") ");
            break;
        }
        case kind_call: {
            auto* p = n->as<call_payload>();
            put("C(");
            name_form(p->subprogram);
            put("<");
            // Only the nodes of the associations are printed; the value in each cell is left out.
            for (const item_cell* c = p->associations; c; c = c->next) name_form(c->node);
            put(">) ");
            break;
        }
        case kind_enum_literal:
        case kind_constant:
            // An anonymous constant prints by value at every use and takes no number, so it makes
            // no difference whether two uses share one node. A named one falls through and prints
            // as a declaration.
            if (n->name == id_anonymous) {
                auto* v = n->as<value_record>();
                put("V(");
                value(v, false);
                name_form(v->type);
                put(") ");
                break;
            }
            [[fallthrough]];
        default: node(n); break;
        }
        outside_reference_ = saved;
    }

    // The kind number always prints, so a choice of another kind still shows up, though without
    // content.
    void choices(const choice_record* c) {
        put("<");
        for (; c; c = c->next) {
            num(c->kind);
            if (c->kind == choice_name)
                name_form(c->name);
            else if (c->kind == choice_range)
                range(c->range, false);
            else if (c->kind == choice_expr)
                expr(c->expr);
        }
        put("> ");
    }

    // Name and kind identify the package; its contents are not followed, so the text of a unit
    // does not grow with the packages it uses.
    void uses(const use_item* u) {
        put("U<");
        for (; u; u = u->next) {
            if (u->package) {
                name_id(u->package->name);
                num(u->package->kind);
            } else {
                put("- ");
            }
        }
        put("> ");
    }

    void config_items(const config_item* c) {
        put("K<");
        for (; c; c = c->next) {
            // Items share the numbering of the nodes. One met again prints its number and is not
            // entered, which also ends a loop through nested items.
            if (!first_visit(c)) continue;
            field(c->node);
            range(c->index_range, true);
            config_items(c->nested);
            region(c->region);
        }
        put("> ");
    }

    void payload(const decl_node* n) {
        const payload_record* p = n->payload;
        if (!p) {
            put("nopayload ");
            return;
        }
        bool saved = outside_reference_;
        // A record's own fields are printed in full even when the record was reached through a
        // name. The saved mode comes back at the end, so the rest of that name again treats named
        // declarations with an origin as references.
        outside_reference_ = false;
        switch (n->kind) {
        case kind_enum_type: items(n->as<enum_type_payload>()->literals); break;
        case kind_enum_literal:
        case kind_constant:
        case kind_generic_constant: {
            auto* v = n->as<value_record>();
            // Here the elements are included, unlike for an anonymous constant inside a name.
            value(v, true);
            expr(v->expr);
            field(v->type);
            break;
        }
        case kind_subtype: {
            auto* s = n->as<subtype_payload>();
            field(s->base);
            range(s->constraint, true);
            field(s->resolution);
            break;
        }
        case kind_secondary_unit:
        // Both unit kinds use the same payload type, as do the two array kinds below.
        case kind_primary_unit:
            real(n->as<unit_payload>()->unit_value);
            field(n->as<unit_payload>()->unit_type);
            break;
        case kind_physical_type:
            range(n->as<physical_type_payload>()->physical_range, true);
            field(n->as<physical_type_payload>()->base_unit);
            break;
        case kind_record_type: items(n->as<record_type_payload>()->elements); break;
        case kind_access_type: field(n->as<access_type_payload>()->designated); break;
        case kind_file_type: field(n->as<file_type_payload>()->file_of); break;
        case kind_constrained_array:
        case kind_unconstrained_array: {
            auto* a = n->as<array_type_payload>();
            num(a->dimensions);
            field(a->element_type);
            field(a->base_array);
            items(a->indexes);
            break;
        }
        case kind_variable:
        case kind_allocated_object:
        case kind_record_element:
            field(n->as<object_payload>()->object_type);
            expr(n->as<object_payload>()->initial);
            break;
        case kind_attribute: {
            auto* a = n->as<attribute_payload>();
            num(a->entity_class);
            field(a->attribute_type);
            expr(a->attribute_value);
            items(a->entity_names);
            break;
        }
        case kind_signal:
            field(n->as<signal_payload>()->signal_type);
            expr(n->as<signal_payload>()->default_value);
            break;
        case kind_file_object:
            field(n->as<file_object_payload>()->file_type);
            expr(n->as<file_object_payload>()->file_name_expr);
            break;
        case kind_alias:
            field(n->as<alias_payload>()->alias_subtype);
            // The aliased object is a name, possibly indexed or sliced, so it needs the name form;
            // field() could print it as "-".
            name_form(n->as<alias_payload>()->aliased_name);
            break;
        case kind_component: {
            auto* c = n->as<component_payload>();
            region(c->component_scope);
            items(c->generics);
            items(c->ports);
            break;
        }
        case kind_subprogram: {
            auto* s = n->as<subprogram_payload>();
            region(s->region);
            items(s->parameters);
            field(s->result_type);
            // The flag decides what profile holds: a name id, which must print as text because ids
            // may differ between runs, or a plain number.
            if (n->flags & subprogram_flag::foreign)
                name_id(s->profile);
            else
                num(s->profile);
            num(s->level);
            break;
        }
        case kind_architecture: {
            auto* a = n->as<architecture_payload>();
            region(a->region);
            field(a->entity);
            uses(a->uses);
            num(a->top_flag);
            break;
        }
        case kind_entity: {
            auto* e = n->as<entity_payload>();
            region(e->region);
            items(e->generics);
            items(e->ports);
            field(e->last_architecture);
            uses(e->uses);
            break;
        }
        // Only the block configuration is printed; the region that region_of can return for this
        // kind is not part of the text.
        case kind_configuration: config_items(n->as<configuration_payload>()->block_config); break;
        case kind_block: {
            auto* b = n->as<block_payload>();
            items(b->generics);
            items(b->ports);
            items(b->generic_map);
            items(b->port_map);
            region(b->region);
            break;
        }
        case kind_generate: region(n->as<generate_payload>()->region); break;
        case kind_loop: region(n->as<loop_payload>()->region); break;
        case kind_assertion_label:
        case kind_assignment_label: region(n->as<statement_label_payload>()->region); break;
        case kind_process: region(n->as<process_payload>()->region); break;
        case kind_region_holder:
        case kind_library: region(n->as<region_payload>()->region); break;
        case kind_package: {
            auto* k = n->as<package_payload>();
            region(k->region);
            uses(k->uses);
            uses(k->body_uses);
            break;
        }
        case kind_config_spec: {
            auto* c = n->as<config_spec_payload>();
            // Without a binding nothing is printed for it, not even a dash.
            if (const binding_record* b = c->binding) {
                field(b->entity);
                field(b->architecture);
                items(b->generic_map);
                items(b->port_map);
            }
            field(c->component);
            std::vector<std::string> labels;
            for (const label_cell* l = c->instances; l; l = l->next)
                labels.push_back(get_name(l->name));
            // Sorted by text so that the order of the instance list does not count; ids would not
            // do, since their order can change from run to run.
            std::sort(labels.begin(), labels.end());
            for (const std::string& l : labels) put(l + " ");
            break;
        }
        case kind_association: {
            auto* a = n->as<association_payload>();
            num(a->actual_kind);
            field(a->actual_name);
            if (a->formal)
                name_id(a->formal->name);
            else
                put("- ");
            field(a->actual_type);
            // In a record the expression is printed for kind 2 only, while the name form prints it
            // for kind 1 as well.
            if (a->actual_kind == 2) expr(a->actual_expr);
            break;
        }
        case kind_instance: {
            auto* i = n->as<instance_payload>();
            field(i->component);
            field(i->config_spec);
            // The line number is part of the text, so graphs that differ only in where an instance
            // stands compare as different.
            num(i->source_line);
            break;
        }
        // Marks a payload whose kind has no case here. Its contents are not compared: two such
        // nodes print alike if their kind, name, flags, origin and unit agree.
        default: put("? "); break;
        }
        outside_reference_ = saved;
    }
};

}  // namespace tarn::testing
