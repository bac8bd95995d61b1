/*
 * Gives instances block copies of their architectures in which signals, variables and valued
 * generics have become ports, so that several instances can share one block. copy_instance_stmt
 * and copy_bound_architecture pass a statement to get_instance_copy, which searches the
 * architecture's list in elab().state and calls copy_instance when nothing fits. The set
 * copies_with_generic_values records which copies hold generics as constants; copy_generic_actuals
 * consults it so that an instance's associations line up with the ports copy_ports made. A copy
 * must be chosen before open associations leave the map, because the choice depends on them.
 */
#include "elaborator/hierarchy/instance_copies.h"

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/node_flags.h"
#include "elaborator/copying/copy.h"
#include "elaborator/elab_context.h"
#include "elaborator/hierarchy/instances.h"
#include "elaborator/hierarchy/mapping.h"
#include "elaborator/loading/units.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/vital/vital.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

bool is_open(decl_node* association) {
    return association && association->kind == kind_association && association->payload &&
           association->as<association_payload>()->actual_kind == 3;
}

// Same length and, position by position, both open or both not.
bool same_pattern(item_cell* a, item_cell* b) {
    // Openness alone counts here, not the actuals: (open, 8) and (open, 16) match, while (4, open)
    // matches neither.
    for (; a && b; a = a->next, b = b->next)
        if (is_open(a->node) != is_open(b->node)) return false;
    return !a && !b;
}

// A leaf has op 0 and is compared by node identity; an operator is searched on both sides. Depth
// grows only when a constant's initial value is followed, so the limit does not cut large
// expressions short but ends a circular or very long chain of constants with false.
bool reads_generic(const expr_node* e, const item_cell* generics, int depth = 0) {
    if (!e || depth > 16) return false;
    if (e->op != 0)
        return reads_generic(e->left, generics, depth) || reads_generic(e->right, generics, depth);
    const decl_node* operand = e->operand;
    if (!operand) return false;
    for (const item_cell* g = generics; g; g = g->next)
        if (g->node == operand) return true;
    // A constant computed from generics, not folded by the analyzer.
    if (operand->kind == kind_variable && operand->payload &&
        (operand->flags & flag_interface_constant))
        return reads_generic(operand->as<object_payload>()->initial, generics, depth + 1);
    return false;
}

// Whether a generate statement's condition or range reads a generic: it
// can be judged only in a copy where the generic has its value.
bool generates_read_generics(const stmt_record* body, const item_cell* generics) {
    for (const stmt_record* s = body; s; s = s->next) {
        if (s->opcode == op_generate) {
            auto* o = s->as<loop_operands>();
            if (reads_generic(o->condition, generics)) return true;
            if (o->range && (reads_generic(o->range->left_expr, generics) ||
                             reads_generic(o->range->right_expr, generics)))
                return true;
            if (generates_read_generics(o->body, generics)) return true;
        } else if (s->opcode == op_block) {
            if (generates_read_generics(s->as<block_operands>()->body, generics)) return true;
        }
    }
    return false;
}

bool same_value(const value_record* a, const value_record* b) {
    // Two missing values are equal, one missing is not. Kinds above value_real never compare
    // equal, so an instance with such an actual gets a copy of its own when values count.
    if (!a || !b) return !a && !b;
    return a->kind == b->kind && a->kind <= value_real && a->integer == b->integer && a->real == b->real;
}

// Position by position, the same static value or both without one.
bool same_values(item_cell* a, item_cell* b) {
    // Open and non-static actuals both yield null and look alike here, which is why
    // get_instance_copy tests same_pattern too. With s and t non-static, (8, s) matches (8, t) but
    // not (16, s).
    for (; a && b; a = a->next, b = b->next)
        if (!same_value(static_actual_value(a->node), static_actual_value(b->node))) return false;
    return !a && !b;
}

item_cell* append_item(item_cell** tail, decl_node* node) {
    auto* cell = alloc_record<item_cell>();
    cell->node = node;
    *tail = cell;
    return cell;
}

