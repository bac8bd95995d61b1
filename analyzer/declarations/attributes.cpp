/*
 * Parses both forms that start with the word attribute: a colon after the identifier makes it a
 * declaration, anything else a specification. A specification gathers the named entities, their
 * class and the value, and then applies the effects of the special attributes to the current
 * design unit or to the named subprograms. Names that cannot be found are held as placeholders,
 * because whether that is an error depends on the class, which is read after them.
 */
#include "analyzer/declarations/attributes.h"

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/literals.h"
#include "analyzer/expressions/names.h"
#include "analyzer/units/packages.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/declarations/subtype_indications.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

// The result is a class code and need not be the kind of the named node: function gives kind_call
// and procedure kind_subprogram, which keeps the two apart. Literal, units, group and file belong
// to VHDL'93. Zero means that no class was recognised, and then the token is not consumed here.
int entity_class_keyword(const token_set* stop) {
    int kind = 0;
    switch (token_kind()) {
    case kw_entity: kind = kind_entity; break;
    case kw_architecture: kind = kind_architecture; break;
    case kw_configuration: kind = kind_configuration; break;
    case kw_procedure: kind = kind_subprogram; break;
    case kw_function: kind = kind_call; break;
    case kw_package: kind = kind_package; break;
    case kw_type: kind = kind_universal_type; break;
    case kw_subtype: kind = kind_subtype; break;
    case kw_constant: kind = kind_constant; break;
    case kw_signal: kind = kind_signal; break;
    case kw_variable: kind = kind_variable; break;
    case kw_component: kind = kind_component; break;
    case kw_label: kind = entity_class_label; break;
    case kw_literal: kind = vhdl93_mode() ? kind_enum_literal : 0; break;
    case kw_units: kind = vhdl93_mode() ? kind_secondary_unit : 0; break;
    case kw_group: kind = vhdl93_mode() ? entity_class_group : 0; break;
    case kw_file: kind = vhdl93_mode() ? kind_file_object : 0; break;
    default: break;
    }
    if (kind)
        accept_token();
    else
        check_follow(stop);
    return kind;
}

decl_node* visible_or_placeholder(int id) {
    decl_node* d = id > 0 ? lookup_ident(id) : nullptr;
    if (d) return d;
    // The placeholder remembers the name so that it can be reported later. Labels need this, since
    // an attribute specification stands before the statements that carry them.
    decl_node* placeholder = new_anon_node(kind_unresolved);
    placeholder->name = id > 0 ? id : id_anonymous;
    return placeholder;
}

// VHDL'93 also takes character literals and a signature that picks one overload; VHDL'87 takes an
// identifier or an operator string. The result can be null in VHDL'87 mode, so users of the entity
// list test each node.
decl_node* entity_designator(const token_set* stop) {
    int id = 0;
    if (vhdl93_mode()) {
        switch (token_kind()) {
        case tok_name: id = accept_identifier(stop); break;
        case tok_char: id = character_literal(stop); break;
        case tok_string:
            id = operator_id(analyzer().scanner.current.value);
            accept_token();
            break;
        default: break;
        }
        decl_node* node = visible_or_placeholder(id);
        if (token_kind() == tok_lbracket) {
            signature_record s = signature(stop);
            // The signature has been read by now in any case, which moves the parser past it; a
            // placeholder has no overloads to choose from.
            if (node->kind != kind_unresolved) {
                decl_node* chosen = resolve_signature(node, s);
                if (chosen) node = chosen;
            }
        }
        return node;
    }
    if (token_kind() == tok_name) return visible_or_placeholder(accept_identifier(stop));
    if (token_kind() == tok_string) {
        id = operator_id(analyzer().scanner.current.value);
        accept_token();
        decl_node* d = lookup_defined(id);
        return d;
    }
    return nullptr;
}

