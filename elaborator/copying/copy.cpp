/*
 * Duplicates declaration regions and statement bodies so that references inside the copy lead to
 * copied declarations, while unmarked nodes stay shared. A flag on a source node says that it is
 * to be replaced, and its copy field remembers the duplicate, so copy_node gives the same answer
 * wherever the node is named. Nodes are marked first, then types, initial values and statements
 * are copied, and last relink_region or copy_marked_list puts the duplicates into a list and
 * clears the marks. The marks live in the source nodes, so one copying of a region has to end
 * before another of the same region begins.
 */
#include "elaborator/copying/copy.h"

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/static_eval.h"
#include "elaborator/elab_context.h"
#include "elaborator/loading/units.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

bool marked(const decl_node* node) { return node && (node->flags & flag_replaced); }

// Dropping the remembered copy matters as much as dropping the flags: a second copying of the same
// source would otherwise get the first duplicate back from copy_node.
void clear_marks(decl_node* node) {
    node->flags &= ~(flag_replaced | flag_left_shared);
    node->copy = nullptr;
}

bool is_owner(int kind) {
    return kind_in(kind, {kind_block, kind_generate, kind_loop, kind_process, kind_region_holder});
}

// The slot is returned by reference so that callers can put another list into the node's payload.
// The node must be an owner with a payload, because a kind not listed here is read as a
// region_payload; owned_region makes both checks first.
decl_list*& owned_region_slot(decl_node* node) {
    switch (node->kind) {
    case kind_block: return node->as<block_payload>()->region;
    case kind_generate: return node->as<generate_payload>()->region;
    case kind_loop: return node->as<loop_payload>()->region;
    case kind_process: return node->as<process_payload>()->region;
    default: return node->as<region_payload>()->region;
    }
}

// A new list whose cells name the nodes of `list` in the same order.
decl_list* copy_cells(decl_list* list) {
    auto* copy = alloc_record<decl_list>();
    copy->object_id = list->object_id;
    copy->first = copy_list(list->first);
    return copy;
}

// A new cell starts as a plain copy of its source, and copy_one then replaces the pointers that
// must not be shared. A field that copy_one leaves alone still refers to the source's data. The
// order is kept, and an empty chain gives null.
template <class Cell, class Copy>
Cell* copy_cell_chain(Cell* first, Copy copy_one) {
    Cell* out = nullptr;
    Cell** tail = &out;
    for (Cell* c = first; c; c = c->next) {
        auto* cell = alloc_record<Cell>();
        *cell = *c;
        copy_one(cell);
        cell->next = nullptr;
        *tail = cell;
        tail = &cell->next;
    }
    return out;
}

waveform_element* copy_waveform(waveform_element* first) {
    return copy_cell_chain(first, [](waveform_element* w) {
        w->value = copy_expr(w->value);
        w->after = copy_expr(w->after);
    });
}

conditional_waveform* copy_cond_waveforms(conditional_waveform* first) {
    return copy_cell_chain(first, [](conditional_waveform* w) {
        w->waveform = copy_waveform(w->waveform);
        w->condition = copy_expr(w->condition);
    });
}

selected_waveform* copy_selected_waveforms(selected_waveform* first) {
    return copy_cell_chain(first, [](selected_waveform* w) {
        w->waveform = copy_waveform(w->waveform);
        w->choices = copy_choice_list(w->choices);
    });
}

// Parameter cells are new; their nodes are put in by relink_region.
item_cell* copy_param_list(item_cell* first) {
    return copy_cell_chain(first, [](item_cell*) {});
}

expr_cell* copy_index_list(expr_cell* first) {
    return copy_cell_chain(first, [](expr_cell* c) { c->expr = copy_expr(c->expr); });
}

// The record is copied field by field, so a pointer that the caller does not replace afterwards
// stays shared with the source statement.
template <class T>
T* copy_operands(const stmt_record* from) {
    auto* o = alloc_record<T>();
    *o = *from->as<T>();
    return o;
}

bool on_body_list_b(decl_node* node) {
    for (elab_unit* u : elab().state.bodies_b)
        if (u->node == node) return true;
    return false;
}

