/*
 * Reads blocks, generate statements and instances, declares each under its label and, for the
 * first two, writes an op code, a line and a name to the code stream ahead of the inner
 * statements. A block header's maps go through check_map, which links associations to the formals;
 * rebuild_map then makes the block's map from these. An instance keeps its maps as they were read.
 * The no_instances and instance_only flags in design_units() are shared with the concurrent
 * statements, which clear them; a block starts them afresh and merges them outward at its end.
 */
#include "analyzer/statements/blocks_generate_instances.h"

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/expressions/associations.h"
#include "analyzer/units/binding.h"
#include "analyzer/units/components.h"
#include "analyzer/statements/concurrent_statements.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/names.h"
#include "analyzer/declarations/object_declarations.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/semantics/root_scope.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/declarations/scalar_types.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/statements/sequential_statements.h"
#include "analyzer/expressions/literals.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/code_stream.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/signals_read.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

constexpr int end_of_list = -1;

association_payload* assoc(decl_node* a) { return a->as<association_payload>(); }

// Runs `parse` with the top scope frame (the block's region) popped, so
// that the map's actuals are read in the enclosing region.
template <class F>
item_cell* in_enclosing_region(F parse) {
    decl_list* list;
    decl_node* owner;
    // List and owner are fetched before the pop, because push_scope needs both to put the same
    // region back. The block's region must be on top here. While it is off the stack, an actual
    // spelled like a formal finds the outer object and not the formal.
    top_scope(&list, &owner);
    pop_scope();
    item_cell* map = parse();
    push_scope(list, owner);
    return map;
}

// Whether a formal's mode accepts an actual of `actual` mode.
bool modes_match(int formal, int actual) {
    // Example: a formal of mode in takes an actual of mode in, inout or buffer; a formal of mode
    // out refuses in and buffer; inout takes nothing but inout.
    switch (formal) {
    case mode_in: return actual == mode_in || actual == mode_inout || actual == mode_buffer;
    case mode_out: return actual == mode_out || actual == mode_inout;
    case mode_inout: return actual == mode_inout;
    case mode_buffer: return actual == mode_buffer;
    case mode_linkage:
    case mode_none: return true;
    default: fatal("C0034 : Internal error: check_port_actual");
    }
}

// The result is the actual's type, or null when the port gets no signal (open, or a refused
// expression), and check_map then asks for a default. A name that is not a signal is reported but
// still gives its type.
decl_node* check_port_actual(decl_node* a, decl_node* port) {
    association_payload* p = assoc(a);
    switch (p->actual_kind) {
    case actual_name: {
        decl_node* named = p->actual_name;
        decl_node* type = ident_type(named);
        // An element or a slice of a signal names a part of that signal.
        decl_node* actual = name_object(named);
        // The type compared is that of the name as written, so an element is checked by its own
        // type, while kind and mode come from the object that name_object finds.
        if (actual && actual->kind == kind_signal) {
            compatible_type(type, ident_type(port), true);
            // For an element or a slice the two nodes differ, and the port keeps its own payload.
            if (actual == named)
                port->payload = actual->payload;  // the port denotes the actual from here on
        } else {
            print_error("C0121 : Only signals may appear in port map aspects");
        }
        // Only an interface object (a port of an enclosing unit or block)
        // has a mode to compare; an ordinary signal may drive any port.
        const int actual_mode = actual && (actual->flags & object_flag::interface_object)
                                    ? object_mode_of(actual)
                                    : mode_none;
        const int formal_mode = static_cast<int>(port->flags & object_flag::mode_mask);
        if (formal_mode > mode_linkage) fatal("C0034 : Internal error: check_port_actual");
        if (actual_mode != mode_none && !modes_match(formal_mode, actual_mode))
            print_error("C0122 : Actual port and formal port mode mismatch");
        return type;
    }
    case actual_conversion:
    case actual_expression:
        print_error("C0123 : A port map aspect may only contain named signal associations");
        return nullptr;
    case actual_open: return nullptr;
    default: fatal("C0034 : Internal error: check_port_actual.1");
    }
}

