/*
 * Analyses entity declarations and architecture bodies, from the unit's node and regions through
 * its declarations and statements to its closing `end`. An entity keeps its use items, libraries
 * and name constant in its payload, and architecture_body applies them again so that an
 * architecture sees what its entity saw. Both rules write to the code stream in a fixed order: a
 * unit marker and name, the declarations, the statements inside a pushed code file, then an end
 * marker. DesignUnitState carries the current unit and the instance flags, which statements clear
 * and architecture_body reads at the end. check_region_end then checks what can be settled only
 * once a region is complete.
 */
#include "analyzer/units/entity_architecture.h"

#include <string>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/units/binding.h"
#include "analyzer/semantics/call_name_checks.h"
#include "analyzer/driver/code_files.h"
#include "analyzer/statements/concurrent_statements.h"
#include "analyzer/declarations/declarative_items.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/declarations/object_declarations.h"
#include "analyzer/units/packages.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/expressions/names.h"
#include "analyzer/declarations/type_declarations.h"
#include "analyzer/statements/procedure_calls.h"
#include "analyzer/statements/process_statement.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/semantics/visibility.h"
#include "core/code_stream.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/static_eval.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "analyzer/libraries/libraries.h"
#include "analyzer/syntax/rule_support.h"

namespace tarn {

// Returns a reference into the analyzer context, so a rule that takes it once at its start also
// sees the changes that nested statements make.
DesignUnitState& design_units() { return analyzer().units; }

namespace {

// Closes the record of an entity or architecture in the code stream, after its code file has been
// popped.
constexpr int end_marker = -1;

// An anonymous STRING constant in the root region holding a unit's name.
decl_node* make_name_constant(int name) {
    // Besides returning the constant, this makes it the current unit_name_constant, so the unit
    // that called last determines that field.
    decl_node* constant = new_anon_node(kind_constant);
    add_decl(error_nodes().root_region, constant);
    value_record* value = constant->as<value_record>();
    value->kind = value_string;
    value->text = new_text(get_name(name));
    value->type = standard().string_type;
    design_units().unit_name_constant = constant;
    return constant;
}

// `end` [word] [simple name] `;` of a unit named `name`.
void unit_end(int word, int name, const char* mismatch, const token_set* stop) {
    {
        // The word after `end` joins the stop set and is accepted only in VHDL-93 mode: `end
        // entity e;` is valid there, while the older mode takes just `end e;` or `end;`.
        LocalSet local;
        stop_set(local, stop, {}, {tok_name, tok_semicolon});
        if (vhdl93_mode()) set_add(local, word);
        expect(kw_end, local);
    }
    if (vhdl93_mode() && token_kind() == word) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_name, tok_semicolon});
        expect(word, local);
    }
    if (token_kind() == tok_name) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        // A wrong name is reported, but it has been consumed, so parsing goes on normally with the
        // semicolon.
        if (accept_identifier(local) != name) print_error(mismatch);
    }
    expect(tok_semicolon, stop);
}

bool has_default(const decl_node* generic) {
    return generic->kind == kind_generic_constant && generic->as<value_record>()->expr;
}

// Values of the generic constants: a static default's value, else the
// placeholder 1. A default built on another generic folds to no value.
void settle_generic(decl_node* generic) {
    // With `n : integer := 8` the generic takes the value 8. With `m : integer := n` the default
    // folds to nothing and m gets the placeholder, while its type and default expression stay as
    // they were.
    value_record* value = generic->as<value_record>();
    expr_node* default_value = value->expr;
    // A default of earlier generics folds to no value: it is known only
    // after elaboration.
    const value_record* known =
        default_value && static_expr(default_value) ? folded_constant(default_value) : nullptr;
    if (!known) {
        // Both fields are set so that the placeholder reads as 1 whether the generic is of an
        // integer or a real type.
        value->integer = 1;
        value->real = 1.0;
        return;
    }
    // The assignment below overwrites the whole record, type and expression included, so the
    // declared type is saved here and the default expression above; both are needed afterwards.
    decl_node* declared = value->type;
    *value = *known;
    value->expr = default_value;
    // An unconstrained generic, such as a STRING with default "abc", keeps the type that came with
    // the value. If that is a constrained array, its base array is used instead, so the length of
    // the default does not become part of the generic's type.
    if (contains_unconstrained(declared)) {
        generic->flags |= object_flag::unconstrained;
        decl_node* type = value->type;
        if (type && type->kind == kind_constrained_array)
            value->type = type->as<array_type_payload>()->base_array;
    } else {
        // In the other cases the declared type wins over the type of the folded value.
        value->type = declared;
    }
}