// The instance's generic map a statement stands for.
item_cell* generic_map_of(stmt_record* statement) {
    decl_node* block = nullptr;
    if (statement->opcode == op_shared_instance)
        block = statement->as<instance_block_operands>()->block;
    else if (statement->opcode == op_block)
        block = statement->as<block_operands>()->block;
    return block && block->kind == kind_block && block->payload ? block->as<block_payload>()->generic_map
                                                                : nullptr;
}

stmt_record* kept_instance_in(stmt_record* block_statement) {
    if (!block_statement || block_statement->opcode != op_block) return nullptr;
    for (stmt_record* s = block_statement->as<block_operands>()->body; s; s = s->next)
        if (s->opcode == op_kept_instance) return s;
    return nullptr;
}

decl_node* entity_of(decl_node* architecture) {
    decl_node* e = architecture && architecture->payload
                       ? architecture->as<architecture_payload>()->entity
                       : nullptr;
    return e ? resolve_unit_node(e) : nullptr;
}

// The objects of a region that become ports of a copy, processes included.
void collect_objects(decl_list* region, item_cell**& tail) {
    // The tail is passed by reference, so objects of nested processes and blocks join the one list
    // where their owner stands. copy_ports and region_port_assocs both take their order from this
    // walk, which keeps ports and associations in step.
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next) {
        decl_node* n = c->node;
        if (!n) continue;
        if ((n->kind == kind_signal || n->kind == kind_variable) &&
            !(n->flags & object_flag::interface_object))
            tail = &append_item(tail, n)->next;
        else if ((n->kind == kind_process || n->kind == kind_block) && n->payload)
            collect_objects(owned_region(n), tail);
    }
}

// The ports of a copy: the objects of its region, then the generics the
// instance gives values, as interface objects of their types; generics left
// open stay generics of the copy's declarations.
item_cell* copy_ports(decl_node* block, item_cell* instance_map, bool with_values) {
    // Ports come in three groups: the entity's own, the region's objects, then the generics that
    // turn into ports. Associations added to an instance's port map have to follow the same order.
    auto* b = block->as<block_payload>();
    item_cell* ports = b->ports;
    item_cell** tail = &ports;
    while (*tail) tail = &(*tail)->next;
    item_cell* objects = nullptr;
    item_cell** objects_tail = &objects;
    collect_objects(b->region, objects_tail);
    for (item_cell* o = objects; o; o = o->next) {
        o->node->flags = (o->node->flags & ~object_flag::mode_mask) | mode_inout |
                         object_flag::interface_object;
        tail = &append_item(tail, o->node)->next;
    }
    item_cell* map = instance_map;
    for (item_cell* g = b->generics; g; g = g->next, map = map ? map->next : nullptr) {
        decl_node* generic = g->node;
        if (!generic) continue;
        // The map is expected to run parallel to the generics. With values and a map (8, open, s),
        // s not static, the first generic becomes the constant 8, the second takes its default and
        // the third becomes a port. Without values, the first becomes a port as well and the open
        // one stays a generic.
        if (map && (is_open(map->node) || (with_values && give_generic_value(generic, map->node)))) {
            if (with_values && is_open(map->node)) give_default_value(generic);
            generic->flags &= ~object_flag::interface_object;
            // The generics list is cleared at the end, so a generic that does not become a port
            // must be declared in the region to stay in the copy.
            add_decl(b->region, generic);
            continue;
        }
        // The copy's own generic turns into the port, so references to it
        // inside the copy read the port.
        decl_node* type = ident_type(generic);
        // The type is read before this line because the payload it comes from is replaced here;
        // the node itself stays, and with it the references.
        generic->payload = new_anon_node(kind_variable)->payload;
        generic->kind = kind_variable;
        generic->flags = mode_in | object_flag::interface_object;
        generic->as<object_payload>()->object_type = type;
        tail = &append_item(tail, generic)->next;
    }
    b->generics = nullptr;
    return ports;
}