// A nested subprogram body's copy is registered so that calls of the
// copied subprogram find it.
void register_body_copy(decl_node* source, decl_node* copy, stmt_record* body) {
    // Getting the source back means that the subprogram was not marked; it is still the same node,
    // so no second unit is made for it.
    if (!copy || copy == source) return;
    elab_unit* unit = new_code_unit(copy, body);
    add_code_unit(unit);
    if (on_body_list_b(source)) elab().state.bodies_b.push_front(unit);
}

// An assignment whose target is an open port goes away in the copy.
bool dropped_target(stmt_record* copy, decl_node* target) {
    // Judged on the copied target, since only the copy's assignment goes away; the source
    // statement keeps its opcode and operands.
    if (!is_open_target(target)) return false;
    copy->opcode = op_dropped_assignment;
    copy->operands = nullptr;
    return true;
}

// Fills the operands of c, whose opcode copy_body has already set. Names that may be compound go
// through copy_name and copy_expr, which build new nodes, while declarations go through copy_node,
// which maps them to their remembered duplicates. An opcode without a case ends in a fatal error,
// so a new kind of statement needs a case here.
void copy_statement_operands(const stmt_record* s, stmt_record* c) {
    switch (s->opcode) {
    case op_wait: {
        auto* o = copy_operands<wait_operands>(s);
        o->sensitivity = copy_names(o->sensitivity);
        o->condition = copy_expr(o->condition);
        o->timeout = copy_expr(o->timeout);
        c->operands = o;
        break;
    }
    case op_assertion: {
        auto* o = copy_operands<assertion_operands>(s);
        o->condition = copy_expr(o->condition);
        o->report = copy_expr(o->report);
        o->severity = copy_expr(o->severity);
        c->operands = o;
        break;
    }
    case op_report: {
        auto* o = copy_operands<report_operands>(s);
        o->report = copy_expr(o->report);
        o->severity = copy_expr(o->severity);
        c->operands = o;
        break;
    }
    case op_signal_assignment: {
        auto* o = copy_operands<signal_assignment_operands>(s);
        o->target = copy_name(o->target);
        // Leaving here keeps the null operands and the opcode set by dropped_target, and the
        // waveform of an assignment that goes away is not copied.
        if (dropped_target(c, o->target)) break;
        o->reject = copy_expr(o->reject);
        o->waveform = copy_waveform(o->waveform);
        c->operands = o;
        break;
    }
    case op_variable_assignment:
    case op_return: {
        auto* o = copy_operands<node_expr_operands>(s);
        o->node = copy_name(o->node);
        o->expr = copy_expr(o->expr);
        c->operands = o;
        break;
    }
    case op_next:
    case op_exit: {
        auto* o = copy_operands<node_expr_operands>(s);
        // Mapped with copy_node, as the node of op_loop is, so that two statements naming the same
        // source node also name the same duplicate.
        o->node = copy_node(o->node);
        o->expr = copy_expr(o->expr);
        c->operands = o;
        break;
    }
    case op_procedure_call: {
        auto* o = copy_operands<call_operands>(s);
        o->procedure = copy_name(o->procedure);
        o->associations = copy_names(o->associations);
        c->operands = o;
        break;
    }
    case op_if: {
        // The operands of op_if are the branch chain itself, with no record around it, so the new
        // chain is stored directly.
        c->operands = copy_cell_chain(s->as<if_branch>(), [](if_branch* b) {
            b->condition = copy_expr(b->condition);
            b->statements = copy_body(b->statements);
        });
        break;
    }
    case op_case: {
        auto* o = copy_operands<case_operands>(s);
        o->selector = copy_expr(o->selector);
        o->selector_type = copy_node(o->selector_type);
        o->alternatives = copy_cell_chain(o->alternatives, [](case_alternative* a) {
            a->choices = copy_choice_list(a->choices);
            a->statements = copy_body(a->statements);
        });
        c->operands = o;
        break;
    }
    case op_null:
    case op_dropped_assignment: c->operands = nullptr; break;
    case op_process: {
        auto* o = copy_operands<process_operands>(s);
        o->process = copy_node(o->process);
        o->sensitivity = copy_names(o->sensitivity);
        o->body = copy_body(o->body);
        c->operands = o;
        break;
    }
    case op_loop:
    case op_generate: {
        auto* o = copy_operands<loop_operands>(s);
        o->node = copy_node(o->node);
        o->condition = copy_expr(o->condition);
        o->parameter = copy_node(o->parameter);
        if (o->range) {
            o->range = copy_range(o->range);
            // The subtype is made anew whether marked or not, because its constraint has to be the
            // very range record of this copied statement. Pointing a shared subtype at the new
            // range would change the source loop as well. Without a range, the subtype stays as
            // the plain copy of the record has it.
            o->subtype = fresh_node(o->subtype);
            if (o->subtype && o->subtype->kind == kind_subtype && o->subtype->payload)
                o->subtype->as<subtype_payload>()->constraint = o->range;
        }
        o->body = copy_body(o->body);
        c->operands = o;
        break;
    }
    case op_block: {
        auto* o = copy_operands<block_operands>(s);
        decl_node* source = o->block;
        o->block = copy_node(source);
        // An unmarked block comes back from copy_node as the source itself, and replacing its
        // lists would then alter the source. Only a true duplicate gets its own interface lists
        // and maps.
        if (o->block && o->block != source && o->block->kind == kind_block && o->block->payload) {
            auto* b = o->block->as<block_payload>();
            b->generics = copy_name_list(b->generics);
            b->ports = copy_name_list(b->ports);
            b->generic_map = copy_names(b->generic_map);
            b->port_map = copy_names(b->port_map);
        }
        o->node = copy_node(o->node);
        o->body = copy_body(o->body);
        c->operands = o;
        break;
    }
    case op_subprogram_body: {
        auto* o = copy_operands<subprogram_body_operands>(s);
        decl_node* source = o->subprogram;
        o->subprogram = copy_node(source);
        o->body = copy_body(o->body);
        // Registered after the body is copied, since the new unit takes the finished statement
        // list.
        register_body_copy(source, o->subprogram, o->body);
        c->operands = o;
        break;
    }
    case op_conditional_assignment: {
        auto* o = copy_operands<conditional_assignment_operands>(s);
        o->target = copy_name(o->target);
        if (dropped_target(c, o->target)) break;
        o->reject = copy_expr(o->reject);
        o->waveforms = copy_cond_waveforms(o->waveforms);
        c->operands = o;
        break;
    }
    case op_selected_assignment: {
        auto* o = copy_operands<selected_assignment_operands>(s);
        o->target = copy_name(o->target);
        if (dropped_target(c, o->target)) break;
        o->selector_type = copy_name(o->selector_type);
        o->reject = copy_expr(o->reject);
        o->selector = copy_expr(o->selector);
        o->waveforms = copy_selected_waveforms(o->waveforms);
        c->operands = o;
        break;
    }
    // The kept instance's copy shares its port map with the source's block.
    case op_kept_instance: {
        auto* o = copy_operands<node_pair_operands>(s);
        o->first = copy_node(o->first);
        o->second = copy_node(o->second);
        c->operands = o;
        break;
    }
    case op_shared_instance: {
        auto* o = copy_operands<instance_block_operands>(s);
        if (o->block) {
            // Copied even when unmarked, so that the maps below are replaced in a block of this
            // statement alone and the source's block keeps its own.
            o->block = fresh_node(o->block);
            if (o->block->kind == kind_block && o->block->payload) {
                auto* b = o->block->as<block_payload>();
                b->generic_map = copy_names(b->generic_map);
                b->port_map = copy_names(b->port_map);
            }
        }
        c->operands = o;
        break;
    }
    default: fatal("C0034 : Internal error in copy_body");
    }
}