// Returns the actual's type, or null for open. An expression that folds to a value also changes
// the generic itself: it becomes a kind_generic_constant carrying that value, a kind which the
// name case below accepts when the generic is in turn the actual of another one.
decl_node* check_generic_actual(decl_node* a, decl_node* generic) {
    association_payload* p = assoc(a);
    // Must come before the switch: rewritten like this, the aggregate takes the expression case
    // and is folded, while as a name it would be reported, being neither a constant nor a generic
    // with a value.
    if (p->actual_kind == actual_name && p->actual_name && p->actual_name->kind == kind_aggregate) {
        // The parts of the generic given one by one: their aggregate is
        // the generic's value.
        p->actual_kind = actual_expression;
        p->actual_expr = new_leaf(p->actual_name);
        p->actual_name = nullptr;
    }
    switch (p->actual_kind) {
    case actual_expression: {
        compatible_type(p->actual_type, ident_type(generic), true);
        // An actual that folds to no value (an expression of an outer
        // generic) leaves the generic to be given its value by elaboration.
        value_record* value = folded_constant(p->actual_expr);
        if (value) {
            if (!value->type) value->type = ident_type(generic);
            generic->kind = kind_generic_constant;
            generic->payload = value;
        }
        return p->actual_type;
    }
    case actual_name:
    case actual_conversion:
        if (!p->actual_name || (p->actual_name->kind != kind_constant &&
                                p->actual_name->kind != kind_generic_constant))
            print_error("C0125 : A generic map aspect may only contain expression associations");
        return ident_type(p->actual_name);
    case actual_open: return nullptr;
    default: fatal("C0034 : Internal error: check_generic_actual");
    }
}

void unassociated(decl_node* formal) {
    if (!default_expr(formal))
        print_error("C0124 : Unassociated formals must have a default expression");
}

// Takes the formals in order and prefers a named association; without one, the positional cursor
// counts. Example: formals a, b, c with the map (1, c => 2). a takes 1 by position; b meets the
// cursor at c => 2, which has a formal, so b needs a default; c is found by name.
void check_map(item_cell* formals, item_cell* map, bool ports) {
    auto check = [ports](decl_node* a, decl_node* f) {
        return ports ? check_port_actual(a, f) : check_generic_actual(a, f);
    };
    // Moves on once per formal, even when that formal was found by name, so both lists stay in
    // step. It is null once the map is shorter than the formals.
    item_cell* cursor = map;
    for (item_cell* fc = formals; fc; fc = fc->next) {
        decl_node* formal = fc->node;
        if (!formal) continue;
        bool named = false;
        for (item_cell* m = map; m; m = m->next) {
            association_payload* p = assoc(m->node);
            if (!p->formal || p->formal->name != formal->name) continue;
            named = true;
            set_association(formal, m->node);
            decl_node* type = check(m->node, formal);
            if (type && !ports) compatible_type(type, ident_type(formal), true);
            if (!type) unassociated(formal);
        }
        if (!named) {
            if (!cursor || assoc(cursor->node)->formal) {
                unassociated(formal);
            } else {
                decl_node* type = check(cursor->node, formal);
                if (type) {
                    set_association(formal, cursor->node);
                    compatible_type(type, ident_type(formal), true);
                } else {
                    unassociated(formal);
                }
            }
        }
        if (cursor) cursor = cursor->next;
    }
}

// The generics are finished, folded values included, before the port clause is read, so a port's
// type can depend on them. In both halves the old associations are cleared, the check sets new
// ones, and rebuild_map collects them; the steps cannot be swapped.
void block_header(decl_node* block, const token_set* stop) {
    block_payload* b = block->as<block_payload>();
    if (token_kind() == kw_generic) {
        LocalSet local;
        stop_set(local, stop, {}, {kw_port, kw_generic});
        b->generics = generic_clause(nullptr, local);
        item_cell* map = nullptr;
        // The clause has been read by now, so another generic here starts the map. The formals are
        // passed along because the block's region is off the scope stack while the map is read.
        if (token_kind() == kw_generic) {
            map =
                in_enclosing_region([&] { return generic_map_aspect(local, false, b->generics); });
            expect(tok_semicolon, local);
        }
        clear_associations(b->generics);
        // Runs with a null map too, in which case a generic without a default expression is
        // reported.
        check_generic_map(b->generics, map);
        b->generic_map = rebuild_map(b->generics);
    }
    if (token_kind() == kw_port) {
        LocalSet local;
        stop_set(local, stop, {}, {kw_port});
        b->ports = port_clause(nullptr, local);
        clear_associations(b->ports);
        if (token_kind() == kw_port) {
            item_cell* map = in_enclosing_region([&] { return port_map_aspect(local, false); });
            expect(tok_semicolon, stop);
            check_port_map(b->ports, map);
        }
        b->port_map = rebuild_map(b->ports);
    }
}

}  // namespace

void check_generic_map(item_cell* generics, item_cell* map) { check_map(generics, map, false); }
void check_port_map(item_cell* ports, item_cell* map) { check_map(ports, map, true); }

// ---------------------------------------------------------------- block statement