stmt_record* copy_instance(std::list<instance_copy>& copies, stmt_record* statement,
                           decl_node* entity, decl_node* architecture, bool with_values) {
    // The order of steps matches the full copy in block_instance: mark the region, copy names,
    // subtypes and statements, relink, then trim. Ports are made last, from the region's final
    // content.
    std::uint32_t vital = unit_flag::vital_level0 | unit_flag::vital_level1;
    decl_node* block = new_named_node(entity->name, kind_block);
    block->origin = 0;
    block->flags = block_architecture_copy | ((entity->flags | architecture->flags) & vital);
    auto* b = block->as<block_payload>();
    auto* e = entity->as<entity_payload>();

    int own = 0;
    decl_list* region = copy_decl_list(instance_region(entity, architecture, &own), true);
    mark_region(region, true);
    b->generics = copy_name_list(e->generics);
    b->ports = copy_name_list(e->ports);
    copy_subtypes_list(region);
    auto* o = alloc_record<block_operands>();
    o->block = block;
    o->node = architecture;
    o->body = copy_statements(entity, architecture);
    relink_region(region);
    // The cells instance_region added for ports and generics were needed for copying; left in,
    // they would declare those nodes in the region too.
    keep_own_cells(region, own);
    drop_instances(region);
    drop_replaced(region);
    b->region = region;
    // The walker leaves copies alone, so a VITAL cell is accelerated here,
    // while its objects are still its own and not yet ports.
    if (elab().options.optimise && (block->flags & vital)) optimize_vital(region, o->body);
    item_cell* instance_map = generic_map_of(statement);
    b->ports = copy_ports(block, instance_map, with_values);
    if (with_values) elab().state.copies_with_generic_values.insert(block);

    auto* s = alloc_record<stmt_record>();
    s->opcode = op_block;
    s->operands = o;
    s->file = statement->file;
    s->line = statement->line;
    // The key is taken from the whole map, open associations included, because callers shorten the
    // map afterwards while the next instance is compared with its map still complete.
    copies.push_front(instance_copy{copy_names(instance_map), s});
    ElabState& state = elab().state;
    if (elab_unit* top = state.top_architecture) {
        decl_node* a = top->node;
        if (a && a->kind == kind_architecture && a->payload) {
            decl_list*& top_region = a->as<architecture_payload>()->region;
            if (!top_region) top_region = new_decl_list();
            add_decl(top_region, block);
        }
        insert_stmt(top->statements, s);
    }
    return s;
}

}  // namespace

decl_node* get_instance_copy(decl_node* entity, decl_node* architecture, stmt_record* statement) {
    std::list<instance_copy>& copies = elab().state.instance_copies[architecture];
    item_cell* map = generic_map_of(statement);
    stmt_record* found = nullptr;
    bool with_values = generates_read_generics(statements_of(architecture),
                                               entity->as<entity_payload>()->generics);
    // The scan does not stop at a match; newer copies stand in front, so the oldest match wins.
    for (const instance_copy& c : copies)
        if (same_pattern(c.key, map) && (!with_values || same_values(c.key, map)))
            found = c.block_statement;
    if (!found) found = copy_instance(copies, statement, entity, architecture, with_values);
    return found->as<block_operands>()->block;
}

void copy_instance_stmt(stmt_record* block_statement) {
    stmt_record* kept = kept_instance_in(block_statement);
    if (!kept) return;
    auto* o = kept->as<node_pair_operands>();
    decl_node* architecture = o->second;
    // Once replaced, the second operand is a block, so a repeated call ends here instead of
    // copying the copy.
    if (!architecture || architecture->kind != kind_architecture) return;
    decl_node* entity = entity_of(architecture);
    if (!entity || !entity->payload) return;
    o->second = get_instance_copy(entity, architecture, block_statement);
}