// ------------------------------------------------ types and initial values

void copy_subtypes_id(decl_node* node);

// Ranges whose bounds are expressions are rewritten by the passes; ranges
// of integer bounds are only read, so copies share them.
bool has_bound_exprs(const range_record* range) {
    // One expression bound anywhere in the chain is enough: with 0 to 7 followed by 0 to n - 1 the
    // answer is true, and own_range then copies both ranges, not just the second.
    for (; range; range = range->next_range)
        if (range->kind == range_expr || range->kind == range_real_expr) return true;
    return false;
}

// A subtype's constraint with its bound expressions of its own, folded.
range_record* own_range(range_record* range) {
    if (!has_bound_exprs(range)) return range;
    range_record* r = copy_range(range);
    // Folding follows the copying, so it works on expressions that already name the copied
    // declarations and leaves the source's bounds as they were.
    for (range_record* x = r; x; x = x->next_range) {
        x->left_expr = fold_expr(x->left_expr);
        x->right_expr = fold_expr(x->right_expr);
        x->direction_expr = fold_expr(x->direction_expr);
    }
    return r;
}

// An index subtype of a copied array type, with its own range.
decl_node* own_index_subtype(decl_node* index) {
    if (!index || index->kind != kind_subtype || !index->payload) return copy_node(index);
    if (marked(index)) return copy_node(index);  // its own declaration of the region
    if (index->copy) return index->copy;
    auto* s = index->as<subtype_payload>();
    // An index whose bounds are not expressions is shared. One with expression bounds gets a node
    // for this array type alone; it is not remembered in index->copy, so another array type with
    // the same index makes one of its own.
    if (!s->constraint || s->constraint->kind != range_expr) return index;
    decl_node* copy = fresh_node(index);
    copy->as<subtype_payload>()->constraint = own_range(s->constraint);
    return copy;
}

