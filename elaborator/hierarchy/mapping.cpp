/*
 * Rewrites the generic and port maps of a component instance, given against the component's
 * formals, into maps in the order of the bound entity's formals. An instance's actual travels from
 * its component formal, through the binding map entry naming that formal, to an entity formal's
 * slot. Actuals the binding supplies itself come next, then component defaults fill slots still
 * empty, and the slots become the new map. Names and positions are resolved throughout by
 * find_assoc. Once a port map is in entity order, make_open_actuals can walk it beside the ports
 * and put signals into the open elements of aggregate actuals. A last helper unlinks flagged
 * declarations from a region.
 */
#include "elaborator/hierarchy/mapping.h"

#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"
#include "elaborator/copying/copy.h"
#include "elaborator/elab_context.h"
#include "elaborator/loading/units.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

// Values compared with actual_kind. Code that has to tell only expressions from names treats
// whatever is not actual_expression as a name, so open associations must be filtered out first.
constexpr int actual_name = 0;
constexpr int actual_expression = 2;
constexpr int actual_open = 3;

// Gives null for a null node, another kind or a missing payload, so the loops over maps can skip
// such cells with one test.
association_payload* assoc(decl_node* a) {
    return a && a->kind == kind_association && a->payload ? a->as<association_payload>() : nullptr;
}

// Sets only the kind; for an expression the caller still has to fill in the expression and its
// type.
decl_node* new_association(int actual_kind) {
    decl_node* a = new_anon_node(kind_association);
    a->as<association_payload>()->actual_kind = actual_kind;
    return a;
}

// Cells with a null node count too, which keeps the number comparable with the positions used by
// find_assoc.
int length(item_cell* list) {
    int n = 0;
    for (; list; list = list->next) ++n;
    return n;
}

// Null nodes are kept, so an index into the vector equals the position in the list.
std::vector<decl_node*> nodes_of(item_cell* list) {
    std::vector<decl_node*> out;
    for (; list; list = list->next) out.push_back(list->node);
    return out;
}

// Builds new cells around the same nodes, so the source list is not relinked; an empty vector
// gives a null list. The last cell's next is not written here, so the end of the list rests on
// alloc_record returning cleared memory.
item_cell* list_of(const std::vector<decl_node*>& nodes) {
    item_cell* out = nullptr;
    item_cell** tail = &out;
    for (decl_node* n : nodes) {
        auto* cell = alloc_record<item_cell>();
        cell->node = n;
        *tail = cell;
        tail = &cell->next;
    }
    return out;
}

// Compares node identity, not names, so the formal must come from the same list the vector was
// made from.
int index_of(const std::vector<decl_node*>& formals, const decl_node* formal) {
    for (std::size_t i = 0; i < formals.size(); ++i)
        if (formals[i] == formal) return static_cast<int>(i);
    return -1;
}

// Compares names rather than nodes. A binding actual that shares its name with a component formal
// therefore counts as that formal, and the second passes below leave it to the instance.
bool names_any(item_cell* formals, const decl_node* actual) {
    if (!actual) return false;
    for (; formals; formals = formals->next)
        if (formals->node && formals->node->name == actual->name) return true;
    return false;
}

// The first association of a binding map whose actual names the component
// formal `formal`, with its position.
decl_node* naming(item_cell* map, const decl_node* formal, int* position) {
    // Cells that cannot match are counted as well, since the position must be the one in the
    // binding map: a positional association finds its entity formal by it. On a miss the caller's
    // position stays untouched.
    int k = 0;
    for (item_cell* c = map; c; c = c->next, ++k) {
        association_payload* p = assoc(c->node);
        if (p && p->actual_kind == actual_name && p->actual_name &&
            p->actual_name->name == formal->name) {
            *position = k;
            return c->node;
        }
    }
    return nullptr;
}

