/*
 * Parses array type definitions and index constraints. array_type_definition reads the indexes
 * through array_index, and the first index settles whether the array is constrained; only then
 * does the type node get its kind and payload. index_constraint builds a fresh chain of index
 * subtypes for a constraint on an existing array type. The node passed in is filled in place and
 * belongs to the caller.
 */
#include "analyzer/declarations/array_types.h"

#include "analyzer/syntax/diagnostics.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/declarations/scalar_types.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/declarations/subtype_indications.h"
#include "analyzer/declarations/type_declarations.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"

namespace tarn {

void composite_type_definition(decl_node* type, const token_set* stop) {
    switch (token_kind()) {
    case kw_array: array_type_definition(type, stop); break;
    case kw_record: record_type_definition(type, stop); break;
    default: syntax_error(stop, true, token_kind()); break;
    }
}

namespace {

// Marks an array whose first index has not been read yet; array_index replaces it with the form of
// that index.
constexpr int array_kind_open = -1;

// Whether the type mark that is the current token begins a qualified
// expression, the left bound of a range: T'( ... ).
bool qualified_expression_follows() {
    // Peeking consumes nothing, so whichever branch array_index takes still starts at the type
    // mark.
    peek_tokens(2);
    return peeked_token(0).kind == tok_tick && peeked_token(1).kind == tok_lparen;
}

// One index of an array type definition. `kind` is the array's kind, open
// until the first index decides it.
decl_node* array_index(int* kind, const token_set* stop) {
    const bool first = *kind == array_kind_open;
    int form = kind_constrained_array;
    decl_node* item;
    decl_node* visible =
        token_kind() == tok_name ? lookup_ident(analyzer().scanner.current.value) : nullptr;
    // A name that is not a type, such as the constant N in N downto 0, begins an ordinary range
    // and goes to the last branch.
    if (visible && is_type_kind(visible->kind) && !qualified_expression_follows()) {
        LocalSet local;
        stop_set(local, stop, {sets().directions}, {kw_range, tok_lparen});
        decl_node* mark = type_name(local, true);
        if (token_kind() != kw_range) {
            // The mark stands without the word range after it, so the base comes from the type of
            // the resulting range and not directly from the mark.
            item = declare(id_anonymous, kind_subtype);
            range_record* range = discrete_range_after_name(mark, stop);
            range->next_range = nullptr;
            item->as<subtype_payload>()->constraint = range;
            item->as<subtype_payload>()->base = range->range_type;
        } else {
            // The bounds after range are analysed with the mark as their expected type, which
            // settles overloaded literals.
            ExpectedType context(mark);
            LocalSet range_stop;
            stop_set(range_stop, stop, {sets().first_expression}, {tok_box});
            expect(kw_range, range_stop);
            if (token_kind() == tok_box) {
                accept_token();
                form = kind_unconstrained_array;
                // An index like natural range <> has no bounds to store, so the type mark itself
                // becomes the item and no anonymous subtype is made.
                item = mark;
            } else {
                item = declare(id_anonymous, kind_subtype);
                range_record* range = range_definition(stop);
                range->next_range = nullptr;
                item->as<subtype_payload>()->base = mark;
                item->as<subtype_payload>()->constraint = range;
            }
        }
    } else {
        item = declare(id_anonymous, kind_subtype);
        range_record* range = discrete_range(stop);
        range->next_range = nullptr;
        item->as<subtype_payload>()->constraint = range;
        item->as<subtype_payload>()->base = range->range_type;
    }
    // Later indexes must have the form of the first. In (natural range <>, 0 to 3) the first makes
    // the array unconstrained, the second is reported, and the kind stays unconstrained.
    if (first)
        *kind = form;
    else if (form != *kind)
        print_error("C0067 : Ambiguous array definition; constrained or unconstrained");
    return item;
}

}  // namespace

void array_type_definition(decl_node* type, const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_lparen, tok_rparen, tok_comma, kw_of});
    expect(kw_array, local);
    expect(tok_lparen, local);
    int kind = array_kind_open;
    item_cell* indexes = nullptr;
    std::int32_t dimensions = 0;
    for (;;) {
        decl_node* item = array_index(&kind, local);
        item_cell* cell = alloc_record<item_cell>();
        cell->node = item;
        cell->next = indexes;
        indexes = cell;
        ++dimensions;
        if (token_kind() != tok_comma) break;
        accept_token();
    }
    expect(tok_rparen, local);
    LocalSet of_stop;
    stop_set(of_stop, stop, {}, {tok_name});
    expect(kw_of, of_stop);
    // alloc_payload receives nothing but the node, so the kind has to be set before the call.
    type->kind = kind;
    alloc_payload(type);
    array_type_payload* a = type->as<array_type_payload>();
    a->dimensions = dimensions;
    a->element_type = element_subtype_indication(stop);
    // Cells were pushed on the front while parsing; reversing them restores source order, so that
    // the first index comes first.
    a->indexes = reverse_chain(indexes);
    decl_node* element = base_type(a->element_type);
    if (element && element->kind == kind_unconstrained_array)
        print_error("C0236 : Array elements of an array type must be constrained");
}

item_cell* index_constraint(const token_set* stop, item_cell* index_list) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_comma, tok_rparen});
    expect(tok_lparen, local);
    item_cell* first = nullptr;
    // Appending through the tail pointer keeps the cells in source order without a reversal at the
    // end.
    item_cell** tail = &first;
    const item_cell* index = index_list;
    for (;;) {
        decl_node* subtype = new_anon_node(kind_subtype);
        range_record* range;
        if (index) {
            decl_node* type = ident_type(index->node);
            {
                ExpectedType context(type);
                range = discrete_range(local);
            }
            // The range takes the type of the matching index, whatever type its bounds had: 0 to 7
            // on a natural index becomes a range of natural.
            range->range_type = type;
            subtype->as<subtype_payload>()->base = type;
            index = index->next;
        } else {
            // Reached when index_list is null or has run out. With one index item and two ranges,
            // the second range is typed as integer.
            range = discrete_range(local);
            range->range_type = standard().integer_subtype;
            subtype->as<subtype_payload>()->base = standard().integer_subtype;
        }
        subtype->as<subtype_payload>()->constraint = range;
        item_cell* cell = alloc_record<item_cell>();
        cell->node = subtype;
        *tail = cell;
        tail = &cell->next;
        if (token_kind() != tok_comma) break;
        accept_token();
    }
    expect(tok_rparen, stop);
    return first;
}

}  // namespace tarn