void copy_array_type(decl_node* node) {
    decl_node* copy = copy_node(node);
    // An unmarked type comes back as the node itself, and going on would write into the source
    // type.
    if (copy == node || !copy->payload) return;
    auto* a = copy->as<array_type_payload>();
    a->indexes = copy_cell_chain(a->indexes, [](item_cell* c) { c->node = own_index_subtype(c->node); });
    a->element_type = copy_node(a->element_type);
    a->base_array = copy_node(a->base_array);
}

void copy_subtype(decl_node* node) {
    decl_node* copy = copy_node(node);
    if (copy == node || !copy->payload) return;
    auto* s = copy->as<subtype_payload>();
    s->base = copy_node(s->base);
    if (s->constraint) s->constraint = own_range(s->constraint);
}

// The copy's default or value expression of its own, its type the copy's.
void copy_object(decl_node* node) {
    // It does not matter which declaration is visited first. For a constant b with the value a +
    // 1, both marked, copying the expression makes the duplicate of a if there is none yet, and
    // the visit to a then fills that same duplicate.
    decl_node* copy = copy_node(node);
    if (copy == node || !copy->payload) return;
    switch (copy->kind) {
    case kind_variable:
    case kind_allocated_object:
    case kind_record_element: {
        auto* o = copy->as<object_payload>();
        o->object_type = copy_node(o->object_type);
        o->initial = copy_expr(o->initial);
        break;
    }
    case kind_constant:
    case kind_generic_constant: {
        auto* v = copy->as<value_record>();
        v->type = copy_node(v->type);
        v->expr = copy_expr(v->expr);
        break;
    }
    case kind_signal: {
        auto* o = copy->as<signal_payload>();
        o->signal_type = copy_node(o->signal_type);
        o->default_value = copy_expr(o->default_value);
        break;
    }
    case kind_file_object: {
        auto* o = copy->as<file_object_payload>();
        o->file_type = copy_node(o->file_type);
        o->file_name_expr = copy_expr(o->file_name_expr);
        break;
    }
    default: fatal("C0034 : Internal error in copy_subtypes_id");
    }
}