// Where the default is stored depends on the kind of the formal. Null means there is none or the
// kind cannot carry one, and callers treat both alike.
expr_node* default_of(decl_node* formal) {
    if (!formal || !formal->payload) return nullptr;
    switch (formal->kind) {
    case kind_generic_constant:
    case kind_constant: return formal->as<value_record>()->expr;
    case kind_signal: return formal->as<signal_payload>()->default_value;
    case kind_variable: return formal->as<object_payload>()->initial;
    default: return nullptr;
    }
}

// A type recorded in the association wins over the type of the named object. Null means the type
// is unknown, and the type checks then pass over it.
decl_node* type_of_actual(decl_node* a) {
    association_payload* p = assoc(a);
    if (!p) return nullptr;
    if (p->actual_type) return p->actual_type;
    return p->actual_kind == actual_name ? ident_type(p->actual_name) : nullptr;
}

binding_record* binding_of(decl_node* spec) {
    return spec && spec->kind == kind_config_spec && spec->payload
               ? spec->as<config_spec_payload>()->binding
               : nullptr;
}

// Anything but an entity with a payload yields null, which callers read as having no formals.
item_cell* formals_of(decl_node* entity, bool ports) {
    if (!entity || entity->kind != kind_entity || !entity->payload) return nullptr;
    auto* e = entity->as<entity_payload>();
    return ports ? e->ports : e->generics;
}

// The instance must be a node with an instance_payload. A component that is missing or not
// resolved to a component node gives null.
item_cell* component_formals(decl_node* instance, bool ports) {
    decl_node* k = instance->as<instance_payload>()->component;
    if (!k || k->kind != kind_component || !k->payload) return nullptr;
    auto* c = k->as<component_payload>();
    return ports ? c->ports : c->generics;
}

// The analyzer rewrote the map of an instance it could bind against that
// binding's entity. A configuration binding it anew maps from the
// component's formals, so such a map is turned back into one association
// per component formal, found through the analyzer's binding map; a map
// still written against the component (it carries formal names, or its
// length is not the entity's) stays.
item_cell* component_order(decl_node* instance, decl_node* previous, bool ports) {
    auto* ip = instance->as<instance_payload>();
    item_cell* map = ports ? ip->port_map : ip->generic_map;
    binding_record* b = binding_of(previous);
    // The node of the resolved unit is tried first, then the node the binding itself holds. Past
    // the test below b cannot be null, as without a binding there are no entity formals.
    item_cell* entity_formals = formals_of(b ? resolve_unit_node(b->entity) : nullptr, ports);
    if (!entity_formals) entity_formals = formals_of(b ? b->entity : nullptr, ports);
    if (!entity_formals || length(map) != length(entity_formals)) return map;
    for (item_cell* c = map; c; c = c->next) {
        association_payload* p = assoc(c->node);
        if (p && p->formal && p->formal->name > 0 && p->formal->form == 0) return map;
    }
    std::vector<decl_node*> mapped = nodes_of(map);
    std::vector<decl_node*> formals = nodes_of(entity_formals);
    std::vector<decl_node*> out;
    // Example: component generics a, b; entity generics x, y, z; binding x => b, y => a, z => 5; a
    // rewritten map holding B, A, 5. For a the entry y => a is found at position 1, so a takes A;
    // for b the entry at position 0 gives B. The result is A, B, and the 5 drops out because it
    // belongs to no component formal. The index is valid for mapped since both lists have the same
    // length.
    for (item_cell* c = component_formals(instance, ports); c; c = c->next) {
        decl_node* a = nullptr;
        int k = 0;
        if (decl_node* by = c->node ? naming(ports ? b->port_map : b->generic_map, c->node, &k)
                                    : nullptr) {
            int i = index_of(formals, find_assoc(entity_formals, by, k));
            if (i >= 0) a = mapped[static_cast<std::size_t>(i)];
        }
        out.push_back(a ? a : new_association(actual_open));
    }
    return list_of(out);
}