decl_node* block_statement(int label, const token_set* stop) {
    // Both flags start as true for this block, with the outer values kept aside. An instance
    // clears no_instances; a signal assignment or a process that is not passive clears
    // instance_only.
    DesignUnitState& u = design_units();
    const bool saved_no_instances = u.no_instances;
    const bool saved_instance_only = u.instance_only;
    u.no_instances = true;
    u.instance_only = true;

    const ParserSets& s = sets();
    decl_node* block = declare(label, kind_block);
    block_payload* b = block->as<block_payload>();
    b->region = new_decl_list();
    push_scope(b->region, block);

    LocalSet body;
    stop_set(body, stop, {}, {kw_end, tok_semicolon});
    LocalSet head;
    stop_set(head, body, {s.first_block_declarative_item}, {kw_begin, kw_generic, kw_port, kw_is});
    {
        LocalSet local;
        stop_set(local, head, {}, {tok_lparen});
        expect(kw_block, local);
    }
    // A guard expression declares an implicit boolean signal, id_guard, in the block's region,
    // with the expression as its default value. assignment_options looks this name up for a
    // guarded assignment, so an assignment in a nested block can find it as well.
    if (token_kind() == tok_lparen) {
        decl_node* guard = declare(id_guard, kind_signal);
        signal_payload* g = guard->as<signal_payload>();
        g->signal_type = standard().boolean_type;
        accept_token();
        LocalSet local;
        stop_set(local, head, {}, {tok_rparen});
        decl_node* type = nullptr;
        g->default_value = expression(local, &type);
        compatible_type(type, g->signal_type, true);
        expect(tok_rparen, head);
    }
    if (vhdl93_mode() && token_kind() == kw_is) accept_token();
    save_use_scopes();
    {
        LocalSet local;
        stop_set(local, head, {}, {});
        block_header(block, local);
    }
    {
        LocalSet local;
        stop_set(local, body, {s.first_block_declarative_item}, {kw_begin});
        while (set_member(s.first_block_declarative_item, token_kind()))
            block_declarative_item(local);
    }
    {
        LocalSet local;
        stop_set(local, body, {s.first_concurrent_statement}, {});
        expect(kw_begin, local);
    }
    put_code_int(op_block);
    put_code_int(statement_line());
    dump_name(block);
    put_code_int(end_of_list);
    concurrent_statement_part(body);
    put_code_int(end_of_list);
    end_of_labelled(kw_block, label, "C0056 : Simple name must repeat block label", stop);

    // The block stores its own result first; the outer flags are then joined with it. Example:
    // no_instances was true outside and the block holds one instance: the block stores false, and
    // the outer flag becomes true && false, which is false. An outer false stays false whatever
    // the block holds.
    b->no_instance = u.no_instances;
    b->instance_only = u.instance_only;
    u.no_instances = saved_no_instances && u.no_instances;
    u.instance_only = saved_instance_only && u.instance_only;
    restore_use_scopes();
    pop_scope();
    return block;
}

// ---------------------------------------------------------------- generate statement

namespace {

// Anything but "for" is read as an if scheme: expect reports a missing "if", and the condition is
// read all the same.
void generation_scheme(decl_node* generate, const token_set* stop) {
    if (token_kind() == kw_for) {
        generate->flags |= generate_flag::for_scheme;
        accept_token();
        generate->as<generate_payload>()->for_range = parameter_specification(nullptr, stop);
        return;
    }
    {
        LocalSet local;
        stop_set(local, stop, {sets().first_expression}, {});
        expect(kw_if, local);
    }
    condition_scheme(stop);
}

}  // namespace

// Unlike a block, a generate statement does not save no_instances and instance_only, so whatever
// its inner statements clear is cleared for the surrounding block directly.
decl_node* generate_statement(int label, const token_set* stop) {
    const ParserSets& s = sets();
    decl_node* generate = declare(label, kind_generate);
    generate->as<generate_payload>()->region = new_decl_list();
    put_code_int(op_generate);
    put_code_int(statement_line());
    dump_name(generate);
    // Pushed before the scheme is read, so that a for parameter belongs to the generate's region
    // and goes out of sight with pop_scope.
    push_scope(generate->as<generate_payload>()->region, generate);
    save_use_scopes();

    LocalSet body;
    stop_set(body, stop, {}, {kw_end, tok_semicolon});
    {
        LocalSet local;
        stop_set(local, body, {s.first_concurrent_statement, s.first_block_declarative_item},
                 {kw_generate, kw_begin});
        generation_scheme(generate, local);
    }
    {
        LocalSet local;
        stop_set(local, body, {s.first_concurrent_statement, s.first_block_declarative_item},
                 {kw_begin});
        expect(kw_generate, local);
    }
    // Declarations and "begin" are accepted in 1993 mode only, and "begin" may be left out there
    // even after declarations.
    if (vhdl93_mode()) {
        LocalSet local;
        stop_set(local, body, {s.first_concurrent_statement, s.first_block_declarative_item},
                 {kw_begin});
        while (set_member(s.first_block_declarative_item, token_kind()))
            block_declarative_item(local);
        if (token_kind() == kw_begin) accept_token();
    }
    concurrent_statement_part(body);
    {
        LocalSet local;
        stop_set(local, stop, {}, {kw_generate, tok_name, tok_semicolon});
        expect(kw_end, local);
    }
    pop_scope();
    put_code_int(end_of_list);
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_name, tok_semicolon});
        expect(kw_generate, local);
    }
    if (token_kind() == tok_name) accept_token();  // not compared with the label
    expect(tok_semicolon, stop);
    restore_use_scopes();
    return generate;
}