// Visits source nodes but writes only into their duplicates. Subprograms and owners are entered
// without a test of their own mark, and through the source's region list, which serves as well as
// a copied one because the marks sit in the declared nodes and not in the cells.
void copy_subtypes_id(decl_node* node) {
    if (!node || !node->payload) return;
    switch (node->kind) {
    case kind_constrained_array:
        if (marked(node)) copy_array_type(node);
        break;
    case kind_subtype:
        if (marked(node)) copy_subtype(node);
        break;
    case kind_variable:
    case kind_constant:
    case kind_generic_constant:
    case kind_signal:
    case kind_file_object:
        if (marked(node)) copy_object(node);
        break;
    case kind_alias:
        if (marked(node)) {
            decl_node* copy = copy_node(node);
            auto* a = copy->as<alias_payload>();
            a->aliased_name = copy_name(a->aliased_name);
            // Fills the duplicate of a marked subtype before the alias is pointed at it; an
            // unmarked subtype is left shared by both calls.
            copy_subtypes_id(a->alias_subtype);
            a->alias_subtype = copy_node(a->alias_subtype);
        }
        break;
    case kind_subprogram: copy_subtypes_list(node->as<subprogram_payload>()->region); break;
    default:
        if (is_owner(node->kind)) copy_subtypes_list(owned_region_slot(node));
        break;
    }
}

}  // namespace

void clear_copy_marks(decl_node* node) { clear_marks(node); }

// Null stands for a missing node, a missing payload, a kind that owns no region and an owner
// without a list, so callers need a single test.
decl_list* owned_region(decl_node* node) {
    if (!node || !node->payload || !is_owner(node->kind)) return nullptr;
    return owned_region_slot(node);
}

// ---------------------------------------------------------------- nodes

decl_node* fresh_node(decl_node* node) {
    // Makes a new node whether or not the source is marked, and does not record it in the source.
    // Two calls give two nodes; copy_node is the one to use where references must meet in one
    // duplicate.
    if (!node) return nullptr;
    decl_node* copy = new_node();
    *copy = *node;
    if (node->payload) copy_payload(copy);
    // The duplicate starts unmarked, so copy_node hands it back unchanged when it is met again in
    // a list or record that already holds copies.
    copy->flags &= ~flag_replaced;
    copy->copy = nullptr;
    return copy;
}

// The generic, port or declaration (no subprogram: those overload) of the
// entity being copied that an outside reference of its architecture names;
// none for any other reference.
decl_node* entity_interface(const decl_node* reference) {
    decl_node* entity = elab().state.copied_entity;
    if (!entity || !entity->payload || reference->origin != entity->origin ||
        reference->unit != entity->name)
        return nullptr;
    auto* e = entity->as<entity_payload>();
    auto named = [reference](const decl_node* n) {
        return n && n->kind != kind_placeholder && n->name == reference->name;
    };
    // The first match counts, with generics ahead of ports and both ahead of the entity's
    // declarations. Entries that are still placeholders are passed over by the test above.
    for (item_cell* list : {e->generics, e->ports})
        for (item_cell* i = list; i; i = i->next)
            if (named(i->node)) return i->node;
    for (decl_cell* c = e->region ? e->region->first : nullptr; c; c = c->next)
        if (named(c->node) && c->node->kind != kind_subprogram) return c->node;
    return nullptr;
}

// Maps a reference to what the copy should name. A placeholder is first resolved to the interface
// of the entity being copied, and only then is the mark tested, so it can end at the duplicate of
// a marked port, at an unmarked port itself, or, with no match, at the placeholder. An unmarked
// node is returned as it is, and a null node gives null.
decl_node* copy_node(decl_node* node) {
    if (node && node->kind == kind_placeholder)
        if (decl_node* declared = entity_interface(node)) node = declared;
    if (!marked(node)) return node;
    if (!node->copy) node->copy = fresh_node(node);
    return node->copy;
}