// One map rewritten: the slots of the entity's formals, in their order.
struct Slots {
    std::vector<decl_node*> formals;
    // Runs parallel to formals; null marks a slot no actual has reached yet.
    std::vector<decl_node*> chosen;
    explicit Slots(item_cell* list) : formals(nodes_of(list)), chosen(formals.size(), nullptr) {}
    // `formal` is one of `formals` (found through them).
    decl_node*& at(decl_node* formal) {
        int i = index_of(formals, formal);
        // A formal from another list is a programming error, not a user error, hence the fatal
        // stop.
        if (i < 0) fatal("C0034 : Internal error in map_instance_generics");
        return chosen[static_cast<std::size_t>(i)];
    }
    // Empty slots become explicit open associations, so the map has exactly one cell per entity
    // formal. The length test in component_order and the parallel walk in make_open_actuals depend
    // on that.
    item_cell* rebuilt() {
        std::vector<decl_node*> out;
        for (decl_node* a : chosen) out.push_back(a ? a : new_association(actual_open));
        return list_of(out);
    }
};

// A component formal with a default that the instance leaves open hands
// the default on to the entity formal the binding associates with it.
void hand_on_defaults(item_cell* component, item_cell* binding_map, Slots& slots) {
    // find_assoc works on cells, so the slots' formals are put back into a list first.
    item_cell* entity_formals = list_of(slots.formals);
    for (item_cell* c = component; c; c = c->next) {
        expr_node* given = default_of(c->node);
        if (!given) continue;
        int k = 0;
        decl_node* by = naming(binding_map, c->node, &k);
        decl_node* formal = by ? find_assoc(entity_formals, by, k) : nullptr;
        // Runs after both passes, so a slot already filled keeps its actual. The component's
        // default still beats the entity's own: with width := 8 left open, a binding w => width
        // and an entity generic w := 16, w receives 8.
        if (!formal || slots.at(formal)) continue;
        decl_node* a = new_association(actual_expression);
        a->as<association_payload>()->actual_expr = given;
        a->as<association_payload>()->actual_type = ident_type(c->node);
        slots.at(formal) = a;
    }
}

// The association handed on to an entity formal: the instance's, without
// its formal name (a conversion function stays).
decl_node* handed_on(decl_node* a) {
    decl_node* copy = fresh_node(a);
    association_payload* p = assoc(copy);
    // The new map is positional. A component formal's name left on the association would make
    // find_assoc search the entity's formals by that name instead of by position. Form 1 carries
    // the conversion function that check_port_types reads.
    if (p && p->formal && p->formal->form != 1) p->formal = nullptr;
    return copy;
}

// For a name only the kind of the named object is looked at; its value is not evaluated. A signal
// or variable is refused.
bool static_actual(association_payload* p) {
    if (p->actual_kind == actual_expression) return p->actual_expr && locally_static(p->actual_expr);
    decl_node* n = p->actual_name;
    return n && kind_in(n->kind, {kind_constant, kind_generic_constant, kind_enum_literal});
}