void record_toc_roc_ports(decl_node* entity) {
    print_warning(
        "C0012 : Non-standard port map initialization detected (use -noxilinx to disable)");
    DesignUnitState& u = design_units();
    for (const item_cell* c = entity->as<entity_payload>()->ports; c; c = c->next) {
        decl_node* port = c->node;
        // Ports of mode in are passed over. Each remaining signal port overwrites the one before,
        // so the last of them in the list is recorded.
        if (!port || port->kind != kind_signal || (port->flags & object_flag::mode_mask) == mode_in)
            continue;
        u.toc_roc_port = port;
        u.toc_roc_value = port->as<signal_payload>()->default_value;
    }
}

bool is_toc_roc(int entity, int architecture) {
    const AnalyzerSettings& s = analyzer().settings;
    // Entity and architecture must match as a pair: the toc entity with the roc architecture does
    // not count.
    return (entity == s.toc_id && architecture == s.toc_v_id) ||
           (entity == s.roc_id && architecture == s.roc_v_id);
}

// An entity without generics passes, since the loop then finds nothing to object to.
bool generics_have_defaults(const decl_node* entity) {
    for (const item_cell* c = entity->as<entity_payload>()->generics; c; c = c->next)
        if (!c->node || !has_default(c->node)) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- entity

void entity_declaration(use_item* uses, const token_set* stop) {
    // The region pushed below stays open through header, declarations and statements, so generics
    // and ports are visible in all of them; it is popped last.
    const ParserSets& s = sets();
    DesignUnitState& u = design_units();
    LocalSet body;  // what may follow the entity's name
    stop_set(body, stop, {s.first_entity_header, s.first_entity_declarative_item},
             {kw_is, kw_begin, kw_end, tok_semicolon});
    {
        LocalSet local;
        stop_set(local, body, {}, {tok_name});
        expect(kw_entity, local);
    }
    int name = accept_identifier(body);
    core().current_unit = name;
    decl_node* name_constant = make_name_constant(name);
    print_progress(std::string("Compiling entity ") + get_name(name));

    decl_node* entity = declare(name, kind_entity);
    u.current_unit = entity;
    entity_payload* e = entity->as<entity_payload>();
    e->region = new_decl_list();
    // Use items and visible libraries are kept because an architecture may be analysed under a
    // different context clause; architecture_body applies both again from here.
    e->uses = uses;
    e->libraries = get_libraries();
    e->last_architecture = nullptr;
    e->name_constant = name_constant;
    push_scope(e->region, entity);

    {
        LocalSet local;
        stop_set(local, stop, {s.first_entity_header, s.first_entity_declarative_item},
                 {kw_begin, kw_end, tok_semicolon});
        expect(kw_is, local);
        entity_header(entity, local);
    }

    put_code_int(code_entity);
    dump_name(entity);

    // Use clauses among the declarative items add to the visible names; the matching restore after
    // the closing `end` removes them again.
    save_use_scopes();
    reset_code_stream();
    {
        LocalSet local;
        stop_set(local, stop, {s.first_entity_declarative_item}, {kw_begin, kw_end, tok_semicolon});
        while (set_member(s.first_entity_declarative_item, token_kind()))
            entity_declarative_item(local);
    }

    // Pushed even when the entity has no statement part, so that the pop and the end marker below
    // always have their counterpart.
    push_code_file();
    if (token_kind() == kw_begin) {
        LocalSet local;
        stop_set(local, stop, {s.first_entity_statement}, {kw_end, tok_semicolon});
        expect(kw_begin, local);
        while (set_member(s.first_entity_statement, token_kind())) entity_statement(local);
    }
    pop_code_file(e->region);
    put_code_int(end_marker);

    unit_end(kw_entity, name, "C0056 : Simple name must be the name of the entity", stop);

    restore_use_scopes();
    u.current_unit = nullptr;
    pop_scope();
    check_follow(stop);
}

// Generics must be parsed and attached before the ports, because port types may refer to them, as
// in `std_logic_vector(n - 1 downto 0)`. A missing clause leaves its payload field untouched.
void entity_header(decl_node* entity, const token_set* stop) {
    entity_payload* e = entity->as<entity_payload>();
    if (token_kind() == kw_generic) {
        LocalSet local;
        stop_set(local, stop, {}, {kw_port});
        e->generics = generic_clause(entity, local);
    }
    if (token_kind() == kw_port) e->ports = port_clause(entity, stop);
    check_follow(stop);
}

namespace {

// `word` ( interface_list ) ; with elements of `kind` by default.
item_cell* interface_clause(int word, int kind, const token_set* stop) {
    {
        // The stop sets shrink as the clause advances: here recovery may resume at the
        // parenthesis, at a declaration or at the semicolon, while after the list only the closing
        // tokens remain.
        LocalSet local;
        stop_set(local, stop, {sets().first_interface_declaration},
                 {tok_lparen, tok_rparen, tok_semicolon});
        expect(word, local);
    }
    {
        LocalSet local;
        stop_set(local, stop, {sets().first_interface_declaration}, {tok_rparen, tok_semicolon});
        expect(tok_lparen, local);
    }
    item_cell* list;
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_rparen, tok_semicolon});
        list = interface_list(kind, local);
    }
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        expect(tok_rparen, local);
    }
    expect(tok_semicolon, stop);
    return list;
}

}  // namespace

