/*
 * Binds the component instances of an architecture to entities and writes one code record per
 * instance. bind_components sets up the specification table, then bind_region walks the
 * declarations, descending into blocks and generates. An instance gets a matching specification or
 * a default one, after which its own map (actual to component formal) is composed with the
 * binding's map (component formal to entity formal). The result is held per entity formal in the
 * shared binding state until rebuild_map turns it into a list in formal order. The instance label
 * in that state must be set before the checks run, since their messages read it.
 */
#include "analyzer/units/binding.h"

#include <string>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/expressions/associations.h"
#include "analyzer/semantics/call_name_checks.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/driver/driver.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/libraries/libraries.h"
#include "analyzer/declarations/object_declarations.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/code_stream.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"

namespace tarn {

BindingState& binding() { return analyzer().binding; }

namespace {

// Closes both name lists of an instance record, so a reader can tell where the generics end and
// where the ports end.
constexpr int end_of_list = -1;

association_payload* assoc(decl_node* a) { return a->as<association_payload>(); }

const char* label_text() { return get_name(binding().instance_label); }

// The default expression of an interface object, or none.
expr_node* default_of(const decl_node* formal) {
    // A null formal selects -1 and so reaches the default branch, which lets the component default
    // loops ask for a default before they test the node.
    switch (formal ? formal->kind : -1) {
    case kind_variable: return formal->as<object_payload>()->initial;
    case kind_signal: return formal->as<signal_payload>()->default_value;
    case kind_generic_constant:
    case kind_constant: return formal->as<value_record>()->expr;
    default: return nullptr;
    }
}

// The caller's tail must be the address of the list's open link. The new cell is stored there and
// tail moves on to that cell's own link, so order is kept without walking the list; the first call
// sets the head itself.
item_cell* append(item_cell**& tail, decl_node* node) {
    item_cell* cell = alloc_record<item_cell>();
    cell->node = node;
    *tail = cell;
    tail = &cell->next;
    return cell;
}

bool names_any(item_cell* formals, int name) {
    for (item_cell* c = formals; c; c = c->next)
        if (c->node && c->node->name == name) return true;
    return false;
}

// The formal an association names: by its formal record, else by position.
decl_node* formal_of_association(item_cell* formals, decl_node* a, int position) {
    association_payload* p = assoc(a);
    // A formal record overrides the position completely: when its name matches no formal the
    // result is null, not the formal at that position.
    if (p->formal) {
        // The list is walked to its end, so among formals of equal name the last one wins.
        decl_node* last = nullptr;
        for (item_cell* c = formals; c; c = c->next)
            if (c->node && c->node->name == p->formal->name) last = c->node;
        return last;
    }
    // Positions count from 0, and a cell with a null node still takes one. With formals (a, b),
    // position 1 gives b and position 2 gives null.
    int i = 0;
    for (item_cell* c = formals; c; c = c->next, ++i)
        if (i == position) return c->node;
    return nullptr;
}

// The first association of `map` whose actual is a name with `name`, and
// its position.
decl_node* association_naming(item_cell* map, int name, int* position) {
    // On a hit, position receives the 0-based place in the map, which callers hand to
    // formal_of_association to reach the entity formal. Without a hit it is left untouched.
    int k = 0;
    for (item_cell* c = map; c; c = c->next, ++k) {
        association_payload* p = assoc(c->node);
        if (p->actual_kind == actual_name && p->actual_name && p->actual_name->name == name) {
            *position = k;
            return c->node;
        }
    }
    return nullptr;
}

// The payload is copied member by member, so both nodes refer to the same actual and formal
// record. The flags sit on the node itself and need their own copy.
decl_node* copy_association(decl_node* b) {
    decl_node* copy = new_association(assoc(b)->actual_kind);
    *assoc(copy) = *assoc(b);
    copy->flags = b->flags;
    return copy;
}

// The type of an association's actual: a name converted to a closely
// related type, as in x => bit_vector(d), has the conversion's type.
decl_node* actual_type_of(decl_node* a) {
    const association_payload* p = assoc(a);
    if (p->actual_kind == actual_name && p->actual_name && p->actual_type &&
        !is_compatible(ident_type(p->actual_name), p->actual_type))
        return p->actual_type;
    return ident_type(a);
}

// The type of the first parameter of a subprogram, or none.
decl_node* first_parameter_type(const decl_node* f) {
    item_cell* parameters =
        f && f->kind == kind_subprogram ? f->as<subprogram_payload>()->parameters : nullptr;
    // Anything but a subprogram, or one without parameters, yields null, which
    // check_association_types takes as nothing to compare.
    return parameters && parameters->node ? ident_type(parameters->node) : nullptr;
}

// The type of the object an actual conversion function converts: the
// type its one parameter takes.
decl_node* converted_actual_type(decl_node* a) {
    const association_payload* p = assoc(a);
    const expr_node* e = p->actual_kind == actual_expression ? p->actual_expr : nullptr;
    // An expression qualifies when its op is 0 and its operand is a call. Other actuals give null,
    // and the caller then skips the comparison with the formal conversion's result.
    const decl_node* call = e && e->op == 0 ? e->operand : nullptr;
    if (!call || call->kind != kind_call) return nullptr;
    return first_parameter_type(call->as<call_payload>()->subprogram);
}

void report_type_mismatch(decl_node* formal, const char* what) {
    print_error(format_message("C0050 : Type mismatch of formal %s \"%s\" with actual of instance %s",
                               what, get_name(formal->name), label_text()));
}

// Steps 2 and 3 of the instance checks, with the formal's class word.
void check_association_types(decl_node* formal, decl_node* a, const char* what) {
    association_payload* p = assoc(a);
    // For f(p) => g(s) three pairs are compared: the type of p with the first parameter of f, the
    // result of f with the parameter of g, and the type of the actual g(s) with that of p. For
    // f(p) => s the second pair is the result of f and the type of s, and there is no third. A
    // null parameter, result or actual type passes over its pair without a message.
    if (p->formal && p->formal->conversion) {
        decl_node* f = p->formal->conversion;
        decl_node* first = first_parameter_type(f);
        if (first && !is_compatible(ident_type(formal), first))
            print_error(
                format_message("C0222 : Type mismatch of formal %s \"%s\" with actual of "
                               "conversion function in instance %s",
                               what, get_name(formal->name), label_text()));
        decl_node* result =
            f->kind == kind_subprogram ? f->as<subprogram_payload>()->result_type : nullptr;
        // Both sides converted: the formal's conversion yields the type of
        // the object that the actual's conversion takes.
        const bool converted = a->flags & association_flag::actual_conversion;
        decl_node* actual = converted ? converted_actual_type(a) : ident_type(a);
        if (result && actual && !is_compatible(result, actual))
            print_error(
                format_message("C0050 : Type mismatch of formal %s conversion of \"%s\" with "
                               "actual of instance %s",
                               what, get_name(formal->name), label_text()));
        // ... and the actual's conversion yields the formal's type.
        decl_node* converted_type = ident_type(a);
        if (converted && converted_type && !is_compatible(ident_type(formal), converted_type))
            report_type_mismatch(formal, what);
        return;
    }
    decl_node* formal_type = ident_type(formal);
    decl_node* actual_type = actual_type_of(a);
    if (formal_type && actual_type && !is_compatible(formal_type, actual_type))
        report_type_mismatch(formal, what);
}

void check_instance_port(decl_node* port, decl_node* a) {
    association_payload* p = assoc(a);
    // In VHDL-93 mode an expression may be the actual of an input port but not of other modes. A
    // conversion function call is also held as an expression, so the flag test is needed to keep
    // conversions legal on those other modes.
    if (vhdl93_mode() && p->actual_kind == actual_expression &&
        !(a->flags & association_flag::actual_conversion) &&
        (port->flags & object_flag::mode_mask) != mode_in)
        print_error(
            format_message("C0161 : Port actual expressions can only be associated with formal "
                           "ports of mode IN (instance %s)",
                           label_text()));
    check_association_types(port, a, "port");
}

// What the two mapping functions need for one instance. bind_region builds it with a non-null
// binding record and entity; k is null when the instance's component is not of kind_component, and
// the component formal lists are then empty.
struct Binding {
    decl_node* instance;
    instance_payload* d;
    binding_record* b;
    decl_node* entity;
    component_payload* k;
};

// Collects associations per entity generic in a fixed order: the instance's actuals, values
// written in the binding itself, then component defaults for what is still missing. If the binding
// maps component generic w to entity generic width and the instance gives w => 8, that association
// ends up under width.
void map_instance_generics(const Binding& x) {
    item_cell* entity_generics = x.entity->as<entity_payload>()->generics;
    item_cell* component_generics = x.k ? x.k->generics : nullptr;
    // Starts with no associations, because the default pass and the open check below both take a
    // found one as settled for this instance.
    clear_associations(entity_generics);
    int j = 0;
    for (item_cell* c = x.d->generic_map; c; c = c->next, ++j) {
        decl_node* a = c->node;
        // First hop, from the actual to the component generic. The counter advances in the loop
        // header, so actuals skipped by continue still take up their position.
        decl_node* formal = formal_of_association(component_generics, a, j);
        if (!formal) {
            print_error(
                format_message("C0135 : Generic actual %d could not be associated with component "
                               "declaration of %s",
                               j + 1, label_text()));
            continue;
        }
        int k = 0;
        // Second hop: finds the binding entry whose actual is that component generic. Its place k
        // leads to the entity generic unless the entry carries a formal record.
        decl_node* b = association_naming(x.b->generic_map, formal->name, &k);
        if (!b) {
            print_error(
                format_message("C0135 : Generic actual %d could not be associated with "
                               "configuration specification of %s",
                               j + 1, label_text()));
            continue;
        }
        if (decl_node* e = formal_of_association(entity_generics, b, k)) {
            // The check reads the conversion in the formal record, so it has to run before the
            // record is dropped. Afterwards the record is not needed, since rebuild_map places the
            // association by the entity generic it is stored under.
            check_association_types(e, a, "generic");
            set_association(e, a);
            assoc(a)->formal = nullptr;
        }
    }
    int k = 0;
    for (item_cell* c = x.b ? x.b->generic_map : nullptr; c; c = c->next, ++k) {
        decl_node* b = c->node;
        association_payload* p = assoc(b);
        // Entries that name a component generic were resolved through the instance above. Any
        // other name is a value the binding supplies itself.
        if (p->actual_kind == actual_name && p->actual_name &&
            !names_any(component_generics, p->actual_name->name)) {
            decl_node* e = formal_of_association(entity_generics, b, k);
            if (!e) continue;
            const int kind = p->actual_name->kind;
            // The message does not stop the association from being made, so the same generic is
            // not reported as open as well.
            if (kind != kind_constant && kind != kind_generic_constant && kind != kind_enum_literal)
                print_error("C0053 : Generic map aspect must contain static expressions");
            // The instance gets a node of its own, because the binding record may serve further
            // instances.
            set_association(e, copy_association(b));
        } else if (p->actual_kind == actual_expression) {
            decl_node* e = formal_of_association(entity_generics, b, k);
            if (!e) continue;
            if (static_expr(p->actual_expr)) {
                set_association(e, b);
            } else {
                print_error("C0053 : Generic map aspect must contain static expressions");
            }
        }
    }
    // Supplies the component's default where the instance gave no actual. It comes after the
    // passes above so that their associations take precedence.
    for (item_cell* c = component_generics; c; c = c->next) {
        decl_node* generic = c->node;
        expr_node* given = default_of(generic);
        if (!generic || !given || !x.b) continue;
        int position = 0;
        decl_node* b = association_naming(x.b->generic_map, generic->name, &position);
        if (!b) continue;
        decl_node* e = formal_of_association(entity_generics, b, position);
        if (!e || association_of(e)) continue;
        decl_node* a;
        // With a component default of 8 and an entity default of 8 nothing is set, and rebuild_map
        // writes the generic as open. With an entity default of 4, or none, the component's 8 must
        // win, so it becomes the actual through an anonymous constant.
        if (static_expr(given)) {
            expr_node* own = default_of(e);
            if (own && static_expr(own)) {
                value_record* v1 = folded_constant(given);
                value_record* v2 = folded_constant(own);
                if (v1 && v2 && v1->kind == v2->kind && v1->integer == v2->integer &&
                    v1->real == v2->real)
                    continue;  // the entity keeps its own, equal default
            }
            // The constant takes over the generic's payload and flags, so default_of finds the
            // same expression through it.
            decl_node* copy = new_anon_node(kind_constant);
            copy->payload = generic->payload;
            copy->flags = generic->flags;
            a = new_association(actual_name);
            assoc(a)->actual_name = copy;
            assoc(a)->actual_type = ident_type(generic);
        } else {
            a = new_association(actual_expression);
            assoc(a)->actual_expr = given;
            assoc(a)->actual_type = ident_type(generic);
        }
        set_association(e, a);
    }
    // This has to precede rebuild_map, which clears the associations tested here. One message
    // covers the instance, however many generics are open.
    bool open = false;
    for (item_cell* c = entity_generics; c; c = c->next) {
        decl_node* e = c->node;
        if (!e) continue;
        if (!association_of(e) && !default_of(e)) open = true;
    }
    if (open)
        print_error(format_message(
            "C0055 : Formal generics without default expressions were left open (instance %s)",
            label_text()));
    x.d->generic_map = rebuild_map(entity_generics);
}

// Follows the same passes as the generics, with three differences: open actuals are skipped, a
// component port without a binding entry is passed over silently, and array lengths are compared
// once the map is complete.
void map_instance_ports(const Binding& x) {
    item_cell* entity_ports = x.entity->as<entity_payload>()->ports;
    item_cell* component_ports = x.k ? x.k->ports : nullptr;
    clear_associations(entity_ports);
    int j = 0;
    for (item_cell* c = x.d->port_map; c; c = c->next, ++j) {
        decl_node* a = c->node;
        association_payload* p = assoc(a);
        // An open actual counts as absent, so the component default, the entity default or the
        // open port check decides what happens to the port.
        if (p->actual_kind == actual_open) continue;
        decl_node* formal = formal_of_association(component_ports, a, j);
        if (!formal) {
            print_error(format_message(
                "C0135 : Port actual %d could not be associated with component declaration of %s",
                j + 1, label_text()));
            continue;
        }
        int k = 0;
        decl_node* b = association_naming(x.b->port_map, formal->name, &k);
        if (!b) continue;
        decl_node* port = formal_of_association(entity_ports, b, k);
        if (!port) continue;
        set_association(port, a);
        // This comes before the check, so a conversion on the formal is checked just for records
        // of form 1. Those records also stay with the association in the final map.
        if (p->formal && p->formal->form != 1) p->formal = nullptr;
        check_instance_port(port, a);
    }
    int k = 0;
    for (item_cell* c = x.b->port_map; c; c = c->next, ++k) {
        decl_node* b = c->node;
        association_payload* p = assoc(b);
        // Picks the entries the binding settles itself: an expression, or a name that is no
        // component port. Open entries stay out, and component ports were handled through the
        // instance.
        const bool other = p->actual_kind == actual_expression ||
                           (p->actual_kind == actual_name && p->actual_name &&
                            !names_any(component_ports, p->actual_name->name));
        if (!other) continue;
        if (decl_node* port = formal_of_association(entity_ports, b, k)) {
            set_association(port, copy_association(b));
        }
    }
    for (item_cell* c = component_ports; c; c = c->next) {
        decl_node* port_of_component = c->node;
        expr_node* given = default_of(port_of_component);
        if (!port_of_component || !given) continue;
        int position = 0;
        decl_node* b = association_naming(x.b->port_map, port_of_component->name, &position);
        if (!b) continue;
        decl_node* port = formal_of_association(entity_ports, b, position);
        if (!port || association_of(port)) continue;
        // Unlike a generic default, a port default is not folded or compared with the entity's
        // own; the expression is passed on as it stands.
        decl_node* a = new_association(actual_expression);
        assoc(a)->actual_expr = given;
        assoc(a)->actual_type = ident_type(port_of_component);
        set_association(port, a);
    }
    // Gathered before rebuild_map empties the associations, although the message comes last. Ports
    // of other modes may stay open without a default.
    bool open_in = false;
    for (item_cell* c = entity_ports; c; c = c->next) {
        decl_node* port = c->node;
        if (port && !association_of(port) && (port->flags & object_flag::mode_mask) == mode_in &&
            !default_of(port))
            open_in = true;
    }
    x.d->port_map = rebuild_map(entity_ports);
    item_cell* m = x.d->port_map;
    // The rebuilt map has its entries in entity port order, so the two lists can advance together
    // and pair each actual with its formal.
    for (item_cell* c = entity_ports; c && m; c = c->next, m = m->next) {
        association_payload* p = assoc(m->node);
        decl_node* type =
            p->actual_kind != actual_name ? p->actual_type : ident_type(p->actual_name);
        // An open entry has no actual whose length could differ, so it is left out of the
        // comparison.
        if (p->actual_kind == actual_open) type = nullptr;
        if (type && c->node && !arrays_same_lengths(type, ident_type(c->node)))
            print_error(format_message("C0198 : Length mismatch with formal %s of instance %s",
                                       get_name(c->node->name), label_text()));
    }
    if (open_in)
        print_error(format_message(
            "C0052 : Open ports of mode IN must have default expressions (instance %s)",
            label_text()));
}

decl_node* visible_entity(int name) {
    // Tries three sources in turn: what is visible now, the unit loaded from the work library, and
    // a search of the work units. A result of another kind counts as not found, so the next source
    // is tried.
    decl_node* e = lookup_ident_kind(name, kind_entity);
    if (e && e->kind == kind_entity) return e;
    if (load_unit(id_work, name)) {
        // The library use has to be added between loading and the second lookup, which searches
        // visible names.
        add_library_use(id_work, name);
        e = lookup_ident_kind(name, kind_entity);
        if (e && e->kind == kind_entity) return e;
    }
    e = find_work_unit(name);
    return e && e->kind == kind_entity ? e : nullptr;
}

// Makes the specification the source left out, choosing the entity with the component's own name.
// Null, for an anonymous component or a name without an entity, leaves the instance unbound. The
// instance label must already be set, since default_map puts it in its message.
decl_node* default_binding(decl_node* component) {
    if (!component || component->kind != kind_component || component->name == id_anonymous)
        return nullptr;
    decl_node* entity = visible_entity(component->name);
    if (!entity) return nullptr;
    decl_node* spec = declare(id_anonymous, kind_config_spec);
    // The others form makes bind_region hand this specification to complete_binding too, which
    // tests for an architecture that instantiates itself.
    spec->flags = (spec->flags & ~spec_flag::form_mask) | spec_flag::others;
    config_spec_payload* sp = spec->as<config_spec_payload>();
    sp->component = component;
    binding_record* b = alloc_record<binding_record>();
    b->architecture = entity->as<entity_payload>()->last_architecture;
    // The entity the architecture refers to is preferred, so the maps are built on the formals
    // that belong to that architecture. The entity found by name serves when there is no such
    // reference.
    decl_node* of = b->architecture ? b->architecture->as<architecture_payload>()->entity : nullptr;
    b->entity = of ? of : entity;
    component_payload* k = component->as<component_payload>();
    entity_payload* e = b->entity->as<entity_payload>();
    b->generic_map = default_map(k->generics, e->generics);
    b->port_map = default_map(k->ports, e->ports);
    sp->binding = b;
    add_spec(spec);
    return spec;
}

// Fills just the maps that are still null, so map aspects written in the source survive, and so do
// maps filled in for an earlier instance.
void complete_binding(decl_node* spec, decl_node* component) {
    binding_record* b = spec->as<config_spec_payload>()->binding;
    if (!b) return;
    // Such an instance would nest without end. The error is reported, but the maps are still
    // completed.
    if (b->architecture && b->architecture == design_units().current_unit)
        print_error("C0201 : Architecture contains an instatiation of itself");
    if (!component || component->kind != kind_component) return;
    component_payload* k = component->as<component_payload>();
    decl_node* entity = entity_of_binding_target(b->entity);
    entity_payload* e =
        entity && entity->kind == kind_entity ? entity->as<entity_payload>() : nullptr;
    // Without an entity, default_map gets no formals to compare names with and the map stays
    // positional.
    if (!b->generic_map) b->generic_map = default_map(k->generics, e ? e->generics : nullptr);
    if (!b->port_map) b->port_map = default_map(k->ports, e ? e->ports : nullptr);
}

// Writes op_instance, 0 and the instance, then the generic associations and -1, then the port
// associations and -1. With two generics and one port that is eight items; an empty map leaves
// just its -1.
void write_instance_record(decl_node* instance) {
    instance_payload* d = instance->as<instance_payload>();
    put_code_int(op_instance);
    put_code_int(0);
    dump_name(instance);
    for (item_cell* c = d->generic_map; c; c = c->next) dump_name(c->node);
    put_code_int(end_of_list);
    for (item_cell* c = d->port_map; c; c = c->next) dump_name(c->node);
    put_code_int(end_of_list);
    // The maps live on only in the record.
    d->generic_map = nullptr;
    d->port_map = nullptr;
}

// False means that this region or a nested one holds an instance without a specification. One
// whose specification leads to no entity, such as a binding to open, does not count as unbound.
bool bind_region(decl_list* region) {
    push_scope(region, nullptr);
    bool all_bound = true;
    for (decl_cell* cell = region ? region->first : nullptr; cell; cell = cell->next) {
        decl_node* node = cell->node;
        if (!node) continue;
        if (node->kind == kind_block) {
            // The recursive call stands left of the && so that the nested region is walked and its
            // records are written even after an unbound instance was found.
            all_bound = bind_region(node->as<block_payload>()->region) && all_bound;
            continue;
        }
        if (node->kind == kind_generate) {
            all_bound = bind_region(node->as<generate_payload>()->region) && all_bound;
            continue;
        }
        if (node->kind != kind_instance) continue;
        instance_payload* d = node->as<instance_payload>();
        // Set before the lookup and the mapping, because default_map and the checks name the
        // instance through it.
        binding().instance_label = node->name;
        decl_node* component = d->component;
        const int component_name = component ? component->name : id_anonymous;
        decl_node* spec = find_config_spec(node->name, component_name);
        if (!spec) spec = default_binding(component);
        d->config_spec = spec;
        if (spec && (spec->flags & spec_flag::form_mask) == spec_flag::others)
            complete_binding(spec, component);
        binding_record* b = spec ? spec->as<config_spec_payload>()->binding : nullptr;
        decl_node* entity = b ? entity_of_binding_target(b->entity) : nullptr;
        if (!spec) {
            // The verbose setting names each unbound instance. Otherwise a region warns while
            // all_bound still holds, so its first unbound instance stands as the example.
            if (analyzer().settings.verbose_binding)
                print_warning(format_message("C0007 : Unbound instance %s", get_name(node->name)));
            else if (all_bound)
                print_warning(format_message("C0007 : Architecture has unbound instances (ex. %s)",
                                             get_name(node->name)));
            all_bound = false;
        }
        // Once an instance is unbound, the later ones in this region are no longer mapped; their
        // records are written with the maps they have at that point.
        if (all_bound && entity && entity->kind == kind_entity) {
            Binding x{node, d, b, entity,
                      component && component->kind == kind_component
                          ? component->as<component_payload>()
                          : nullptr};
            map_instance_generics(x);
            map_instance_ports(x);
        }
        write_instance_record(node);
    }
    pop_scope();
    return all_bound;
}

}  // namespace

decl_node* new_association(int actual_kind) {
    decl_node* a = new_anon_node(kind_association);
    a->as<association_payload>()->actual_kind = actual_kind;
    return a;
}

decl_node* entity_of_binding_target(decl_node* target) {
    if (!target) return nullptr;
    if (target->kind == kind_configuration) {
        // A configuration without a block configuration, or whose top item is not an architecture,
        // gives null, the same as a missing target.
        config_item* top = target->as<configuration_payload>()->block_config;
        decl_node* architecture = top ? top->node : nullptr;
        return architecture && architecture->kind == kind_architecture
                   ? architecture->as<architecture_payload>()->entity
                   : nullptr;
    }
    return target->kind == kind_entity ? target : nullptr;
}

// Pairs formals by position and falls back on names where the positions disagree. Component ports
// (a, b) against entity ports (b, a) get formal records a and b, so formal_of_association finds
// them by name; against (a, b) no record is made.
item_cell* default_map(item_cell* component_formals, item_cell* entity_formals) {
    item_cell* map = nullptr;
    item_cell** tail = &map;
    for (item_cell* c = component_formals; c; c = c->next) {
        if (!c->node) continue;
        decl_node* a = new_association(actual_name);
        assoc(a)->actual_name = c->node;
        assoc(a)->actual_type = ident_type(c->node);
        append(tail, a);
    }
    if (!entity_formals) return map;
    int unmatched = -1;
    item_cell* e = entity_formals;
    // The walk ends with the shorter list, so entries beyond the entity's formals get no record.
    for (item_cell* m = map; m && e; m = m->next, e = e->next) {
        decl_node* formal = assoc(m->node)->actual_name;
        if (!e->node || e->node->name == formal->name) continue;
        formal_record* record = alloc_record<formal_record>();
        record->name = formal->name;
        assoc(m->node)->formal = record;
        // The record is kept even when the entity lacks the name. Later misses overwrite earlier
        // ones, so one message names the last of them.
        if (!names_any(entity_formals, formal->name)) unmatched = formal->name;
    }
    if (unmatched >= 0) {
        // The parser also builds default maps while no instance is being bound, so the label
        // decides whether the message can name one.
        const int label = binding().instance_label;
        if (label != id_anonymous && label >= 0)
            print_error(
                format_message("C0120 : Couldn't create default generic/port map binding for "
                               "instance %s: unmatched entity formal %s",
                               get_name(label), get_name(unmatched)));
        else
            print_error(
                format_message("C0120 : Couldn't create default generic/port map binding: "
                               "unmatched entity formal %s",
                               get_name(unmatched)));
    }
    return map;
}

decl_node* association_of(const decl_node* formal) {
    auto& found = binding().associations;
    auto it = found.find(formal);
    return it == found.end() ? nullptr : it->second;
}

// A null association erases the entry, so association_of gives null for a cleared formal just as
// for one never set.
void set_association(const decl_node* formal, decl_node* association) {
    if (association)
        binding().associations[formal] = association;
    else
        binding().associations.erase(formal);
}

void clear_associations(item_cell* formals) {
    for (item_cell* c = formals; c; c = c->next)
        if (c->node) set_association(c->node, nullptr);
}

// Takes the associations out of the table as it lists them, leaving it free of these formals for
// the next map. With formals (a, b, c) and associations for a and c, the result is that of a, a
// new open one, and that of c.
item_cell* rebuild_map(item_cell* formals) {
    item_cell* map = nullptr;
    item_cell** tail = &map;
    for (item_cell* c = formals; c; c = c->next) {
        if (!c->node) continue;
        decl_node* a = association_of(c->node);
        set_association(c->node, nullptr);
        append(tail, a ? a : new_association(actual_open));
    }
    return map;
}

bool bind_components(decl_node* architecture) {
    // The specification table has to be in place before bind_region looks up instances, and it is
    // released only after the whole walk.
    build_spec_table();
    const bool all_bound = bind_region(architecture->as<architecture_payload>()->region);
    // Back to no instance, so a default map built later is not reported under the last label.
    binding().instance_label = id_anonymous;
    free_spec_table();
    return all_bound;
}

}  // namespace tarn