// Only reports; the slot has been filled before the call. The association must be valid, as its
// payload is used without a test. A type that is unknown on either side skips the comparison.
void check_port_types(decl_node* port, decl_node* a, const char* label) {
    association_payload* p = assoc(a);
    decl_node* port_type = ident_type(port);
    if (elab().core.vhdl93_mode && p->actual_kind == actual_expression &&
        !(a->flags & association_flag::actual_conversion) &&
        (port->flags & object_flag::mode_mask) != mode_in)
        print_error(format_message(
            "C0161 : Port actual expressions can only be associated with formal ports of mode IN "
            "(instance %s)",
            label));
    decl_node* conversion = p->formal && p->formal->form == 1 ? p->formal->conversion : nullptr;
    decl_node* actual_type = type_of_actual(a);
    // With a conversion function two types have to fit: its result the port, and the actual its
    // first parameter. The direct comparison of actual and port is left out, because converting
    // between differing types is the function's purpose.
    if (conversion && conversion->kind == kind_subprogram && conversion->payload) {
        auto* f = conversion->as<subprogram_payload>();
        decl_node* result = f->result_type;
        decl_node* parameter = f->parameters && f->parameters->node ? ident_type(f->parameters->node)
                                                                    : nullptr;
        if (result && port_type && !types_compatible(result, port_type))
            print_error(format_message("C0222 : Type mismatch of formal port \"%s\" with actual of "
                                       "conversion function in instance %s",
                                       get_name(port->name), label));
        if (parameter && actual_type && !types_compatible(parameter, actual_type))
            print_error(format_message(
                "C0050 : Type mismatch of formal port conversion of \"%s\" with actual of instance %s",
                get_name(port->name), label));
        return;
    }
    if (port_type && actual_type && !types_compatible(port_type, actual_type))
        print_error(format_message("C0050 : Type mismatch of formal port \"%s\" with actual of instance %s",
                                   get_name(port->name), label));
}

}  // namespace

// An association with a formal name is matched by name alone: the position is ignored, no match
// gives null, and of several equal names the last is returned. Without a name the position counts
// from 0, including cells with a null node, and a position past the end gives null.
decl_node* find_assoc(item_cell* formals, decl_node* association, int position) {
    association_payload* p = assoc(association);
    formal_record* f = p ? p->formal : nullptr;
    decl_node* found = nullptr;
    int i = 0;
    for (item_cell* c = formals; c; c = c->next, ++i) {
        if (!c->node) continue;
        if (f && f->name > 0) {
            if (c->node->name == f->name) found = c->node;
        } else if (i == position) {
            return c->node;
        }
    }
    return found;
}

// Example: component generics a, b; entity generics x, y, z; binding x => b, y => a, z => 5;
// instance map 3, 4. The first pass sends 3 to y and 4 to x, the second puts 5 into z, and the map
// becomes 4, 3, 5. `previous` is the specification the map may already have been rewritten for.
// Without a binding or an entity node the map stays as it was.
void map_instance_generics(decl_node* instance, decl_node* spec, decl_node* entity,
                           decl_node* previous) {
    binding_record* b = binding_of(spec);
    item_cell* entity_generics = formals_of(entity, false);
    if (!b || !entity || entity->kind != kind_entity) return;
    item_cell* component = component_formals(instance, false);
    Slots slots(entity_generics);
    auto* ip = instance->as<instance_payload>();
    int i = 0;
    for (item_cell* c = component_order(instance, previous, false); c; c = c->next, ++i) {
        association_payload* p = assoc(c->node);
        if (!p || p->actual_kind == actual_open) continue;
        decl_node* formal = find_assoc(component, c->node, i);
        int k = 0;
        decl_node* by = formal ? naming(b->generic_map, formal, &k) : nullptr;
        // An actual whose generic the binding does not mention is dropped silently, unlike a port
        // actual. The slot lookup cannot fail, because the formal was found in the same list the
        // slots were made from.
        if (decl_node* e = by ? find_assoc(entity_generics, by, k) : nullptr) slots.at(e) = handed_on(c->node);
    }
    int k = 0;
    for (item_cell* c = b->generic_map; c; c = c->next, ++k) {
        association_payload* p = assoc(c->node);
        if (!p || p->actual_kind == actual_open) continue;
        // This entry only forwards a component generic, which the first pass has handled. Writing
        // it here would put the component's formal itself into the map in place of the instance's
        // actual.
        if (p->actual_kind == actual_name && names_any(component, p->actual_name)) continue;
        decl_node* e = find_assoc(entity_generics, c->node, k);
        if (!e) continue;
        if (static_actual(p))
            slots.at(e) = handed_on(c->node);
        else
            print_error("C0053 : Generic map aspect must contain static expressions");
    }
    hand_on_defaults(component, b->generic_map, slots);
    // Checked after the defaults are handed on, so only generics with neither an actual, a
    // component default nor a default of their own are reported, with one message however many
    // there are.
    bool open = false;
    for (std::size_t n = 0; n < slots.formals.size(); ++n)
        if (!slots.chosen[n] && slots.formals[n] && !default_of(slots.formals[n])) open = true;
    if (open) print_error("C0055 : Formal generics without default expressions were left open");
    ip->generic_map = slots.rebuilt();
}