// Compound names are built anew even when unmarked, because a part deep inside may be marked. For
// r.f(i) with only i marked, the indexed and the selected name become new nodes, r stays shared,
// and the index expression names the duplicate of i. An alias also gets a node for each use
// instead of the remembered duplicate. Other kinds, and nodes without a payload, are left to
// copy_node.
decl_node* copy_name(decl_node* node) {
    if (!node || !node->payload) return copy_node(node);
    switch (node->kind) {
    case kind_alias: {
        decl_node* c = fresh_node(node);
        auto* p = c->as<alias_payload>();
        p->aliased_name = copy_name(p->aliased_name);
        p->alias_subtype = copy_node(p->alias_subtype);
        return c;
    }
    case kind_selected_name: {
        decl_node* c = fresh_node(node);
        auto* p = c->as<selected_name_payload>();
        p->prefix = copy_name(p->prefix);
        return c;
    }
    case kind_indexed_name: {
        decl_node* c = fresh_node(node);
        auto* p = c->as<indexed_name_payload>();
        p->prefix = copy_name(p->prefix);
        p->indexes = copy_index_list(p->indexes);
        return c;
    }
    case kind_slice_name: {
        decl_node* c = fresh_node(node);
        auto* p = c->as<slice_name_payload>();
        p->prefix = copy_name(p->prefix);
        p->range = copy_range(p->range);
        p->slice_type = copy_node(p->slice_type);
        return c;
    }
    case kind_attribute_name: {
        decl_node* c = fresh_node(node);
        auto* p = c->as<attribute_name_payload>();
        p->prefix = copy_name(p->prefix);
        p->attribute = copy_name(p->attribute);
        p->parameter = copy_expr(p->parameter);
        return c;
    }
    case kind_association: {
        decl_node* c = fresh_node(node);
        auto* p = c->as<association_payload>();
        p->actual_name = copy_name(p->actual_name);
        p->conversion = copy_name(p->conversion);
        p->actual_expr = copy_expr(p->actual_expr);
        p->actual_type = copy_node(p->actual_type);
        return c;
    }
    case kind_aggregate: {
        decl_node* c = fresh_node(node);
        auto* p = c->as<aggregate_payload>();
        p->type = copy_name(p->type);
        p->elements = copy_cell_chain(p->elements, [](element_cell* e) {
            e->choices = copy_choice_list(e->choices);
            e->expr = copy_expr(e->expr);
            e->type = copy_node(e->type);
        });
        return c;
    }
    case kind_call: {
        decl_node* c = fresh_node(node);
        auto* p = c->as<call_payload>();
        p->subprogram = copy_name(p->subprogram);
        p->associations = copy_names(p->associations);
        return c;
    }
    case kind_allocated_object: {
        decl_node* c = fresh_node(node);
        auto* p = c->as<object_payload>();
        p->initial = copy_expr(p->initial);
        p->object_type = copy_name(p->object_type);
        return c;
    }
    default: return copy_node(node);
    }
}

expr_node* copy_expr(expr_node* expr) {
    if (!expr) return nullptr;
    // Only the operator, sign, subtrees and operand are carried over; any other field keeps what
    // new_expr gives it.
    expr_node* c = new_expr();
    c->op = expr->op;
    c->sign = expr->sign;
    c->left = copy_expr(expr->left);
    c->right = copy_expr(expr->right);
    c->operand = copy_name(expr->operand);
    return c;
}

range_record* copy_range(range_record* range) {
    if (!range) return nullptr;
    auto* c = alloc_record<range_record>();
    *c = *range;
    // Plain fields have come over with the record. The bound expressions are rebuilt so that
    // rewriting them later cannot reach the source, and the ranges behind this one follow through
    // next_range.
    c->left_expr = copy_expr(range->left_expr);
    c->right_expr = copy_expr(range->right_expr);
    c->direction_expr = copy_expr(range->direction_expr);
    c->range_type = copy_node(range->range_type);
    c->next_range = copy_range(range->next_range);
    return c;
}

item_cell* copy_name_list(item_cell* first) {
    return copy_cell_chain(first, [](item_cell* c) { c->node = copy_node(c->node); });
}

item_cell* copy_names(item_cell* first) {
    return copy_cell_chain(first, [](item_cell* c) { c->node = copy_name(c->node); });
}

choice_record* copy_choice_list(choice_record* first) {
    return copy_cell_chain(first, [](choice_record* c) {
        if (c->name) c->name = copy_name(c->name);
        if (c->range) c->range = copy_range(c->range);
        if (c->expr) c->expr = copy_expr(c->expr);
    });
}