void attribute_specification_rest(int designator, const token_set* stop) {
    decl_node* spec = attribute_name(designator);
    attribute_payload* a = spec->as<attribute_payload>();
    LocalSet body;
    stop_set(body, stop, {}, {kw_is, tok_semicolon});
    {
        LocalSet local;
        stop_set(local, body, {}, {tok_name, tok_string, kw_others, kw_all, tok_colon});
        expect(kw_of, local);
    }
    std::uint32_t form = 0;
    // others_or_all records OTHERS or ALL in form and leaves it zero otherwise. An explicit list
    // therefore keeps form at zero.
    if (!others_or_all(form) && (token_kind() == tok_name || token_kind() == tok_string)) {
        LocalSet local;
        stop_set(local, body, {}, {tok_comma, tok_colon});
        for (;;) {
            decl_node* node = entity_designator(local);
            item_cell* cell = alloc_record<item_cell>();
            cell->node = node;
            // Names are linked in front, which reverses their order; the loops below treat each
            // cell on its own and do not depend on it.
            cell->next = a->entity_names;
            a->entity_names = cell;
            if (token_kind() != tok_comma) break;
            accept_token();
        }
    } else if (form == 0) {
        // No entity name, OTHERS or ALL before the colon.
        LocalSet local;
        stop_set(local, body, {}, {tok_colon});
        expect(tok_name, local);
    }
    {
        LocalSet local;
        stop_set(local, body, {}, {});
        set_add(local, kw_entity);
        expect(tok_colon, local);
    }
    a->entity_class = entity_class_keyword(body);
    // Clears the old form and the predefined mark before setting the new form, as both may be left
    // over in the flags.
    spec->flags =
        (spec->flags & ~(spec_flag::form_mask | attribute_flag::predefined_attribute)) | form;
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        expect(kw_is, local);
    }
    decl_node* type = nullptr;
    {
        // The value is analysed with the declared attribute type as the expected type, and
        // compatible_type then checks the outcome.
        ExpectedType context(a->attribute_type);
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        a->attribute_value = expression(local, &type);
    }
    compatible_type(type, a->attribute_type, true);
    expect(tok_semicolon, stop);

    const StandardCells& s = standard();
    decl_node* unit = design_units().current_unit;
    // The VITAL attributes mark the whole design unit, whichever entity is named. The value must
    // be locally static before static_value is asked for it, and a zero value, that is FALSE, sets
    // no flag.
    if (unit && (designator == s.vital_level0_id || designator == s.vital_level1_id) &&
        a->attribute_value && locally_static(a->attribute_value)) {
        if (static_value(a->attribute_value) != 0)
            unit->flags |=
                designator == s.vital_level0_id ? unit_flag::vital_level0 : unit_flag::vital_level1;
    }
    // An unknown label is no error at this point because labels are declared by later statements;
    // for the other classes the placeholder is reported now.
    if (a->entity_class != entity_class_label) {
        for (item_cell* c = a->entity_names; c; c = c->next)
            if (c->node && c->node->kind == kind_unresolved)
                report_undefined_name(get_name(c->node->name));
    }
    if (designator == id_foreign) {
        value_record* v =
            a->attribute_value ? folded_constant(a->attribute_value) : nullptr;
        for (item_cell* c = a->entity_names; c; c = c->next) {
            if (!c->node || c->node->kind != kind_subprogram) continue;
            c->node->flags |= subprogram_flag::foreign;
            // The string given for FOREIGN is kept as a name id in the profile. Without a folded
            // string value the subprogram is still marked foreign, but its profile is left alone.
            if (v && v->kind == value_string && v->text)
                c->node->as<subprogram_payload>()->profile = get_name_id(v->text);
        }
    }
}

}  // namespace

void attribute_item(const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_colon, kw_of, tok_semicolon});
    expect(kw_attribute, local);
    const int id = accept_identifier(local);
    if (token_kind() != tok_colon) {
        attribute_specification_rest(id, stop);
        return;
    }
    decl_node* attribute = declare(id, kind_attribute);
    // Separates a user-defined attribute from the predefined ones.
    attribute->flags &= ~attribute_flag::predefined_attribute;
    accept_token();
    LocalSet mark_stop;
    stop_set(mark_stop, stop, {}, {tok_semicolon});
    attribute->as<attribute_payload>()->attribute_type = type_mark(mark_stop);
    expect(tok_semicolon, stop);
}

}  // namespace tarn
