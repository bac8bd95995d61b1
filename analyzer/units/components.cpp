/*
 * Parses component declarations, component specifications and binding indications into declaration
 * nodes and binding records. A configuration specification runs through component_specification,
 * then binding_indication, which calls entity_aspect for the bound unit and reads or defaults the
 * two maps. Scopes are pushed around the parts whose names depend on a component or entity and
 * must be popped in reverse order. Where a component, entity or architecture cannot be resolved, a
 * placeholder takes its place so that parsing can go on.
 */
#include "analyzer/units/components.h"

#include "analyzer/libraries/libraries.h"

#include "analyzer/expressions/associations.h"
#include "analyzer/units/binding.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/expressions/literals.h"
#include "analyzer/expressions/names.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/semantics/root_scope.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {

namespace {}  // namespace

void component_declaration(const token_set* stop) {
    // The stop sets in these parsers are built outward from the caller's set, adding the tokens
    // that may still follow at that point.
    LocalSet body;
    stop_set(body, stop, {}, {kw_end, tok_semicolon});
    {
        LocalSet local;
        stop_set(local, body, {}, {tok_name, kw_generic, kw_port, kw_is});
        expect(kw_component, local);
    }
    LocalSet head;
    stop_set(head, body, {}, {kw_generic, kw_port, kw_is});
    const int name = accept_identifier(head);
    // The component is declared before its own scope is pushed, so its name belongs to the
    // enclosing region.
    decl_node* component = declare(name, kind_component);
    component_payload* k = component->as<component_payload>();
    if (vhdl93_mode() && token_kind() == kw_is) accept_token();
    // The generics and ports are parsed inside this scope. It is kept in the payload because
    // configuration_specification pushes it again to read the maps.
    k->component_scope = new_decl_list();
    push_scope(k->component_scope, component);
    if (token_kind() == kw_generic) {
        LocalSet local;
        stop_set(local, body, {}, {kw_port});
        k->generics = generic_clause(nullptr, local);
    }
    if (token_kind() == kw_port) k->ports = port_clause(nullptr, body);
    {
        LocalSet local;
        stop_set(local, stop, {}, {kw_component, tok_name, tok_semicolon});
        expect(kw_end, local);
    }
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_name, tok_semicolon});
        expect(kw_component, local);
    }
    // The closing name is optional and read in VHDL-93 mode alone. Comparing name numbers is
    // enough to test that it repeats the component's name.
    if (vhdl93_mode() && token_kind() == tok_name) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        if (accept_identifier(local) != name)
            print_error("C0056 : Simple name must be the name of the component");
    }
    expect(tok_semicolon, stop);
    pop_scope();
}

decl_node* component_specification(const token_set* stop) {
    decl_node* spec = declare(id_anonymous, kind_config_spec);
    config_spec_payload* p = spec->as<config_spec_payload>();
    // The form bits are cleared first so that after others_or_all they describe this specification
    // alone.
    spec->flags &= ~spec_flag::form_mask;
    LocalSet local;
    stop_set(local, stop, {}, {tok_colon, tok_name});
    if (!others_or_all(spec->flags) && token_kind() == tok_name) {
        LocalSet list_stop;
        stop_set(list_stop, local, {}, {tok_comma});
        for (;;) {
            label_cell* cell = alloc_record<label_cell>();
            cell->name = accept_identifier(list_stop);
            // Labels are put in front, so the list runs backwards: u1, u2 is stored as u2, u1.
            cell->next = p->instances;
            p->instances = cell;
            if (token_kind() != tok_comma) break;
            accept_token();
        }
    }
    expect(tok_colon, stop);
    decl_node* component;
    {
        ExpectedKind wanted(kind_component);
        component = tarn::name(stop);
    }
    if (!component) {
        report_undefined(nullptr);
        // The placeholder keeps the component non-null, and configuration_specification reads its
        // kind without a test.
        component = error_nodes().error_component;
    }
    p->component = component;
    return spec;
}

void configuration_specification(const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_semicolon, kw_use, kw_generic, kw_port});
    expect(kw_for, local);
    decl_node* spec = component_specification(local);
    decl_node* component = spec->as<config_spec_payload>()->component;
    decl_list* scope = component->kind == kind_component
                           ? component->as<component_payload>()->component_scope
                           : nullptr;
    // A scope is pushed even when the component has none, which keeps the pop at the end balanced.
    push_scope(scope ? scope : error_nodes().empty_region, component);
    // Outside VHDL-93 mode the word use is mandatory and is taken here. In VHDL-93 mode it may be
    // missing, so binding_indication looks for it itself.
    if (!vhdl93_mode()) expect(kw_use, local);
    spec->as<config_spec_payload>()->binding = binding_indication(component, true, local);
    expect(tok_semicolon, stop);
    pop_scope();
}