// Takes the same three steps as map_instance_generics, but instance actuals that find no port are
// reported, and those that do are checked against the port's type. Actuals from the binding map
// need not be static and are not type checked here.
void map_instance_ports(decl_node* instance, decl_node* spec, decl_node* entity,
                        decl_node* previous, const char* label) {
    binding_record* b = binding_of(spec);
    item_cell* entity_ports = formals_of(entity, true);
    if (!b || !entity || entity->kind != kind_entity) return;
    item_cell* component = component_formals(instance, true);
    Slots slots(entity_ports);
    auto* ip = instance->as<instance_payload>();
    int i = 0;
    for (item_cell* c = component_order(instance, previous, true); c; c = c->next, ++i) {
        association_payload* p = assoc(c->node);
        if (!p || p->actual_kind == actual_open) continue;
        decl_node* formal = find_assoc(component, c->node, i);
        if (!formal) {
            // Positions count from 0 internally and from 1 in messages. They refer to the map in
            // component order, which can differ from the order the instance held before.
            print_error(format_message("C0135 : Actual %d could not be associated in component declaration",
                                       i + 1));
            continue;
        }
        int k = 0;
        decl_node* by = naming(b->port_map, formal, &k);
        decl_node* port = by ? find_assoc(entity_ports, by, k) : nullptr;
        if (!port) {
            print_error(format_message(
                "C0135 : Actual %d could not be associated in configuration specification", i + 1));
            continue;
        }
        decl_node* a = handed_on(c->node);
        slots.at(port) = a;
        check_port_types(port, a, label);
    }
    int k = 0;
    for (item_cell* c = b->port_map; c; c = c->next, ++k) {
        association_payload* p = assoc(c->node);
        if (!p || p->actual_kind == actual_open) continue;
        if (p->actual_kind == actual_name && names_any(component, p->actual_name)) continue;
        if (decl_node* port = find_assoc(entity_ports, c->node, k)) slots.at(port) = handed_on(c->node);
    }
    hand_on_defaults(component, b->port_map, slots);
    bool open_in = false;
    for (std::size_t n = 0; n < slots.formals.size(); ++n) {
        decl_node* port = slots.formals[n];
        // Only an input without any default is an error; ports of other modes may stay open and
        // get an open association.
        if (!slots.chosen[n] && port && (port->flags & object_flag::mode_mask) == mode_in &&
            !default_of(port))
            open_in = true;
    }
    if (open_in) print_error("C0052 : Open ports of mode IN must have default expressions");
    ip->port_map = slots.rebuilt();
}

// ---------------------------------------------------------------- open actuals

