// Signals read by expressions and statements.
#include "core/signals_read.h"

#include "core/context.h"
#include "core/files.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

// Looks at the node itself and follows nothing, so an alias of a signal gives false; signal_of
// resolves the name first. Null gives false.
bool is_signal(const decl_node* node) { return node && node->kind == kind_signal; }

// Takes the address of the head, so an empty list needs no special case. Cells end up in reverse
// order of discovery: adding a and then b leaves b, a. Duplicates are not looked for.
void push_front(item_cell** list, decl_node* node) {
    item_cell* cell = alloc_record<item_cell>();
    cell->node = node;
    cell->next = *list;
    *list = cell;
}

// The signal a name denotes, or none.
decl_node* signal_of(decl_node* name) {
    // A null or unresolvable name comes back as the host's placeholder, which then has to pass the
    // same kind test.
    decl_node* object = name_object(name);
    return is_signal(object) ? object : nullptr;
}

// Adds the whole object: for s(3) the cell holds s, not the element. Names of variables, constants
// and the like add nothing.
void add_if_signal(item_cell** list, decl_node* name) {
    if (decl_node* signal = signal_of(name)) push_front(list, signal);
}

bool is_implicit_signal_name(const decl_node* node) {
    if (!node || node->kind != kind_attribute_name) return false;
    const decl_node* attribute = node->as<attribute_name_payload>()->attribute;
    return attribute && is_implicit_signal_attribute(attribute->name);
}

}  // namespace

// A range test, which relies on the four ids being consecutive: delayed, stable, quiet and
// transaction are entered as 293 to 296, and event, 297, falls outside.
bool is_implicit_signal_attribute(int attribute) {
    return attribute >= id_delayed && attribute <= id_transaction;
}

// For an alias of r.f(2) the walk goes from the alias to the indexed name, to the selected name,
// and to r, which is returned.
decl_node* name_object(decl_node* n) {
    // Each step moves to a prefix or a resolved declaration; the chain is
    // as long as the name, so the walk is a loop. After errors a resolved
    // declaration may lead back into the chain: a node met again (checked
    // against one kept at every power of two of steps) ends the walk.
    decl_node* kept = nullptr;
    // In a loop of three nodes a, b, c, the kept node is a at step 1, b at step 2 and a again at
    // step 4; the next arrival at a ends the walk. The distance between kept nodes doubles, so it
    // outgrows a loop of whatever length.
    std::size_t steps = 0, next_keep = 1;
    while (n) {
        if (n == kept) break;
        if (++steps == next_keep) {
            kept = n;
            next_keep *= 2;
        }
        if (n->kind < kind_variable || n->kind > kind_generic_constant) return n;
        switch (n->kind) {
        case kind_alias: n = n->as<alias_payload>()->aliased_name; continue;
        case kind_selected_name: {
            auto* p = n->as<selected_name_payload>();
            // A prefix that owns a region makes this an expanded name, so the suffix is looked up
            // in that region. Otherwise it selects part of an object, and the object is the
            // prefix. A failed lookup that gives null ends the loop.
            if (p->prefix && is_region_owner_kind(p->prefix->kind)) {
                CoreHost* host = core().host;
                n = host->find_decl(host->ident_scope(p->prefix), p->suffix);
            } else {
                n = p->prefix;
            }
            continue;
        }
        case kind_indexed_name: n = n->as<indexed_name_payload>()->prefix; continue;
        case kind_slice_name: n = n->as<slice_name_payload>()->prefix; continue;
        case kind_attribute_name: {
            auto* p = n->as<attribute_name_payload>();
            // An ordinary attribute, or one not resolved, belongs to its prefix. A conversion
            // stands for its argument instead.
            if (!p->attribute || p->attribute->name != id_conversion_attribute) {
                n = p->prefix;
                continue;
            }
            // Only a parameter without an operator denotes an object. A conversion of something
            // like a + b is returned as the attribute name itself.
            if (p->parameter && p->parameter->op == 0) {
                n = p->parameter->operand;
                continue;
            }
            return n;
        }
        default: return n;
        }
    }
    // Reached when a link in the chain is null or the chain loops.
    return core().host->error_interface();
}