// ---------------------------------------------------------------- instantiation

namespace {

// RAII: the instance label of messages while an instantiation is read.
class InstanceLabel {
public:
    explicit InstanceLabel(int label) : saved_(binding().instance_label) {
        binding().instance_label = label;
    }
    ~InstanceLabel() { binding().instance_label = saved_; }
    InstanceLabel(const InstanceLabel&) = delete;
    InstanceLabel& operator=(const InstanceLabel&) = delete;

private:
    int saved_;
};

// Gives a component in either form. For an entity or a configuration it builds two anonymous
// nodes: a component pointing to the entity's own generic and port lists, and a configuration
// specification for this single label, whose binding names the unit. component_instance can then
// treat the result like a declared component.
decl_node* instantiated_unit(int label, const token_set* stop) {
    InstanceLabel current(label);
    switch (token_kind()) {
    case kw_component: accept_token(); [[fallthrough]];
    case tok_name: {
        ExpectedKind wanted(kind_component);
        return tarn::name(stop);
    }
    case kw_entity:
    case kw_configuration: {
        DesignUnitState& u = design_units();
        // The specification goes into the architecture's region even when the instance stands in a
        // block or a generate statement, so an architecture must be the current unit.
        if (!u.current_unit || u.current_unit->kind != kind_architecture)
            fatal("C0034 : Internal error: instantiated_unit");
        decl_node* spec = new_anon_node(kind_config_spec);
        add_decl(u.current_unit->as<architecture_payload>()->region, spec);
        spec->flags &= ~spec_flag::form_mask;
        config_spec_payload* sp = spec->as<config_spec_payload>();
        label_cell* cell = alloc_record<label_cell>();
        cell->name = label;
        sp->instances = cell;
        binding_record* b = entity_aspect(stop);
        b->generic_map = nullptr;
        b->port_map = nullptr;
        sp->binding = b;
        decl_node* component = new_anon_node(kind_component);
        component_payload* k = component->as<component_payload>();
        if (decl_node* entity = entity_of_binding_target(b->entity)) {
            k->generics = entity->as<entity_payload>()->generics;
            k->ports = entity->as<entity_payload>()->ports;
        }
        sp->component = component;
        b->is_default = 1;
        b->generic_map = default_map(k->generics, nullptr);
        b->port_map = default_map(k->ports, nullptr);
        return component;
    }
    default: syntax_error(stop, false, token_kind()); return nullptr;
    }
}

}  // namespace

decl_node* component_instantiation_statement(int label, const token_set* stop) {
    design_units().no_instances = false;
    LocalSet local;
    stop_set(local, stop, {}, {kw_generic, kw_port, tok_semicolon});
    decl_node* unit;
    if (vhdl93_mode()) {
        unit = instantiated_unit(label, local);
    } else {
        ExpectedKind wanted(kind_component);
        unit = tarn::name(local);
    }
    // A unit that could not be read is replaced by error_component, so that component_instance has
    // a node to work with and reads on through the maps and the semicolon.
    if (!unit) {
        report_undefined("component");
        unit = error_nodes().error_component;
    }
    return component_instance(label, unit, stop);
}

// Also called directly by statement_of_name when a name turns out to be a component, which is why
// it sets the instance label and clears no_instances itself.
decl_node* component_instance(int label, decl_node* unit, const token_set* stop) {
    InstanceLabel current(label);
    design_units().no_instances = false;
    decl_node* instance = declare(label, kind_instance);
    instance_payload* p = instance->as<instance_payload>();
    // Taken before the map aspects, whose tokens would move last_token_line on.
    p->source_line = analyzer().scanner.last_token_line;
    p->component = unit;
    if (!unit || unit->kind != kind_component) print_error("C0129 : Expecting a component name");
    item_cell* generics =
        unit && unit->kind == kind_component ? unit->as<component_payload>()->generics : nullptr;
    LocalSet local;
    stop_set(local, stop, {}, {kw_port, tok_semicolon});
    if (token_kind() == kw_generic) p->generic_map = generic_map_aspect(local, false, generics);
    item_cell* ports =
        unit && unit->kind == kind_component ? unit->as<component_payload>()->ports : nullptr;
    if (token_kind() == kw_port) p->port_map = port_map_aspect(local, false, ports);
    expect(tok_semicolon, stop);
    return instance;
}

}  // namespace tarn
