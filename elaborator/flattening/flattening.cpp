#include "elaborator/flattening/flattening.h"

#include <string>
#include <vector>

#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"
#include "elaborator/copying/copy.h"
#include "elaborator/elab_context.h"
#include "elaborator/hierarchy/instance_copies.h"
#include "elaborator/hierarchy/instances.h"
#include "elaborator/hierarchy/mapping.h"
#include "elaborator/names/scopes.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

struct Mapping {
    decl_node* formal;
    decl_node* association;  // none when the map has none for it
};

association_payload* association_of(decl_node* a) {
    return a && a->kind == kind_association && a->payload ? a->as<association_payload>() : nullptr;
}

// Each formal with its association: by the formal's name when the map
// names it, else by position.
std::vector<Mapping> pair_up(item_cell* formals, item_cell* map) {
    std::vector<Mapping> out;
    item_cell* positional = map;
    for (item_cell* f = formals; f; f = f->next) {
        if (!f->node) continue;
        decl_node* found = nullptr;
        for (item_cell* m = map; m && !found; m = m->next) {
            association_payload* p = association_of(m->node);
            if (p && p->formal && p->formal->name == f->node->name) found = m->node;
        }
        if (!found && positional) {
            association_payload* p = association_of(positional->node);
            if (!p || !p->formal || p->formal->name == f->node->name) found = positional->node;
        }
        if (positional) positional = positional->next;
        out.push_back({f->node, found});
    }
    return out;
}

bool open_association(const association_payload* p) {
    return !p || p->actual_kind == 3 || (p->actual_kind == 0 && p->actual_name == elab().state.open_node);
}

// Conversion functions in a port map need assignments of their own: such
// blocks keep their interface. A block keeping a level-0 instance waits for
// the last pass, which gives the instance a copy of its architecture.
bool flattenable(decl_node* block, const std::vector<Mapping>& ports) {
    if ((block->flags & block_level0) && elab().state.pass != 9) return false;
    for (const Mapping& m : ports) {
        association_payload* p = association_of(m.association);
        if (!p) continue;
        if (p->actual_kind == 1 || p->conversion ||
            (m.association->flags & (association_flag::formal_conversion |
                                     association_flag::actual_conversion)))
            return false;
    }
    return true;
}

void declare_once(decl_list* region, decl_node* node) {
    for (decl_cell* c = region->first; c; c = c->next)
        if (c->node == node) return;
    add_decl(region, node);
}

void replace_by(decl_node* node, decl_node* replacement) {
    node->flags |= flag_replaced | flag_left_shared;
    copy_word(node) = replacement;
}

bool given(decl_node* generic) {
    return generic->kind == kind_constant && !(generic->flags & object_flag::interface_object);
}

// Generics whose actual is neither static nor a name; inside a generate
// that is not unrolled yet, the actual may read its parameter.
std::vector<decl_node*> undetermined(const std::vector<Mapping>& generics) {
    std::vector<decl_node*> out;
    for (const Mapping& m : generics) {
        association_payload* p = association_of(m.association);
        if (given(m.formal) || open_association(p) || (p->actual_kind == 0 && p->actual_name))
            continue;
        if (!static_actual_value(m.association)) out.push_back(m.formal);
    }
    return out;
}

// Each block gets constants of its own: a generic may be shared by the
// copies of a generate body.
void map_generics(const std::vector<Mapping>& generics, decl_list* region) {
    for (const Mapping& m : generics) {
        decl_node* g = m.formal;
        association_payload* p = association_of(m.association);
        if (given(g)) {
            declare_once(region, g);
        } else if (open_association(p)) {
            // The generic keeps its default.
            if (g->kind == kind_generic_constant) g->kind = kind_constant;
            g->flags &= ~(object_flag::mode_mask | object_flag::interface_object);
            declare_once(region, g);
        } else if (value_record* value = static_actual_value(m.association)) {
            decl_node* constant = new_named_node(g->name, kind_constant);
            constant->origin = g->origin;
            constant->unit = g->unit;
            if (g->payload && (g->kind == kind_generic_constant || g->kind == kind_constant))
                value->type = g->as<value_record>()->type;
            constant->payload = value;
            add_decl(region, constant);
            replace_by(g, constant);
        } else {
            replace_by(g, p->actual_name);
        }
    }
}

decl_node* type_of_port(decl_node* port) {
    return port->kind == kind_signal && port->payload ? port->as<signal_payload>()->signal_type
                                                       : nullptr;
}

decl_node* base_of(decl_node* type) {
    for (int guard = 0; type && type->kind == kind_subtype && type->payload && guard < 1000; ++guard)
        type = type->as<subtype_payload>()->base;
    return type;
}

