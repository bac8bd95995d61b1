/*
 * Parses a configuration declaration into a tree of config_item records that hangs off the
 * configuration node. configuration_declaration handles the head, the declarative items and the
 * closing `end`, and leaves the body to block_configuration. From there the parse recurses:
 * configuration_item looks past each `for` to choose between a nested block configuration and a
 * component configuration, and the latter may hold a block configuration again. Scopes of the
 * configured architecture or block stay pushed while its items are parsed, so that inner names
 * resolve there, and each rule must undo its own pushes and use-scope saves before it returns.
 */
#include "analyzer/units/configurations.h"

#include <cstdio>
#include <string>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/declarations/attributes.h"
#include "analyzer/units/binding.h"
#include "analyzer/units/components.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/libraries/libraries.h"
#include "analyzer/expressions/names.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/semantics/root_scope.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/declarations/scalar_types.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/visibility.h"
#include "core/context.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {

namespace {

config_item* block_configuration(decl_node* entity_hint, const token_set* stop);

// for component_specification [binding_indication ;] [block_configuration] end for ;
config_item* component_configuration(const token_set* stop) {
    // The caller, configuration_item, has already consumed the leading `for`, so parsing starts at
    // the instantiation list.
    config_item* item = alloc_record<config_item>();
    LocalSet body;
    stop_set(body, stop, {}, {kw_end, kw_for, tok_semicolon});
    decl_node* spec = component_specification(body);
    item->node = spec;
    config_spec_payload* sp = spec->as<config_spec_payload>();
    item->region = new_decl_list();
    push_scope(item->region, spec);
    const int t = token_kind();
    // VHDL-93 lets a binding indication start directly with a generic or port map; in the older
    // mode only `use` can open one. There `use` is consumed here, while in 93 mode it stays the
    // current token for binding_indication.
    const bool has_binding =
        vhdl93_mode() ? (t == kw_use || t == kw_generic || t == kw_port) : t == kw_use;
    if (has_binding) {
        if (!vhdl93_mode()) expect(kw_use, body);
        LocalSet local;
        stop_set(local, body, {}, {});
        sp->binding = binding_indication(sp->component, false, local);
        expect(tok_semicolon, body);
    }
    if (token_kind() == kw_for) {
        // The inner block configuration has to know which entity it configures. The binding just
        // parsed is taken if it names an entity; otherwise the binding of a specification already
        // in force for the same component is looked up in the enclosing regions. If neither
        // exists, hint stays null and the architecture checks below are skipped.
        binding_record* hint_binding = sp->binding && sp->binding->entity ? sp->binding : nullptr;
        if (!hint_binding) {
            decl_node* applied = find_spec_in_regions(
                id_anonymous, sp->component ? sp->component->name : id_anonymous);
            if (applied) hint_binding = applied->as<config_spec_payload>()->binding;
        }
        decl_node* hint = hint_binding ? entity_of_binding_target(hint_binding->entity) : nullptr;
        config_item* block = block_configuration(hint, body);
        item->nested = block;
        if (hint && block) {
            decl_node* spec_node = block->node;
            if (!spec_node || spec_node->kind != kind_architecture) {
                // Reached also when the block name was undefined, since block->node is then null.
                print_error("C0173 : Block configuration must configure an architecture body");
            } else if (decl_node* bound = hint_binding->architecture) {
                // Name and origin are compared instead of node addresses, so two different nodes
                // for the same architecture still match. If the binding names no architecture,
                // there is nothing to compare and this check does not run.
                if (bound->name != spec_node->name || bound->origin != spec_node->origin)
                    print_error(
                        "C0174 : Architecture of block configuration must be the same as "
                        "component's");
            }
        }
    }
    end_of_statement(kw_for, stop);
    pop_scope();
    return item;
}

// for: a block configuration when the name denotes neither a component
// nor an instance; otherwise a component configuration.
config_item* configuration_item(const token_set* stop) {
    // `for` alone does not tell the two forms apart, so the token after it is peeked at without
    // consuming anything. `for rtl`, with rtl an architecture, is a block configuration; `for u1 :
    // comp`, with u1 an instance, is a component configuration. `for all` and `for others` are no
    // names and take the second path, as does an undeclared name.
    peek_tokens(1);
    const auto& next = peeked_token(0);
    if (next.kind == tok_name && token_kind() == kw_for) {
        decl_node* d = lookup_ident(next.value);
        if (d && d->kind != kind_component && d->kind != kind_instance)
            return block_configuration(nullptr, stop);
    }
    expect(kw_for, stop);
    return component_configuration(stop);
}

// Parses one block configuration, with its `for` still pending. entity_hint is the entity bound by
// an enclosing component configuration, or null when the architecture or block is found by plain
// name lookup.
config_item* block_configuration(decl_node* entity_hint, const token_set* stop) {
    save_use_scopes();
    if (token_kind() == kw_for) accept_token();
    config_item* item = alloc_record<config_item>();
    LocalSet body;
    stop_set(body, stop, {}, {kw_end, kw_for, kw_use, tok_semicolon});
    // An architecture of the configured entity analysed from a file of its
    // own is loaded before its name is looked up.
    if (entity_hint && token_kind() == tok_name &&
        !find_architecture(entity_hint, analyzer().scanner.current.value))
        load_architectures(entity_hint, analyzer().scanner.current.value);
    decl_node* spec;
    {
        LocalSet local;
        stop_set(local, body, {}, {tok_lparen});
        spec = tarn::name(local);
    }
    if (!spec) report_undefined("block");
    // Architectures of different entities may share a name such as rtl, so the plain lookup can
    // return the wrong entity's node. With a hint, the architecture of that entity replaces it if
    // there is one.
    if (spec && spec->kind == kind_architecture && entity_hint) {
        decl_node* found = find_architecture(entity_hint, spec->name);
        if (found) spec = found;
    }
    if (token_kind() == tok_lparen) {
        accept_token();
        LocalSet local;
        stop_set(local, body, {}, {tok_rparen});
        range_record* range = discrete_range(local);
        if (range && range->kind == range_expr) {
            print_error("C0062 : An index specification must have a constant bounded range");
            // After the error the range becomes the integer range 0 to 0 without bound
            // expressions, so the record stored in index_range is no longer a range_expr.
            range->kind = range_integer;
            range->left_int = 0;
            range->right_int = 0;
            range->left_expr = nullptr;
            range->right_expr = nullptr;
        }
        item->index_range = range;
        expect(tok_rparen, body);
    }
    item->node = spec;
    // Counts the scopes pushed for the configured unit: up to 2 for an architecture (entity
    // region, then its own, which ends up innermost), 1 for a block, 0 for an unresolved name. The
    // unwinding loop at the end depends on it.
    int opened = 0;
    bool architecture = false;
    if (spec && spec->kind == kind_architecture) {
        architecture_payload* a = spec->as<architecture_payload>();
        decl_node* entity = a->entity;
        if (entity && entity->kind == kind_entity && entity->as<entity_payload>()->region) {
            push_scope(entity->as<entity_payload>()->region, entity);
            ++opened;
        }
        if (a->region) {
            push_scope(a->region, spec);
            ++opened;
        }
        // A second save, inside the one made on entry, covers the use clauses of the entity and
        // the architecture. It is restored only when `architecture` is set, so the two must stay
        // paired.
        save_use_scopes();
        architecture = true;
        if (entity && entity->kind == kind_entity)
            apply_use_clauses(entity->as<entity_payload>()->uses);
        apply_use_clauses(a->uses);
    } else if (spec && spec->kind == kind_block && spec->as<block_payload>()->region) {
        push_scope(spec->as<block_payload>()->region, spec);
        ++opened;
    }
    item->region = new_decl_list();
    push_scope(item->region, spec);
    while (token_kind() == kw_use) add_use_clause(body);
    while (token_kind() == kw_for) {
        config_item* nested = configuration_item(body);
        // Items are put in front, so the nested list runs in reverse source order: `for a`
        // followed by `for b` is kept as b, a.
        nested->next = item->nested;
        item->nested = nested;
    }
    // Pops the item's own region, pushed last; the `opened` scopes below it follow.
    pop_scope();
    if (architecture) restore_use_scopes();
    while (opened-- > 0) pop_scope();
    end_of_statement(kw_for, stop);
    restore_use_scopes();
    return item;
}

}  // namespace