// Settles the value of each generic once the whole list is parsed. Wrong elements, including null
// nodes left by errors, are skipped and lead to one message for the whole list; the list is
// returned even then.
item_cell* generic_clause(decl_node* entity, const token_set* stop) {
    item_cell* generics = interface_clause(kw_generic, kind_generic_constant, stop);
    bool only_constants = true;
    for (item_cell* c = generics; c; c = c->next) {
        if (!c->node || c->node->kind != kind_generic_constant)
            only_constants = false;
        else
            settle_generic(c->node);
    }
    if (!only_constants)
        print_error("C0057 : A generic interface list may only constant declarations");
    check_follow(stop);
    return generics;
}

item_cell* port_clause(decl_node* entity, const token_set* stop) {
    item_cell* ports = interface_clause(kw_port, kind_signal, stop);
    for (item_cell* c = ports; c; c = c->next) {
        if (!c->node || c->node->kind != kind_signal) {
            // One message is enough for the list, so checking ends at the first element that is no
            // signal. The ports are returned unchanged.
            print_error("C0058 : A port interface list may contain only signal");
            break;
        }
    }
    check_follow(stop);
    return ports;
}

// Also parses the `use` and `group` items of configuration declarations and, through
// block_declarative_item, the declarations of architectures. A token without a case of its own
// goes on to declarative_item.
void entity_declarative_item(const token_set* stop) {
    switch (token_kind()) {
    case kw_group: unsupported_group(); break;
    case kw_use: add_use_clause(stop); break;
    case kw_function:
    case kw_procedure:
    case kw_pure:
    case kw_impure: subprogram_item(true, stop); break;
    case kw_type: type_declaration(stop); break;
    case kw_subtype: subtype_declaration(stop); break;
    case kw_constant: constant_declaration(stop); break;
    case kw_signal: signal_declaration(stop); break;
    case kw_shared: variable_declaration(stop); break;
    case kw_file: file_declaration(stop); break;
    default: declarative_item(stop); break;
    }
}

// Architectures take the same route as entities, so a change to the switch above affects both.
void block_declarative_item(const token_set* stop) { entity_declarative_item(stop); }