decl_node* copy_instance_node(decl_node* instance) {
    decl_node* copy = copy_node(instance);
    if (!copy || !copy->payload || copy->kind != kind_instance) return copy;
    // An unmarked instance is copied here all the same, since its maps are about to be replaced.
    // That node is not remembered in the source, so a second call gives another one, while a
    // marked instance keeps its single duplicate.
    if (copy == instance) copy = fresh_node(instance);
    auto* p = copy->as<instance_payload>();
    p->generic_map = copy_names(p->generic_map);
    p->port_map = copy_names(p->port_map);
    return copy;
}

// ---------------------------------------------------------------- regions

decl_list* copy_decl_list(decl_list* list, bool with_subprograms) {
    // A missing list gives an empty one, so callers can use the result without a test for null.
    if (!list) return alloc_record<decl_list>();
    // The new cells still name the source nodes. They have to stay so until relink_region, because
    // mark_region finds the nodes to mark through them.
    decl_list* copy = copy_cells(list);
    for (decl_cell* c = copy->first; c; c = c->next) {
        decl_node* n = c->node;
        if (!n || !n->payload) continue;
        if (is_owner(n->kind)) {
            // Owners are marked and copied here, ahead of mark_region, because the duplicate needs
            // a region list of its own: the inner list is read from the source and stored in the
            // duplicate. Without this, relinking the inner region would change the source's cells.
            n->flags |= flag_replaced;
            decl_node* owner = copy_node(n);
            owned_region_slot(owner) = copy_decl_list(owned_region_slot(n), with_subprograms);
        } else if (n->kind == kind_subprogram && with_subprograms) {
            n->flags |= flag_replaced;
            auto* p = copy_node(n)->as<subprogram_payload>();
            // The duplicate gets its own parameter cells for the same reason, and relink_region
            // later exchanges the nodes in them.
            p->parameters = copy_param_list(p->parameters);
            p->region = copy_decl_list(n->as<subprogram_payload>()->region, with_subprograms);
        }
    }
    return copy;
}

void mark_region(decl_list* list, bool with_subprograms) {
    for (decl_cell* c = list ? list->first : nullptr; c; c = c->next) {
        decl_node* n = c->node;
        if (!n) continue;
        if (n->kind == kind_subprogram) {
            // Subprograms that are not wanted stay unmarked, and so do their parameters and
            // regions, so calls in the copied body go on naming the source subprogram.
            if (!with_subprograms || !n->payload) continue;
            // The parameter cells of a copied subprogram still name the source's parameters at
            // this point, so either list leads to the nodes that need the mark.
            decl_node* parameters_of = n->copy ? n->copy : n;
            for (item_cell* p = parameters_of->as<subprogram_payload>()->parameters; p; p = p->next)
                if (p->node) p->node->flags |= flag_replaced;
            n->flags |= flag_replaced;
            mark_region(n->as<subprogram_payload>()->region, with_subprograms);
            continue;
        }
        n->flags |= flag_replaced;
        if (decl_list* inner = owned_region(n)) mark_region(inner, with_subprograms);
    }
}

void mark_locals(decl_list* list) {
    // Marks just the declarations of which a copy needs its own. Types, subtypes, aliases, files,
    // subprograms and anonymous constants stay unmarked and shared. For a list of type t, signal s
    // and variable v, only s and v are marked, and copy_marked_list then gives a list of two.
    for (decl_cell* c = list ? list->first : nullptr; c; c = c->next) {
        decl_node* n = c->node;
        if (!n) continue;
        bool named_constant = (n->kind == kind_constant || n->kind == kind_generic_constant) &&
                              n->name != id_anonymous;
        if (kind_in(n->kind, {kind_variable, kind_signal, kind_instance}) || named_constant ||
            is_owner(n->kind))
            n->flags |= flag_replaced;
        if (decl_list* inner = owned_region(n)) mark_locals(inner);
    }
}

void copy_subtypes_list(decl_list* list) {
    for (decl_cell* c = list ? list->first : nullptr; c; c = c->next) copy_subtypes_id(c->node);
}