void configuration_declaration(const token_set* stop) {
    LocalSet body;
    stop_set(body, stop, {}, {kw_for, kw_end, tok_semicolon});
    {
        LocalSet local;
        stop_set(local, body, {}, {tok_name, kw_of, kw_is});
        expect(kw_configuration, local);
    }
    LocalSet head;
    stop_set(head, body, {}, {kw_of, kw_is});
    const int name = accept_identifier(head);
    decl_node* configuration = declare(name, kind_configuration);
    // From here on the configuration counts as the current unit, identified by its name id.
    core().current_unit = name;
    print_progress(std::string("Compiling configuration ") + get_name(name));
    expect(kw_of, head);
    decl_node* entity;
    {
        ExpectedKind wanted(kind_entity);
        LocalSet local;
        stop_set(local, body, {}, {kw_is});
        entity = tarn::name(local);
    }
    if (!entity)
        report_undefined("entity");
    else if (entity->kind != kind_entity)
        print_error("C0061 : Expecting an entity name");
    expect(kw_is, body);
    save_use_scopes();
    configuration_payload* c = configuration->as<configuration_payload>();
    c->region = new_decl_list();
    push_scope(c->region, configuration);
    // Attribute, use and group items may come in any order; the first other token ends the loop
    // and is left for block_configuration.
    for (;;) {
        const int t = token_kind();
        if (t == kw_attribute)
            attribute_item(body);
        else if (t == kw_use || t == kw_group)
            entity_declarative_item(body);
        else
            break;
    }
    // No hint is passed, so the architecture name goes through ordinary lookup, with neither the
    // loading step nor the replacement by the hinted entity's architecture.
    c->block_config = block_configuration(nullptr, body);
    {
        LocalSet local;
        stop_set(local, stop, {}, {kw_configuration, tok_name, tok_semicolon});
        expect(kw_end, local);
    }
    // Only VHDL-93 allows the word `configuration` after `end`. The name behind it is optional in
    // both modes but has to repeat the declared one.
    if (vhdl93_mode() && token_kind() == kw_configuration) accept_token();
    if (token_kind() == tok_name) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        if (accept_identifier(local) != name)
            print_error("C0056 : Simple name must be the configuration name");
    }
    expect(tok_semicolon, stop);
    restore_use_scopes();
    pop_scope();
}

}  // namespace tarn
