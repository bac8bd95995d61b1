/*
 * Parses an alias declaration and enters the alias in the current scope. The designator, optional
 * subtype, aliased name and optional signature are read first, and the kind of object behind the
 * name decides which of them are legal. The alias node is declared after the closing semicolon,
 * and an aliased enumeration or physical type then brings in aliases for its literals or units.
 */
#include "analyzer/declarations/aliases.h"

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/expressions/literals.h"
#include "analyzer/expressions/names.h"
#include "analyzer/units/packages.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/semantics/root_scope.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/declarations/subtype_indications.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/signals_read.h"

namespace tarn {

namespace {

// Yields the name id of the identifier, character literal or operator string. Zero means that no
// usable designator was read, and alias_declaration then declares the alias as anonymous.
int alias_designator(const token_set* stop) {
    switch (token_kind()) {
    case tok_name: return accept_identifier(stop);
    case tok_char: {
        const int id = character_literal(stop);
        return id > 0 ? id : 0;
    }
    case tok_string: {
        const int id = operator_id(analyzer().scanner.current.value);
        accept_token();
        return id;
    }
    default: syntax_error(stop, false, token_kind()); return 0;
    }
}

// A copy of the selected-name chain `x` in which a suffix naming `o` names
// `replacement` instead.
decl_node* rename_selected(decl_node* x, decl_node* o, decl_node* replacement) {
    if (!x || x->kind != kind_selected_name) return x == o ? replacement : x;
    // Copying keeps the original chain intact, since the alias of the type itself still points at
    // it. For work.p.colour and the literal red, the suffix colour becomes red and the prefix
    // work.p is copied as it stands.
    decl_node* copy = new_anon_node(kind_selected_name);
    copy->flags = x->flags;
    selected_name_payload* p = x->as<selected_name_payload>();
    selected_name_payload* c = copy->as<selected_name_payload>();
    c->suffix = p->suffix == o->name ? replacement->name : p->suffix;
    c->prefix = rename_selected(p->prefix, o, replacement);
    return copy;
}

decl_node* declare_alias(int name, bool overloadable) {
    return overloadable ? declare_new(name, kind_alias) : declare(name, kind_alias);
}

// Strips subtypes down to the base type, so an alias of a subtype of an enumeration also brings in
// the literals. Types other than enumeration and physical ones add nothing.
void implicit_aliases(decl_node* aliased, decl_node* object) {
    decl_node* type = object;
    while (type && type->kind == kind_subtype) type = type->as<subtype_payload>()->base;
    if (!type) return;
    item_cell* items = nullptr;
    if (type->kind == kind_enum_type)
        items = type->as<enum_type_payload>()->literals;
    else if (type->kind == kind_physical_type)
        items = type->as<physical_type_payload>()->secondary_units;
    else
        return;
    for (item_cell* c = items; c; c = c->next) {
        if (!c->node) continue;
        // Literals can be overloaded, hence the declare_new path: two aliased enumerations may
        // both contain the same literal.
        decl_node* alias = declare_alias(c->node->name, true);
        alias->flags |= alias_flag::nonobject;
        alias->as<alias_payload>()->aliased_name = rename_selected(aliased, object, c->node);
    }
}

}  // namespace

void alias_declaration(const token_set* stop) {
    LocalSet body;
    stop_set(body, stop, {}, {kw_is, tok_semicolon});
    {
        LocalSet local;
        stop_set(local, body, {}, {tok_name, tok_char, tok_string, tok_colon});
        expect(kw_alias, local);
    }
    int designator;
    {
        LocalSet local;
        stop_set(local, body, {}, {tok_colon});
        designator = vhdl93_mode() ? alias_designator(local) : accept_identifier(local);
    }
    decl_node* subtype = nullptr;
    // The subtype is mandatory in VHDL'87 and optional in VHDL'93, where the colon shows whether
    // one follows.
    if (!vhdl93_mode() || token_kind() == tok_colon) {
        expect(tok_colon, body);
        subtype = subtype_indication(body);
    }
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon, tok_lbracket});
        expect(kw_is, local);
    }
    decl_node* aliased;
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_lbracket, tok_semicolon});
        // The switch is on just while the aliased name is parsed. A signature in brackets is left
        // for the code further down, which is why the left bracket is in the stop set.
        ScopedSetting<bool> alias_switch(expressions().signature_switch, true);
        aliased = tarn::name(local);
    }
    if (!aliased) {
        report_undefined(nullptr);
        aliased = error_nodes().error_interface;
    }
    decl_node* object = name_object(aliased);
    const int object_kind = object ? object->kind : -1;
    const bool object_alias = is_object_kind(object_kind);
    if (!vhdl93_mode() && !object_alias)
        print_error("C0215 : Not expecting nonobject alias in VHDL'87 mode");
    if (subtype && !object_alias)
        print_error("C0213 : A subtype indication may not appear in a nonobject alias declaration");
    if (vhdl93_mode() && token_kind() == tok_lbracket) {
        if (object_alias)
            print_error("C0212 : A signature may not appear in a object alias declaration");
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        signature_record s = signature(local);
        // When no subprogram or literal fits the signature, the name found first stays as the
        // aliased one.
        if (decl_node* chosen = resolve_signature(aliased, s)) aliased = chosen;
    } else if (object_kind == kind_subprogram) {
        print_error("C0214 : Subprogram alias declarations must include a signature");
    }
    expect(tok_semicolon, stop);
    // With no subtype written, the alias takes the type of its object, so the compatibility test
    // below compares that type with itself.
    if (object_alias && !subtype) subtype = ident_type(aliased);
    const bool overloadable = object_kind == kind_subprogram || object_kind == kind_attribute ||
                              object_kind == kind_enum_literal;
    // Declaring the alias this late keeps its own name out of the scope while the aliased name is
    // looked up, so an alias may reuse the name that it stands for.
    decl_node* alias = declare_alias(designator > 0 ? designator : id_anonymous, overloadable);
    alias_payload* a = alias->as<alias_payload>();
    a->alias_subtype = subtype;
    a->aliased_name = aliased;
    if (!object_alias) alias->flags |= alias_flag::nonobject;
    if (object_alias) {
        if (!is_compatible(subtype, ident_type(aliased))) {
            print_error("C0050 : Type mismatch");
        } else if (subtype && subtype->kind == kind_constrained_array &&
                   subtype->as<array_type_payload>()->dimensions >= 2) {
            print_error("C0086 : Multi-demensional arrays are not allowed in an alias declaration");
        }
    }
    if (aliased->kind == kind_selected_name && object) implicit_aliases(aliased, object);
}

}  // namespace tarn