// An entity may hold only passive processes, those that assign no signal. process_statement tells
// by its result, and a false one raises the error here. `postponed` is reset first so that the
// flag of an earlier statement does not carry over.
void entity_statement(const token_set* stop) {
    const char* non_passive = "C0060 : Non-passive process declaration in entity statement part";
    statements().postponed = false;
    switch (token_kind()) {
    case kw_process:
        if (!process_statement(id_anonymous, stop)) print_error(non_passive);
        break;
    case kw_assert: concurrent_assertion_statement(stop); break;
    case tok_name: {
        LocalSet local;
        stop_set(local, stop, {}, {tok_colon, tok_lparen, tok_semicolon});
        // A leading name is either a label or the procedure of an unlabelled call, so it is
        // consumed before the choice is known. In `check(clk);` no colon follows and the name is
        // called; in `p1 : process` it is the label.
        int name = accept_identifier(local);
        if (token_kind() != tok_colon) {
            concurrent_call_by_id(name, stop);
            break;
        }
        {
            LocalSet after;
            stop_set(after, stop, {}, {kw_assert, kw_process, tok_name});
            expect(tok_colon, after);
        }
        if (token_kind() == kw_assert)
            labelled_concurrent_assertion(name, stop);
        else if (token_kind() == tok_name)
            concurrent_procedure_call(stop);
        else if (token_kind() == kw_process && !process_statement(name, stop))
            print_error(non_passive);
        break;
    }
    default: break;
    }
    check_follow(stop);
}

// ---------------------------------------------------------------- architecture

void architecture_body(use_item* uses, const token_set* stop) {
    // The architecture's node is created before its entity is known, because the name comes first
    // in the source. Everything that depends on the entity, scopes included, is set up after the
    // name behind `of` has been resolved.
    const ParserSets& s = sets();
    DesignUnitState& u = design_units();
    LocalSet declarations;  // what may follow the entity name
    stop_set(declarations, stop, {s.first_block_declarative_item},
             {kw_is, kw_begin, kw_end, tok_semicolon});
    LocalSet after_name;
    stop_set(after_name, declarations, {}, {kw_of, tok_name});
    expect(kw_architecture, after_name);
    int name = accept_identifier(after_name);

    decl_node* architecture = declare_new(name, kind_architecture);
    u.current_unit = architecture;
    architecture_payload* a = architecture->as<architecture_payload>();
    a->uses = uses;
    a->region = new_decl_list();
    // Both flags start out true and are cleared by the concurrent statements below; their final
    // values are copied to the payload after the closing `end`.
    u.no_instances = true;
    u.instance_only = true;

    {
        LocalSet local;
        stop_set(local, declarations, {}, {tok_name});
        expect(kw_of, local);
    }
    decl_node* entity;
    {
        ExpectedKind wanted(kind_entity);
        entity = tarn::name(declarations);
    }
    // An undefined name or one of the wrong kind is replaced by the error entity, so that the
    // payload accesses below have a node to work on and the body can still be parsed. An
    // architecture named like its entity is only reported and keeps the real entity.
    if (!entity) {
        report_undefined("entity");
        entity = error_nodes().error_entity;
    } else if (entity->kind != kind_entity) {
        print_error("C0061 : Expecting an entity name");
        entity = error_nodes().error_entity;
    } else if (entity->name == name) {
        print_error(
            "C0039 : Error duplicate definition, architecture name must be different from the "
            "entity name");
    }

    entity_payload* e = entity->as<entity_payload>();
    // The core's current unit is the entity name, even though the node in DesignUnitState is the
    // architecture.
    core().current_unit = entity->name;
    if (!e->name_constant) e->name_constant = make_name_constant(entity->name);
    // Needed although make_name_constant sets the same field: when the entity already has its
    // constant, that function is not called and the field could still belong to another unit.
    u.unit_name_constant = e->name_constant;
    print_progress(std::string("Compiling architecture ") + get_name(name) + " of entity " +
                   e->name_constant->as<value_record>()->text);

    a->entity = entity;
    // The entity's region goes below the architecture's own, which is pushed a few lines further
    // down. Generics and ports are thus visible in the body, and local declarations are found
    // first.
    push_scope(e->region, entity);
    apply_use_clauses(e->uses);
    append_library(e->libraries);
    // Each architecture overwrites this, so it refers to the one analysed last for the entity.
    e->last_architecture = architecture;
    push_scope(a->region, architecture);

    {
        LocalSet local;
        stop_set(local, stop, {s.first_block_declarative_item}, {kw_begin, kw_end, tok_semicolon});
        expect(kw_is, local);
    }
    put_code_int(code_architecture);
    dump_name(architecture);
    save_use_scopes();
    reset_code_stream();
    {
        LocalSet local;
        stop_set(local, stop, {s.first_block_declarative_item}, {kw_begin, kw_end, tok_semicolon});
        while (set_member(s.first_block_declarative_item, token_kind()))
            block_declarative_item(local);
    }
    {
        LocalSet local;
        stop_set(local, stop, {s.first_concurrent_statement}, {kw_end, tok_semicolon});
        expect(kw_begin, local);
    }

    // The port has to be recorded before the concurrent statements are parsed, and it is cleared
    // right after them so that it does not reach into a later unit.
    bool toc_roc = analyzer().settings.toc_roc_handling;
    if (toc_roc && is_toc_roc(entity->name, name)) record_toc_roc_ports(entity);

    push_code_file();
    {
        LocalSet local;
        stop_set(local, stop, {s.first_concurrent_statement}, {kw_end, tok_semicolon});
        while (set_member(s.first_concurrent_statement, token_kind())) concurrent_statement(local);
    }
    if (toc_roc) {
        u.toc_roc_port = nullptr;
        u.toc_roc_value = nullptr;
    }

    // An architecture qualifies as top only if no error has been counted and each generic has a
    // default, since nothing above a top unit could supply a value.
    a->top_flag = analyzer().diagnostics.error_count == 0 && generics_have_defaults(entity);
    // Binding runs whatever the flag says, and a failure clears it. It has to come before the code
    // file is popped, after all instances have been parsed.
    if (!bind_components(architecture)) a->top_flag = 0;
    pop_code_file(a->region);
    put_code_int(end_marker);

    unit_end(kw_architecture, name, "C0056 : Simple name must be the design name", stop);

    a->no_instance = u.no_instances;
    a->instance_only = u.instance_only;
    if (!u.no_instances) architecture->flags |= architecture_flag::has_instances;
    restore_use_scopes();
    u.current_unit = nullptr;
    // Two scopes were pushed, so two are popped: first the architecture's region, then the
    // entity's.
    pop_scope();
    pop_scope();
    check_follow(stop);
}