stmt_record* copy_body(stmt_record* head) {
    // A statement list starts with a header record, which is copied plainly, while the statements
    // begin at its next field; three statements thus make four records. A null list gives a lone
    // header, so the result can be followed through next without a test.
    auto* copy = alloc_record<stmt_record>();
    if (!head) return copy;
    *copy = *head;
    copy->next = nullptr;
    stmt_record* last = copy;
    for (stmt_record* s = head->next; s; s = s->next) {
        auto* c = alloc_record<stmt_record>();
        // Only the opcode and the source position are taken over here. The operands come from the
        // call below, which may still change the opcode of a dropped assignment.
        c->opcode = s->opcode;
        c->file = s->file;
        c->line = s->line;
        copy_statement_operands(s, c);
        last = last->next = c;
    }
    return copy;
}

void relink_region(decl_list* list) {
    // Exchanges the source nodes in a copied list for their duplicates and takes the marks off. It
    // has to run after the types and statements are copied: once a mark is gone, copy_node returns
    // the source, and a reference copied later would lead out of the copy.
    for (decl_cell* c = list ? list->first : nullptr; c; c = c->next) {
        decl_node* source = c->node;
        if (!source) continue;
        bool was_marked = marked(source);
        // A node flagged as left shared keeps its place in the list even if it is marked; it loses
        // both flags below like the others.
        if (!(source->flags & flag_left_shared)) c->node = copy_node(source);
        decl_node* copy = c->node;
        if (copy != source && copy->payload) {
            if (copy->kind == kind_subprogram && was_marked) {
                // Parameters first: the region's relink clears their marks.
                auto* p = copy->as<subprogram_payload>();
                for (item_cell* q = p->parameters; q; q = q->next)
                    if (q->node && !(q->node->flags & flag_left_shared)) {
                        decl_node* parameter = q->node;
                        q->node = copy_node(parameter);
                    }
                // The duplicate's region is a list of its own made by copy_decl_list, with cells
                // that still name source nodes, so the same exchange is repeated one level down.
                relink_region(p->region);
                // Cleared through the source's list, because the duplicate's cells now name the
                // new parameters. A parameter that does not stand in the region would otherwise
                // keep its mark and be replaced in a later, unrelated copying.
                for (item_cell* q = source->as<subprogram_payload>()->parameters; q; q = q->next)
                    if (q->node) clear_marks(q->node);
            } else if (decl_list* inner = owned_region(copy)) {
                relink_region(inner);
            }
        }
        // Done last, after the duplicate has been fetched and its inner lists have been relinked,
        // since this also forgets which node the duplicate was.
        clear_marks(source);
    }
}

// Builds a list of duplicates only, leaving out nodes that are unmarked or left shared, where
// relink_region would keep them in the list. It too clears the marks as it goes, so statements
// naming these nodes must be copied before it runs.
decl_list* copy_marked_list(decl_list* list) {
    auto* out = alloc_record<decl_list>();
    decl_cell** tail = &out->first;
    for (decl_cell* c = list ? list->first : nullptr; c; c = c->next) {
        decl_node* source = c->node;
        if (!marked(source) || (source->flags & flag_left_shared)) {
            if (source) clear_marks(source);
            continue;
        }
        decl_node* copy = copy_node(source);
        // At this point the duplicate's region still names source nodes. The filtered list takes
        // its place in the duplicate, and the source's own list keeps its cells.
        if (decl_list* inner = owned_region(copy)) owned_region_slot(copy) = copy_marked_list(inner);
        clear_marks(source);
        auto* cell = alloc_record<decl_cell>();
        cell->node = copy;
        *tail = cell;
        tail = &cell->next;
    }
    return out;
}

RegionCopy copy_region_and_body(decl_list* region, stmt_record* body) {
    RegionCopy result;
    // The order of these steps carries the result. Take a region with constant a, variable b with
    // the initial value a, and the statement b := a + 1. First comes a new list naming a and b,
    // then both are marked. The initial value of b's duplicate and the copied statement are then
    // made to name the duplicates. Last, the list is changed to hold the two duplicates, and a and
    // b are left unmarked.
    result.region = copy_decl_list(region, true);
    mark_region(result.region, true);
    copy_subtypes_list(result.region);
    result.body = copy_body(body);
    relink_region(result.region);
    return result;
}

}  // namespace tarn::elab