void expr_signals(item_cell** list, expr_node* e) {
    // Right subtrees by recursion, left spines by iteration: operator chains
    // such as a + b + c grow to the left.
    while (e) {
        // A nonzero op marks an operator node; op 0 marks a leaf, whose operand names the thing
        // read.
        if (e->op != 0) {
            // The left subtree first, then the right one.
            if (e->left && e->right) {
                // This operand is handled by a call and the loop goes on with the other, so the
                // call depth follows the nesting on the left. For a + b the list ends up as b, a.
                expr_signals(list, e->left);
                e = e->right;
            } else {
                // One operand: go on with whichever is set. With neither, e becomes null and the
                // loop ends.
                e = e->left ? e->left : e->right;
            }
            continue;
        }
        decl_node* o = e->operand;
        if (!o) return;
        switch (o->kind) {
        case kind_indexed_name:
            // The indexes are read too: s(i) with both signals adds i and then s.
            for (expr_cell* c = o->as<indexed_name_payload>()->indexes; c; c = c->next)
                expr_signals(list, c->expr);
            add_if_signal(list, o);
            break;
        case kind_slice_name: {
            range_record* r = o->as<slice_name_payload>()->range;
            // Only this kind of range has bound expressions to walk.
            if (r && r->kind == range_expr) {
                expr_signals(list, r->left_expr);
                expr_signals(list, r->right_expr);
            }
            add_if_signal(list, o);
            break;
        }
        case kind_attribute_name: {
            auto* p = o->as<attribute_name_payload>();
            // A null parameter is fine, since the loop in expr_signals then does nothing. Below,
            // s'delayed is added as itself without s, whereas s'event adds s.
            expr_signals(list, p->parameter);
            if (is_implicit_signal_name(o))
                push_front(list, o);
            else
                add_if_signal(list, p->prefix);
            break;
        }
        case kind_aggregate: aggregate_signals(list, o); break;
        case kind_call: wait_actual(list, o->as<call_payload>()->associations); break;
        default: add_if_signal(list, o); break;
        }
        return;
    }
}

void aggregate_signals(item_cell** list, decl_node* aggregate) {
    // Only the element values are walked here.
    for (element_cell* c = aggregate->as<aggregate_payload>()->elements; c; c = c->next)
        expr_signals(list, c->expr);
}

// The actual kind decides where to look: 0 has a name, 1 a name or else an expression, 2 an
// expression, and 3 adds nothing. A cell that is not an association, or an unknown kind, is fatal.
void wait_actual(item_cell** list, item_cell* associations) {
    for (item_cell* cell = associations; cell; cell = cell->next) {
        decl_node* a = cell->node;
        if (!a || a->kind != kind_association) fatal("C0034 Internal error: wait_actual");
        auto* p = a->as<association_payload>();
        switch (p->actual_kind) {
        case 0:
            // The node is tested as it stands, without name_object.
            if (is_signal(p->actual_name)) push_front(list, p->actual_name);
            break;
        case 1:
            if (!p->actual_name)
                expr_signals(list, p->actual_expr);
            else if (is_signal(p->actual_name))
                push_front(list, p->actual_name);
            break;
        case 2: expr_signals(list, p->actual_expr); break;
        case 3: break;
        default: fatal("C0034 : Internal error: wait_actual.1");
        }
    }
}

void add_signal(decl_node* name, item_cell** list) {
    decl_node* x = name;
    // A signal or an implicit-signal attribute stays as it is, so s'delayed and s are separate
    // entries. Anything else is resolved first; the result is added without a kind test, so the
    // name must denote a signal.
    if (!x || (x->kind != kind_signal && !is_implicit_signal_name(x))) x = name_object(name);
    // Compares node addresses, so two separate nodes for s'delayed count as different.
    for (const item_cell* c = *list; c; c = c->next)
        if (c->node == x) return;
    push_front(list, x);
}

}  // namespace tarn