// A signal of the block standing for a port associated with an expression.
decl_node* expression_signal(decl_node* port, association_payload* p) {
    decl_node* s = fresh_node(port);
    s->kind = kind_signal;
    s->flags &= ~(object_flag::mode_mask | object_flag::interface_object | flag_replaced |
                  flag_left_shared);
    auto* payload = s->as<signal_payload>();
    decl_node* type = p->actual_type;
    if (!type || base_of(type)->kind == kind_unconstrained_array) type = type_of_port(port);
    if (type) payload->signal_type = type;
    payload->default_value = p->actual_expr;
    return s;
}

void map_ports(const std::vector<Mapping>& ports, decl_list* region) {
    for (const Mapping& m : ports) {
        decl_node* port = m.formal;
        association_payload* p = association_of(m.association);
        if (open_association(p)) {
            if ((port->flags & object_flag::mode_mask) == mode_out) {
                replace_by(port, elab().state.open_node);
            } else {
                // A port left open is a signal of the block with its default.
                port->flags &= ~(object_flag::mode_mask | object_flag::interface_object);
                declare_once(region, port);
            }
            continue;
        }
        decl_node* replacement = p->actual_kind == 0 ? p->actual_name : expression_signal(port, p);
        if (p->actual_kind != 0) add_decl(region, replacement);
        // An array port keeps its own index range through an alias.
        decl_node* type = type_of_port(port);
        if (type && base_of(type)->kind == kind_constrained_array) {
            decl_node* alias = new_named_node(port->name, kind_alias);
            alias->as<alias_payload>()->alias_subtype = type;
            alias->as<alias_payload>()->aliased_name = replacement;
            add_decl(region, alias);
            replacement = alias;
        }
        replace_by(port, replacement);
    }
}

// Constants of the block computed from its generics take their values from
// the generics' constants now in their expressions.
void refold_constants(decl_list* region) {
    for (decl_cell* c = region->first; c; c = c->next) {
        decl_node* k = c->node;
        if (!k || k->kind != kind_constant || k->name == id_anonymous || !k->payload) continue;
        auto* v = k->as<value_record>();
        if (!v->expr || v->kind > value_real) continue;
        expr_node* folded = fold_expr(copy_expr(v->expr));
        if (!locally_static(folded) || !readable_constant(folded)) continue;
        value_record* value = static_constant(folded);
        if (!value || value->kind > value_real) continue;
        value->type = v->type;
        value->expr = v->expr;
        k->payload = value;
    }
}

void clear_marks(const std::vector<Mapping>& mappings) {
    for (const Mapping& m : mappings) {
        m.formal->flags &= ~(flag_replaced | flag_left_shared);
        copy_word(m.formal) = nullptr;
    }
}

}  // namespace

void flatten_block(stmt_record* stmt) {
    auto* o = stmt->as<block_operands>();
    decl_node* block = o->block;
    auto* b = block->as<block_payload>();
    std::vector<Mapping> generics = pair_up(b->generics, b->generic_map);
    std::vector<Mapping> ports = pair_up(b->ports, b->port_map);
    if (!flattenable(block, ports)) return;
    std::vector<decl_node*> open_generics = undetermined(generics);
    if (!open_generics.empty()) {
        // Pass 3 tries again once the generates around it are unrolled.
        if (elab().state.pass != 3) return;
        for (decl_node* g : open_generics)
            print_error(format_message("C0232 : Unable to statically determine value of generic %s of %s",
                                       get_name(g->name), get_name(block->name)));
        return;
    }
    if (!b->region) b->region = new_decl_list();
    // The copy's ports beyond the entity's: the block's objects, then the
    // generics the instance gives values.
    item_cell* copy_actuals = nullptr;
    if (block->flags & block_level0) {
        copy_instance_stmt(stmt);
        copy_actuals = region_port_assocs(b->region);
        item_cell** tail = &copy_actuals;
        while (*tail) tail = &(*tail)->next;
        *tail = copy_generic_actuals(kept_copy(stmt), b->generic_map);
    }
    map_generics(generics, b->region);
    map_ports(ports, b->region);
    drop_replaced(b->region);
    {
        PassGuard substitute(10);
        push_scope(b->region, block);
        scan_region(b->region);
        scan(o->body);
        pop_scope();
    }
    clear_marks(generics);
    clear_marks(ports);
    if (block->flags & block_level0) append_port_assocs(stmt, copy_actuals);
    refold_constants(b->region);
    // In pass 3 the walk goes on with the body; the declarations were
    // folded before their generics became constants.
    if (elab().state.pass == 3) scan_region(b->region);
    b->generics = nullptr;
    b->ports = nullptr;
    b->generic_map = nullptr;
    b->port_map = nullptr;
}

}  // namespace tarn::elab
