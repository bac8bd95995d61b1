/*
 * Parses type and subtype declarations and fills in their declaration nodes. type_declaration
 * finds or declares the node and type_definition picks the rule from the current token; the
 * record, access and file rules then set the node's kind and payload and parse the parts into it.
 * subtype_declaration works the other way round: subtype_indication yields a node, whose content
 * is then taken over by the declared one. Rules widen the stop set they are given with the tokens
 * at which they can go on themselves.
 */
#include "analyzer/declarations/type_declarations.h"

#include "analyzer/declarations/array_types.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/literals.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/declarations/scalar_types.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/declarations/subtype_indications.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {

namespace {}  // namespace

void optional_type_declaration(const token_set* stop) {
    if (token_kind() == kw_type) type_declaration(stop);
}

void type_declaration(const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {sets().first_type_definition}, {kw_is, tok_semicolon});
    expect(kw_type, local);
    const int id = declared_identifier(local);
    if (token_kind() == kw_is) {
        decl_node* type = lookup_ident(id);
        // A full declaration completes the incomplete type's own node, so access types that
        // already point to it see the definition. A name that is unknown or bound to something
        // else gets a new node.
        if (!type || type->kind != kind_incomplete_type) type = declare(id, kind_unresolved);
        LocalSet definition;
        stop_set(definition, stop, {}, {tok_semicolon});
        expect(kw_is, definition);
        // The guard lives to the end of this block, so it covers the definition but not the
        // closing semicolon.
        HiddenWhileDefined hidden(type);
        type_definition(type, definition);
    } else {
        declare(id, kind_incomplete_type);
    }
    expect(tok_semicolon, stop);
    check_follow(stop);
}

void type_definition(decl_node* type, const token_set* stop) {
    switch (token_kind()) {
    case tok_lparen:
    case kw_range: scalar_type_definition(type, stop); break;
    case kw_array:
    case kw_record: composite_type_definition(type, stop); break;
    case kw_access: access_type_definition(type, stop); break;
    case kw_file: file_type_definition(type, stop); break;
    // No definition begins here: the node keeps the kind it came with, unresolved or incomplete.
    default: check_follow(stop); break;
    }
}

// Makes one cell for each identifier, then gives them all the same subtype node: `a, b : T;` adds
// two cells. The returned address is the last cell's next link, where the following call appends.
item_cell** element_declaration(item_cell** tail, const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_comma, tok_colon, tok_semicolon});
    item_cell** end = tail;
    for (;;) {
        decl_node* element = new_anon_node(kind_record_element);
        element->name = declared_identifier(local);
        item_cell* cell = alloc_record<item_cell>();
        cell->node = element;
        *end = cell;
        end = &cell->next;
        if (token_kind() != tok_comma) break;
        accept_token();
    }
    expect(tok_colon, local);
    LocalSet subtype_stop;
    stop_set(subtype_stop, stop, {}, {tok_semicolon});
    decl_node* subtype = element_subtype_indication(subtype_stop);
    // `*tail` is the first cell made in this call, so elements of earlier declarations keep their
    // types. After `a : T1;`, the call for `b, c : T2;` reaches only b and c.
    for (item_cell* c = *tail; c; c = c->next) c->node->as<object_payload>()->object_type = subtype;
    if (base_type(subtype) && base_type(subtype)->kind == kind_unconstrained_array)
        print_error("C0235 : Record elements of an array type must be constrained");
    expect(tok_semicolon, stop);
    return end;
}

void record_type_definition(decl_node* type, const token_set* stop) {
    // The kind comes first because alloc_payload is given nothing but the node to choose the
    // payload by.
    type->kind = kind_record_type;
    alloc_payload(type);
    LocalSet local;
    stop_set(local, stop, {}, {tok_name, kw_end});
    expect(kw_record, local);
    item_cell** tail = &type->as<record_type_payload>()->elements;
    // The body runs at least once, so a record with no elements ends up in the checks of
    // element_declaration.
    do {
        tail = element_declaration(tail, local);
    } while (token_kind() == tok_name);
    LocalSet end_stop;
    stop_set(end_stop, stop, {}, {kw_record});
    expect(kw_end, end_stop);
    LocalSet name_stop;
    stop_set(name_stop, stop, {}, {tok_name});
    // The record's name may follow `end record` only in VHDL-93 mode, so a name joins the stop set
    // only then.
    expect(kw_record, vhdl93_mode() ? name_stop : stop);
    if (vhdl93_mode() && token_kind() == tok_name) {
        const int id = identifier(stop);
        if (id != type->name) print_error("C0056 : Simple name must be the name of the record");
    }
    check_follow(stop);
}

void access_type_definition(decl_node* type, const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_name});
    expect(kw_access, local);
    type->kind = kind_access_type;
    alloc_payload(type);
    // Unlike element_subtype_indication, this accepts an incomplete type, so `type link is access
    // cell;` works while cell is still incomplete.
    type->as<access_type_payload>()->designated = subtype_indication(stop);
}

void file_type_definition(decl_node* type, const token_set* stop) {
    type->kind = kind_file_type;
    alloc_payload(type);
    LocalSet local;
    stop_set(local, stop, {}, {kw_of, tok_name});
    expect(kw_file, local);
    LocalSet of_stop;
    stop_set(of_stop, stop, {}, {tok_name});
    expect(kw_of, of_stop);
    type->as<file_type_payload>()->file_of = type_mark(stop);
}

void subtype_declaration(const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {kw_is, tok_name, tok_semicolon});
    expect(kw_subtype, local);
    decl_node* subtype = declare(declared_identifier(local), kind_subtype);
    subtype->flags |= subtype_flag::declared;
    expect(kw_is, local);
    LocalSet indication_stop;
    stop_set(indication_stop, stop, {}, {tok_semicolon});
    decl_node* s;
    {
        HiddenWhileDefined hidden(subtype);
        s = subtype_indication(indication_stop);
    }
    // The declared node shares the payload. For `subtype S is integer range 1 to 5`, S holds base
    // and constraint directly, with no anonymous subtype in between. A mark that is itself a
    // subtype is shared in the same way.
    if (s && s->kind == kind_subtype) {
        subtype->payload = s->payload;
    } else if (s && is_array_kind(s->kind)) {
        // The kind must change with the payload, or an array payload would be read as a
        // subtype_payload.
        subtype->kind = s->kind;
        subtype->payload = s->payload;
    } else {
        // Any other mark, such as an enumeration type, has a payload of a different form, so it
        // becomes the base and no constraint is set.
        subtype->as<subtype_payload>()->base = s;
    }
    expect(tok_semicolon, stop);
    check_follow(stop);
}

}  // namespace tarn