decl_node* kept_copy(stmt_record* block_statement) {
    stmt_record* kept = kept_instance_in(block_statement);
    return kept ? kept->as<node_pair_operands>()->second : nullptr;
}

item_cell* copy_generic_actuals(decl_node* copy, item_cell* associations) {
    bool with_values = elab().state.copies_with_generic_values.count(copy) != 0;
    item_cell* out = nullptr;
    item_cell** tail = &out;
    // The test mirrors the one in copy_ports. For a map (8, open, s), s not static, a copy with
    // values gets s alone, and one without gets 8 and s. The given list is left as it was.
    for (item_cell* c = associations; c; c = c->next)
        if (!is_open(c->node) && !(with_values && static_actual_value(c->node)))
            tail = &append_item(tail, c->node)->next;
    return out;
}

void copy_bound_architecture(stmt_record* statement) {
    auto* o = statement->as<instance_block_operands>();
    decl_node* architecture = o->node;
    if (!architecture || architecture->kind != kind_architecture) return;
    decl_node* entity = entity_of(architecture);
    if (!entity || !entity->payload) return;
    // This comes before the map is shortened: with its open association already dropped, (open, 8)
    // would be compared as (8) and miss its copy.
    o->node = get_instance_copy(entity, architecture, statement);
    if (o->block && o->block->payload) {
        auto* b = o->block->as<block_payload>();
        if (elab().state.copies_with_generic_values.count(o->node))
            b->generic_map = copy_generic_actuals(o->node, b->generic_map);
        else
            b->generic_map = drop_open(b->generic_map);
    }
}

void append_port_assocs(stmt_record* block_statement, item_cell* associations) {
    stmt_record* kept = kept_instance_in(block_statement);
    decl_node* block = kept ? kept->as<node_pair_operands>()->first : nullptr;
    if (!block || block->kind != kind_block || !block->payload) return;
    item_cell** tail = &block->as<block_payload>()->port_map;
    while (*tail) tail = &(*tail)->next;
    *tail = associations;
    // The statement keeps the head of the map as well, and that head changes when the map was
    // empty.
    kept->as<node_pair_operands>()->names = block->as<block_payload>()->port_map;
}

item_cell* region_port_assocs(decl_list* region) {
    item_cell* objects = nullptr;
    item_cell** tail = &objects;
    collect_objects(region, tail);
    // The collected cells are reused, each exchanging its object for an association, so order and
    // count stay those of collect_objects.
    for (item_cell* o = objects; o; o = o->next) {
        decl_node* a = new_anon_node(kind_association);
        a->origin = 0;
        auto* p = a->as<association_payload>();
        p->actual_kind = 0;
        p->actual_name = o->node;
        p->actual_type = ident_type(o->node);
        o->node = a;
    }
    return objects;
}

item_cell* filter_open(item_cell* associations) {
    item_cell* out = nullptr;
    item_cell** tail = &out;
    for (item_cell* c = associations; c; c = c->next)
        if (!is_open(c->node)) tail = &append_item(tail, c->node)->next;
    return out;
}

item_cell* drop_open(item_cell* associations) {
    // Unlinking through the link pointer needs no special case for the first cell: (open, a, open)
    // becomes (a). The list is changed in place, so the caller must take the returned head.
    // filter_open is the variant that leaves its argument alone.
    item_cell** link = &associations;
    while (*link) {
        if (is_open((*link)->node))
            *link = (*link)->next;
        else
            link = &(*link)->next;
    }
    return associations;
}

void drop_instances(decl_list* region) {
    // The link stays where it is after an unlink, so adjacent instances are all caught.
    for (decl_cell** link = region ? &region->first : nullptr; link && *link;) {
        decl_node* n = (*link)->node;
        if (n && n->kind == kind_instance) {
            clear_copy_marks(n);
            *link = (*link)->next;
        } else {
            link = &(*link)->next;
        }
    }
}

}  // namespace tarn::elab