namespace {

decl_node* new_signal(int name, decl_node* type, expr_node* initial) {
    decl_node* signal = new_named_node(name, kind_signal);
    signal->origin = 0;
    auto* p = signal->as<signal_payload>();
    p->signal_type = type;
    p->default_value = initial;
    return signal;
}

// Follows subtypes down to the array they are based on. The limit of 64 steps ends the walk on a
// chain that leads back to itself; null is then returned, as for a type that is not an array.
array_type_payload* array_of(decl_node* type) {
    for (int guard = 0; type && guard < 64; ++guard) {
        if (!type->payload) return nullptr;
        if (is_array_kind(type->kind)) return type->as<array_type_payload>();
        if (type->kind != kind_subtype) return nullptr;
        type = type->as<subtype_payload>()->base;
    }
    return nullptr;
}

// The type of the part of a port an aggregate element stands for.
decl_node* part_type(decl_node* port_type, const choice_record* choice) {
    array_type_payload* a = array_of(port_type);
    if (choice && choice->kind == choice_name && choice->name && choice->name->payload &&
        choice->name->kind == kind_record_element)
        return choice->name->as<object_payload>()->object_type;
    if (!a) return nullptr;
    if (!choice || choice->kind != choice_range || !choice->range) return a->element_type;
    decl_node* index = a->indexes ? a->indexes->node : nullptr;
    decl_node* range = new_anon_node(kind_subtype);
    range->origin = 0;
    auto* r = range->as<subtype_payload>();
    // The new range is based on the index type beneath the array's index subtype, so that it
    // carries only the choice's constraint. For a choice 3 downto 0 the slice is a one-dimensional
    // array with that index range and the same element type.
    r->base = index && index->kind == kind_subtype && index->payload
                  ? index->as<subtype_payload>()->base
                  : index;
    r->constraint = choice->range;
    decl_node* slice = new_anon_node(kind_constrained_array);
    slice->origin = 0;
    auto* s = slice->as<array_type_payload>();
    s->dimensions = 1;
    s->element_type = a->element_type;
    s->base_array = a->base_array ? a->base_array : port_type;
    auto* cell = alloc_record<item_cell>();
    cell->node = range;
    s->indexes = cell;
    return slice;
}

bool is_aggregate(const decl_node* n) { return n && n->kind == kind_aggregate && n->payload; }

// Each open element of an aggregate actual of a value of `type` gets a
// signal of its own, also within the inner aggregates of parts of parts.
void open_parts_to_signals(decl_list* region, decl_node* aggregate, decl_node* type, int name) {
    for (element_cell* e = aggregate->as<aggregate_payload>()->elements; e; e = e->next) {
        if (e->expr) {
            // Operator 0 is a plain leaf. An element that is given and is not itself an aggregate
            // already has its actual and stays as it is.
            if (e->expr->op != 0 || !is_aggregate(e->expr->operand)) continue;
            if (decl_node* part = part_type(type, e->choices))
                open_parts_to_signals(region, e->expr->operand, part, name);
            continue;
        }
        decl_node* part = part_type(type, e->choices);
        // An element whose type is unknown stays open, since a signal cannot be declared without
        // one.
        if (!part) continue;
        decl_node* signal = new_signal(name, part, nullptr);
        add_decl(region, signal);
        // The signal is declared in the region and named by the element. As the element now has an
        // expression, a second run does not create another signal for it.
        e->expr = new_leaf(signal);
        e->type = part;
    }
}

}  // namespace

// Map and ports are walked in step, so the map must already be in entity order, as
// map_instance_ports leaves it. All the signals share the name open_actual and are told apart by
// their nodes. An association that is open as a whole is not touched, only open elements inside an
// aggregate.
void make_open_actuals(decl_list* region, item_cell* port_map, item_cell* ports) {
    int open_actual = lookup_name("open_actual");
    for (item_cell* m = port_map; m; m = m->next, ports = ports ? ports->next : nullptr) {
        association_payload* p = assoc(m->node);
        if (!p || p->actual_kind != actual_name || !is_aggregate(p->actual_name)) continue;
        decl_node* port_type = ports && ports->node ? ident_type(ports->node) : nullptr;
        open_parts_to_signals(region, p->actual_name, port_type, open_actual);
    }
}

// ---------------------------------------------------------------- flattening

void drop_replaced(decl_list* region) {
    // The walk holds the address of the link rather than the cell, so the first cell needs no
    // special case. After a removal the link stays put, which lets several flagged declarations in
    // a row all go. The nodes themselves are not changed, and a null region is accepted.
    for (decl_cell** link = region ? &region->first : nullptr; link && *link;) {
        decl_node* n = (*link)->node;
        if (n && (n->flags & flag_left_shared))
            *link = (*link)->next;
        else
            link = &(*link)->next;
    }
}

}  // namespace tarn::elab