// ---------------------------------------------------------------- end of a region

void check_region_end(decl_list* region) {
    // Walks a finished region and descends into its processes and blocks, whose regions are
    // checked in the same way. A missing region counts as empty.
    if (!region) return;
    for (decl_cell* c = region->first; c; c = c->next) {
        decl_node* d = c->node;
        if (!d) continue;
        switch (d->kind) {
        case kind_process: check_region_end(d->as<process_payload>()->region); break;
        case kind_block: check_region_end(d->as<block_payload>()->region); break;
        case kind_subprogram:
            // Either flag is enough: a subprogram with a body, or a foreign one that is
            // implemented elsewhere, needs no message.
            if (!(d->flags & (subprogram_flag::has_body | subprogram_flag::foreign)))
                print_error(format_message(
                    "C0150 : Subprogram %s has no subprogram body declaration", get_name(d->name)));
            break;
        case kind_attribute: {
            attribute_payload* a = d->as<attribute_payload>();
            // Labels are declared by the statements that follow the attribute specification, so
            // names of this class can be resolved only now. Other classes are left alone.
            if (a->entity_class != entity_class_label) break;
            for (item_cell* i = a->entity_names; i; i = i->next) {
                // Entries already resolved are skipped. The others are looked up in this region
                // only, without the enclosing ones, and the node found replaces the unresolved
                // one.
                if (!i->node || i->node->kind != kind_unresolved) continue;
                if (decl_node* label = find_decl(region, i->node->name))
                    i->node = label;
                else
                    report_undefined_name(get_name(i->node->name));
            }
            break;
        }
        default: break;
        }
    }
}

}  // namespace tarn