// Outside VHDL-93 mode the caller must already have consumed use. With default_maps false, a map
// aspect that is not written stays null, as complete_binding expects for the maps it fills in. The
// result is non-null on all paths.
binding_record* binding_indication(decl_node* component, bool default_maps, const token_set* stop) {
    binding_record* b = nullptr;
    // The map aspects may follow the entity aspect.
    LocalSet aspect;
    stop_set(aspect, stop, {}, {kw_generic, kw_port});
    if (!vhdl93_mode()) {
        b = entity_aspect(aspect);
    } else if (token_kind() == kw_use) {
        accept_token();
        b = entity_aspect(aspect);
    } else {
        b = alloc_record<binding_record>();
    }
    decl_node* entity = entity_of_binding_target(b->entity);
    // The entity's region is opened so that its formals can be named in the map aspects. Without a
    // region the pointer is reset, which also records that nothing has to be popped and makes the
    // default maps positional.
    if (entity && entity->kind == kind_entity && entity->as<entity_payload>()->region)
        push_scope(entity->as<entity_payload>()->region, b->entity);
    else
        entity = nullptr;
    component_payload* k = component && component->kind == kind_component
                               ? component->as<component_payload>()
                               : nullptr;
    LocalSet local;
    stop_set(local, stop, {}, {kw_port});
    if (token_kind() == kw_generic) {
        if (!vhdl93_mode() && !b->entity)
            print_error("C0087 : An open binding indication can not have a map aspect");
        b->generic_map = generic_map_aspect(local, true, k ? k->generics : nullptr);
    } else if (default_maps && k && k->generics) {
        b->generic_map =
            default_map(k->generics, entity ? entity->as<entity_payload>()->generics : nullptr);
    }
    if (token_kind() == kw_port) {
        if (!vhdl93_mode() && !b->entity)
            print_error("C0087 : An open binding indication can not have a map aspect");
        b->port_map = port_map_aspect(stop, true);
    } else if (default_maps && k && k->ports) {
        b->port_map = default_map(k->ports, entity ? entity->as<entity_payload>()->ports : nullptr);
    }
    if (entity) pop_scope();
    return b;
}

// With entity, the record ends up with both an entity and an architecture, placeholders if need
// be. With configuration it gets the configuration or null, and with open neither field is set.
binding_record* entity_aspect(const token_set* stop) {
    binding_record* b = alloc_record<binding_record>();
    switch (token_kind()) {
    case kw_entity: {
        accept_token();
        LocalSet local;
        stop_set(local, stop, {}, {tok_lparen});
        ExpressionState& x = expressions();
        // Cleared before the name is parsed, so a region left by an earlier selected name is not
        // taken for this one, and saved right after.
        x.selection_region = nullptr;
        decl_node* entity;
        {
            ExpectedKind wanted(kind_entity);
            entity = selected_name(local);
        }
        decl_list* through = x.selection_region;
        if (!entity) {
            report_undefined("entity");
            entity = error_nodes().error_entity;
        } else if (entity->kind != kind_entity) {
            if (entity != error_nodes().error_entity)
                print_error("C0061 : Expecting an entity name");
            entity = error_nodes().error_entity;
        }
        // Stays -1 when no architecture is written in parentheses; for e(rtl) it becomes the name
        // number of rtl.
        int architecture_name = -1;
        if (token_kind() == tok_lparen) {
            accept_token();
            LocalSet inner;
            stop_set(inner, stop, {}, {tok_rparen});
            architecture_name = accept_identifier(inner);
            expect(tok_rparen, stop);
        }
        // The architecture is sought in the region the name was selected through, else in the
        // library or package that owns the entity. With neither, the current scopes serve.
        decl_list* region = through;
        decl_node* owner = nullptr;
        if (!region) {
            owner = scope_owner_of(entity);
            if (owner && (owner->kind == kind_library || owner->kind == kind_package))
                region = ident_scope(owner);
        }
        if (region) push_scope(region, owner);
        decl_node* architecture = find_architecture(entity, architecture_name);
        if (region) pop_scope();
        if (!architecture && entity != error_nodes().error_entity) {
            // An architecture analysed from a file of its own is loaded now.
            const int listed = load_architectures(entity, architecture_name);
            // The region was popped for the load and is pushed again so the second search runs
            // under the same scopes as the first. A result of -1 means there is no name to search
            // for.
            if (region) push_scope(region, owner);
            if (listed != -1) architecture = find_architecture(entity, listed);
            if (region) pop_scope();
        }
        if (!architecture) {
            // The placeholder is tied to the entity before the error is reported, so the code
            // below can treat it like a real architecture.
            const int id = architecture_name > 0 ? architecture_name : id_anonymous;
            architecture = declare(id, kind_architecture);
            architecture->as<architecture_payload>()->entity = entity;
            report_undefined_name(architecture_name > 0 ? get_name(architecture_name) : "unknown",
                                  "architecture");
        }
        b->architecture = architecture;
        // The architecture's own entity is preferred, which keeps the two fields of the binding
        // consistent.
        b->entity = architecture->as<architecture_payload>()->entity;
        if (!b->entity) b->entity = entity;
        break;
    }
    case kw_configuration: {
        accept_token();
        ExpectedKind wanted(kind_configuration);
        b->entity = tarn::name(stop);
        if (b->entity && b->entity->kind != kind_configuration) {
            // A placeholder was reported where it was made.
            if (b->entity->kind != kind_unresolved) report_undefined("configuration");
            // A unit of the wrong kind is dropped, so entity_of_binding_target sees no target and
            // not a foreign node.
            b->entity = nullptr;
        } else if (!b->entity) {
            report_undefined("configuration");
        }
        break;
    }
    case kw_open: accept_token(); break;
    default: syntax_error(stop, false, token_kind()); break;
    }
    return b;
}

}  // namespace tarn
