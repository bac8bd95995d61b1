/*
 * Parses names in one pass, resolving them as it reads. An entry function reads the first
 * identifier and looks it up. Shared steps then turn a parenthesis into a call where a subprogram
 * fits, and add selections, indexes, slices and attributes one at a time, each new node holding
 * the name so far as its prefix. The finished name goes through check_name. The expression state
 * shared by these functions carries the last identifier read and the region of the latest
 * selection, so both are overwritten by the next name. Errors are mostly reported and replaced by
 * error nodes so that parsing can go on.
 */
#include "analyzer/expressions/names.h"

#include <cstring>
#include <vector>

#include "analyzer/expressions/calls.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/literals.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/semantics/range_queries.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/syntax/scanner.h"
#include "analyzer/declarations/scalar_types.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/call_name_checks.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"
#include "analyzer/units/packages.h"
#include "analyzer/libraries/libraries.h"

namespace tarn {

ExpressionState& expressions() { return analyzer().expressions; }

// Turns the procedure_call flag off for the life of the object. The old value is kept and put back
// by the destructor, so nested uses restore correctly on any way out of the block.
ProcedureCallCleared::ProcedureCallCleared() : previous_(expressions().procedure_call) {
    expressions().procedure_call = false;
}

ProcedureCallCleared::~ProcedureCallCleared() { expressions().procedure_call = previous_; }

bool is_object_kind(int kind) {
    return kind == kind_signal || kind == kind_variable || kind == kind_generic_constant ||
           kind == kind_constant || kind == kind_file_object;
}

// The range test relies on the ids from id_transaction to id_structure being consecutive and
// belonging only to attributes without a parameter; an id inserted between them would change how a
// following parenthesis is parsed.
bool takes_no_parameter(int attribute) {
    return attribute == id_base || (attribute >= id_transaction && attribute <= id_structure);
}

namespace {

// With `named` false the flag has_suffix stays clear, which is how a selection by `all` (suffix 0)
// is told from one by a name.
decl_node* selected_node(decl_node* prefix, int suffix_id, bool named) {
    decl_node* s = new_anon_node(kind_selected_name);
    s->as<selected_name_payload>()->prefix = prefix;
    s->as<selected_name_payload>()->suffix = suffix_id;
    if (named) s->flags |= selected_name_flag::has_suffix;
    return s;
}

// A library whose units are found from the root region first.
bool is_root_library(const decl_node* p) {
    // Only the name is compared, not the kind, so the caller tests for kind_library separately
    // before it loads anything.
    return p->name == id_work || p->name == id_std ||
           p->name == analyzer().settings.working_library_id;
}

// The type an index expression of position `position` of array type `t`
// is parsed against; none past the array's indexes.
decl_node* index_type_at(decl_node* t, int position) {
    // Position counts from 0. For an array with two indexes, position 1 gives the second and
    // position 2 runs off the list and gives none, so a surplus index is parsed without a context
    // type.
    if (!t || !is_array_kind(t->kind)) return nullptr;
    const item_cell* index = t->as<array_type_payload>()->indexes;
    for (int i = 0; index && i < position; ++i) index = index->next;
    if (!index || !index->node) return nullptr;
    decl_node* n = index->node;
    // A constrained index subtype answers with the type of its range; an index without a
    // constraint answers with its own node.
    if (n->kind == kind_subtype && n->as<subtype_payload>()->constraint)
        return n->as<subtype_payload>()->constraint->range_type;
    return n;
}

// Peels off subtypes that carry a resolution, until the first node without one or without a base.
// A plain subtype in between stops the walk and is returned as it is.
decl_node* through_resolved(decl_node* t) {
    while (t && t->kind == kind_subtype && t->as<subtype_payload>()->resolution &&
           t->as<subtype_payload>()->base)
        t = t->as<subtype_payload>()->base;
    return t;
}

// The attribute has to be the whole expression, so b'range qualifies while the same attribute
// under an operator does not.
bool is_range_attribute(const expr_node* e) {
    if (!e || e->op != 0 || !e->operand || e->operand->kind != kind_attribute_name) return false;
    const decl_node* attribute = e->operand->as<attribute_name_payload>()->attribute;
    return attribute &&
           (attribute->name == id_range_attribute || attribute->name == id_reverse_range);
}

// "C0093" when a slice runs against the static direction of the array.
void check_slice_direction(decl_node* prefix, int token) {
    // Nothing is reported unless the prefix is a constrained array whose first index has a locally
    // static direction; the rest pass silently.
    decl_node* t = base_type(ident_type(prefix));
    if (!t || t->kind != kind_constrained_array) return;
    const item_cell* index = t->as<array_type_payload>()->indexes;
    if (!index || !index->node || index->node->kind != kind_subtype) return;
    const range_record* r = index->node->as<subtype_payload>()->constraint;
    if (!r || !r->direction_expr || !locally_static(r->direction_expr)) return;
    int direction = static_cast<int>(static_value(r->direction_expr));
    // A direction value of 1 means `to` and 0 means `downto`. For an array declared (7 downto 0)
    // the value is 0, so the slice (0 to 3) compares 0 with 1 and is reported.
    if (direction != (token == kw_to ? 1 : 0))
        print_error("C0093 : Slice direction must be the same as the array object");
}

// Does the token start a discrete range that is a type mark, alone or with
// a range constraint?
bool starts_subtype_range() {
    // Decides by looking ahead without consuming anything. In a(color) or a(integer range 0 to 3)
    // the type name is followed by a parenthesis or `range`, whereas in a(integer'left) a tick
    // follows and the text must be parsed as an expression.
    if (token_kind() != tok_name) return false;
    const decl_node* found = lookup_ident(analyzer().scanner.current.value);
    if (!found || !is_type_kind(found->kind)) return false;
    peek_tokens(1);
    const int next = peeked_token(0).kind;
    return next == tok_rparen || next == kw_range;
}

// "(" index {, index} ")" or "(" range ")" after `prefix`.
decl_node* index_or_slice(decl_node* prefix, const token_set* stop) {
    // The form is known only after the first expression: a range attribute or a direction after it
    // makes a slice, anything else an indexed name. That is why the directions are in the stop
    // set, so that `to` and `downto` end the expression without an error.
    decl_node* t = through_resolved(ident_type(prefix));
    LocalSet local;
    stop_set(local, stop, {sets().directions}, {tok_comma, tok_rparen});
    expect(tok_lparen, local);
    if (starts_subtype_range()) {
        decl_node* result = new_anon_node(kind_slice_name);
        result->as<slice_name_payload>()->prefix = prefix;
        LocalSet range_stop;
        stop_set(range_stop, stop, {}, {tok_rparen});
        result->as<slice_name_payload>()->range = discrete_range(range_stop);
        expect(tok_rparen, stop);
        return result;
    }
    decl_node* first_type = nullptr;
    expr_node* first;
    decl_node* index_type = index_type_at(t, 0);
    {
        // The braces limit the cleared flag to the first expression. The context type is pushed
        // only when there is one, and the pop has to repeat the same test to keep the stack
        // balanced.
        ProcedureCallCleared cleared;
        if (index_type) push_context_type(index_type);
        first = expression(local, &first_type);
        if (index_type) pop_context_type();
    }
    decl_node* result;
    // Handles a(b'range): the expression already parsed is converted into the range of the slice,
    // with no direction token to read.
    if (is_range_attribute(first)) {
        result = new_anon_node(kind_slice_name);
        result->as<slice_name_payload>()->prefix = prefix;
        result->as<slice_name_payload>()->range =
            range_attribute(alloc_record<range_record>(), first);
    } else if (token_kind() == kw_to || token_kind() == kw_downto) {
        check_slice_direction(prefix, token_kind());
        result = new_anon_node(kind_slice_name);
        result->as<slice_name_payload>()->prefix = prefix;
        LocalSet range_stop;
        stop_set(range_stop, stop, {}, {tok_rparen});
        // The left bound was consumed as `first`, so only the direction and the right bound are
        // still to be read.
        result->as<slice_name_payload>()->range =
            range_after_left_bound(first, first_type, range_stop);
    } else {
        result = new_anon_node(kind_indexed_name);
        indexed_name_payload* p = result->as<indexed_name_payload>();
        p->prefix = prefix;
        std::vector<decl_node*> types;
        // `tail` points at the link to fill next, so cells are appended in source order without a
        // special case for the first. `types` grows in step with the list, and index_to_call
        // depends on this pairing.
        expr_cell** tail = &p->indexes;
        bool mismatch = false;
        auto add = [&](expr_node* e, decl_node* type, decl_node* wanted) {
            expr_cell* cell = alloc_record<expr_cell>();
            cell->expr = e;
            *tail = cell;
            tail = &cell->next;
            types.push_back(type);
            // A mismatch is only remembered here. An index without an expected type is not
            // compared at all.
            if (wanted && !is_related(type, wanted)) mismatch = true;
        };
        add(first, first_type, index_type);
        for (int position = 1; token_kind() == tok_comma; ++position) {
            accept_token();
            decl_node* wanted = index_type_at(t, position);
            decl_node* type = nullptr;
            if (wanted) push_context_type(wanted);
            expr_node* e = expression(local, &type);
            if (wanted) pop_context_type();
            add(e, type, wanted);
        }
        // What looks like an index list may be the arguments of a function with the same name as
        // the prefix. The error is therefore held back until all indexes are read and the change
        // into a call has failed.
        if (mismatch && !index_to_call(result, types.data(), static_cast<int>(types.size())))
            print_error("C0050 : Type mismatch of array index");
    }
    expect(tok_rparen, stop);
    return result;
}

// prefix ' designator [ ( expression ) ] after the "'". Sets `ended` when
// the name ends before a "(" that follows; the node returned is then the
// prefix.
decl_node* attribute_suffix(decl_node* prefix, const char* undefined, bool* ended,
                            const token_set* stop) {
    // Called with the tick already consumed. `undefined` is a message format with one %s for the
    // attribute name.
    ExpressionState& x = expressions();
    LocalSet local;
    stop_set(local, stop, {}, {tok_lparen});
    decl_node* a = new_anon_node(kind_attribute_name);
    attribute_name_payload* p = a->as<attribute_name_payload>();
    p->prefix = prefix;
    const int id = identifier(local);
    if (id > 0) x.last_identifier = id;
    decl_node* attribute = id > 0 ? lookup_ident_kind(id, kind_attribute) : nullptr;
    if (!attribute) {
        // An unknown attribute is reported and replaced by a newly declared name that borrows the
        // payload of the error attribute, so later code that reads the payload finds one.
        attribute = declare(id > 0 ? id : id_anonymous, kind_unresolved);
        attribute->payload = error_nodes().error_attribute->payload;
        print_error(format_message(undefined, get_name(id)));
    }
    p->attribute = attribute;
    const bool predefined = (attribute->flags & attribute_flag::predefined_attribute) != 0;
    decl_node* parameter_type = nullptr;
    // The parenthesis is read as a parameter only for a predefined attribute that can take one.
    // After a user-defined attribute it is left in place, and name_part reads it as an index or
    // slice of the attribute's value.
    if (token_kind() == tok_lparen && predefined && !takes_no_parameter(attribute->name)) {
        ExpectedType context(ident_type(prefix));
        LocalSet inner;
        stop_set(inner, stop, {}, {tok_rparen});
        accept_token();
        p->parameter = expression(inner, &parameter_type);
        expect(tok_rparen, stop);
    }
    if (!predefined) return a;
    decl_node* result = check_attribute(a, parameter_type);
    if (token_kind() == tok_lparen) {
        *ended = true;
        return prefix;
    }
    return result;
}

// Steps after the first identifier of a name: a call, the suffixes, a
// signature, the checks.
decl_node* name_rest(int id, decl_node* n, bool replace_alias, const token_set* stop) {
    // `id` is the identifier just read and `n` what it stands for, or none. The two are separate
    // because `n` may not be a subprogram while `id` also names one.
    ExpressionState& x = expressions();
    LocalSet local;
    stop_set(local, stop, {}, {tok_lbracket, tok_tick});
    if (n && token_kind() == tok_lparen) {
        if (n->kind == kind_subprogram) {
            n = function_call(nullptr, n, local);
        } else if (n->kind != kind_signal && n->kind != kind_variable && n->kind != kind_constant &&
                   n->kind != kind_alias) {
            decl_node* function;
            {
                // The wanted kind applies to this lookup alone; the block ends it before the
                // arguments are parsed, whose names must not be limited to subprograms.
                ExpectedKind wanted(kind_subprogram);
                function = lookup_ident(id);
            }
            if (function && function->kind == kind_subprogram)
                n = function_call(nullptr, function, local);
        }
    }
    // For an undefined name the suffixes are still parsed, on an error node, so that their tokens
    // are consumed. The result is then dropped and the caller receives none.
    decl_node* result = name_part(n ? n : error_nodes().error_interface, local);
    if (!n) result = nullptr;
    if (vhdl93_mode() && token_kind() == tok_lbracket && !x.signature_switch) {
        // The qualification is needed because the variable hides the function of the same name
        // within its own initializer.
        signature_record signature = tarn::signature(local);
        // A signature is accepted only before a tick, where it picks one overload for the
        // attribute, as in f[integer return bit]'attr. If none can be chosen the name is kept
        // unresolved and parsing continues.
        if (token_kind() == tok_tick && result) {
            decl_node* chosen = resolve_signature(result, signature);
            result = attribute_name_after_prefix(chosen ? chosen : result, local);
        } else {
            print_error("C0162 : Not expecting signature in name");
        }
    }
    check_follow(stop);
    if (!result) return nullptr;
    result = check_name(result);
    if (result->kind == kind_attribute)
        print_error("C0092 : Expecting a name not an attribute name");
    // An alias of something other than an object, such as a type, is replaced by its target. An
    // alias of an object stays, so the caller still sees the alias node.
    if (replace_alias && result->kind == kind_alias) {
        decl_node* aliased = result->as<alias_payload>()->aliased_name;
        if (aliased && !is_object_kind(aliased->kind)) result = aliased;
    }
    return result;
}

}  // namespace

// Comparison is exact and on the whole text: "/=" gives 26 and is not taken for "/". Operators
// spelled as words, such as "and", are found as reserved names, and other text gives no_operator.
int operator_id(int literal) {
    const char* text = get_string(literal);
    static constexpr struct {
        const char* text;
        int id;
    } symbols[] = {{"=", 7},  {"/=", 26}, {"<", 9}, {"<=", 28}, {">", 10},  {">=", 27},
                   {"+", 14}, {"-", 15},  {"*", 3}, {"/", 16},  {"**", 22}, {"&", 12}};
    for (const auto& s : symbols)
        if (std::strcmp(text, s.text) == 0) return s.id;
    const name_entry* entry = core().names().find_name(text);
    if (entry && entry->kind == name_kind_reserved) return entry->id;
    return no_operator;
}

bool is_named_region(const decl_node* n) { return n && is_region_owner_kind(n->kind); }

int simple_name(const token_set* stop) { return identifier(stop); }

// Uses the last identifier stored in the shared state, so it must run before another name is
// parsed. A null `word` is reported as "identifier".
void report_undefined(const char* word) {
    report_undefined_name(get_name(expressions().last_identifier), word ? word : "identifier");
}

decl_node* name(const token_set* stop) {
    ExpressionState& x = expressions();
    LocalSet local;
    stop_set(local, stop, {}, {tok_dot, tok_lparen, tok_tick, tok_lbracket});
    int id;
    // A string in the place of a name is an operator symbol, as in "+"(a, b), and is looked up by
    // the operator's id.
    if (token_kind() == tok_string) {
        id = operator_id(analyzer().scanner.current.value);
        accept_token();
    } else {
        id = identifier(local);
    }
    x.last_identifier = id;
    decl_node* n = id > 0 ? lookup_ident(id) : nullptr;
    // Where an entity is expected and no dot follows, a visible declaration of another kind does
    // not settle the matter: a unit of the work library with that name takes precedence. Without
    // one, the first finding stays.
    if (expected_kind() == kind_entity && token_kind() != tok_dot &&
        (!n || n->kind != kind_entity)) {
        if (decl_node* unit = find_work_unit(id)) n = unit;
    }
    return name_rest(id, n, true, stop);
}

// The caller supplies the declaration, so the identifier is read without a lookup. An alias is
// kept here even when it stands for something other than an object.
decl_node* name_after_prefix(decl_node* prefix, const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_dot, tok_lparen, tok_tick, tok_lbracket});
    int id = identifier(local);
    expressions().last_identifier = id;
    return name_rest(id, prefix, false, stop);
}

namespace {

// A name of more components than statements may nest ends the analysis
// like deep nesting does, so that the checks on long names stay cheap.
decl_node* bounded_name(decl_node* name) {
    // Called after each added suffix, so the walk stops at the first excess component: a chain of
    // max_nesting nodes passes, and one more ends the analysis.
    int components = 0;
    for (decl_node* n = name; n; n = composite_name_prefix(n))
        if (++components > max_nesting)
            fatal("C0200 : Statements or expressions nested too deeply");
    return name;
}

}  // namespace

decl_node* name_part(decl_node* prefix, const token_set* stop) {
    ExpressionState& x = expressions();
    // Cleared first so that a name without a selection does not leave the region of an earlier
    // name behind.
    x.selection_prefix = nullptr;
    x.selection_region = nullptr;
    LocalSet local;
    stop_set(local, stop, {}, {tok_dot, tok_lparen, tok_tick});
    for (;;) {
        switch (token_kind()) {
        case tok_dot: prefix = bounded_name(selected_suffixes(prefix, local)); continue;
        case tok_tick: {
            accept_token();
            // A tick before a parenthesis begins a qualified expression, not an attribute. The
            // tick is consumed and the parenthesis left as the current token for the caller.
            if (token_kind() == tok_lparen) return prefix;
            bool ended = false;
            prefix = attribute_suffix(prefix, "C0044 : Undefined attribute %s", &ended, local);
            if (ended) return prefix;
            continue;
        }
        case tok_lparen: prefix = bounded_name(index_or_slice(prefix, local)); continue;
        default: break;
        }
        break;
    }
    check_follow(stop);
    return prefix;
}

// A return of 0 is ambiguous by itself: with `named` false it means `all`, with `named` true it
// follows a syntax error.
int suffix(bool* named, const token_set* stop) {
    *named = true;
    switch (token_kind()) {
    case kw_all:
        *named = false;
        accept_token();
        return 0;
    case tok_char: return character_literal(stop);
    case tok_string: {
        int id = operator_id(analyzer().scanner.current.value);
        accept_token();
        return id;
    }
    case tok_name: return identifier(stop);
    default: expect(tok_name, stop); return 0;
    }
}

decl_node* selected_suffixes(decl_node* prefix, const token_set* stop) {
    ExpressionState& x = expressions();
    LocalSet local;
    stop_set(local, stop, {}, {tok_dot});
    decl_node* reached = prefix;
    bool named = true;
    // Works in two phases. While the prefix is a named region each suffix is looked up at once;
    // after the first other node suffixes are only recorded. In work.pkg.rec.field, pkg is found
    // from work and rec in pkg, which gives a selected name, and field is then added on top
    // without a lookup.
    if (is_named_region(prefix) && token_kind() == tok_dot) {
        for (;;) {
            expect(tok_dot, local);
            const int id = suffix(&named, local);
            if (named) x.last_identifier = id;
            // Stored on every step, because the call built after the loop has to search the region
            // the subprogram was selected from.
            x.selection_region = ident_scope(prefix);
            if (prefix->kind == kind_package) add_unit_use(prefix);
            x.selection_prefix = prefix;
            const bool library = prefix->kind == kind_library;
            if (!named) {
                if (library) load_library(prefix);
                reached = selected_node(prefix, 0, false);
                break;
            }
            decl_node* result = nullptr;
            if (is_root_library(prefix)) {
                result = lookup_outermost(id);
                // The outermost lookup can return the prefix itself when the suffix repeats its
                // name. Dropping it leads on to the search inside the prefix and keeps the name
                // from selecting itself.
                if (result == prefix) result = nullptr;
                const int wanted = expected_kind();
                // Units of different kinds can share a name. If the one found is not of the
                // expected kind, the library is asked as well, and its unit wins only if the kind
                // fits.
                if (result && wanted != no_expected_kind && result->kind != wanted && library) {
                    load_unit(prefix, id);
                    decl_node* unit = find_decl(ident_scope(prefix), id);
                    if (unit && unit->kind == wanted) result = unit;
                }
            }
            if (!result) {
                // The unit has to be loaded before the search, which looks only at declarations
                // already in the library's scope.
                if (library) load_unit(prefix, id);
                result = find_decl(ident_scope(prefix), id);
            }
            if (!result) {
                print_error(
                    format_message("C0044 : Undefined suffix in selected name: %s", get_name(id)));
                result = error_nodes().error_interface;
            }
            // Leaves the loop with the parenthesis unread, so that function_call below parses the
            // arguments.
            if (result->kind == kind_subprogram && token_kind() == tok_lparen) {
                reached = result;
                break;
            }
            if (!is_named_region(result)) {
                reached = selected_node(prefix, id, true);
                break;
            }
            prefix = reached = result;
            if (token_kind() != tok_dot) break;
        }
        if (named && reached->kind == kind_subprogram)
            reached = function_call(x.selection_region, reached, local);
    }
    while (token_kind() == tok_dot) {
        accept_token();
        const int id = suffix(&named, local);
        if (named) x.last_identifier = id;
        reached = bounded_name(selected_node(reached, id, named));
    }
    return reached;
}

// Unlike `name`, accepts only dots after the first identifier, and reports an undefined one here,
// continuing with an error entity instead of returning none.
decl_node* selected_name(const token_set* stop) {
    ExpressionState& x = expressions();
    LocalSet local;
    stop_set(local, stop, {}, {tok_dot});
    const int id = identifier(local);
    x.last_identifier = id;
    decl_node* n = id > 0 ? lookup_ident(id) : nullptr;
    if (expected_kind() == kind_entity && token_kind() != tok_dot &&
        (!n || n->kind != kind_entity)) {
        if (decl_node* unit = find_work_unit(id)) n = unit;
    }
    if (!n) {
        print_error(format_message("C0044 : Undefined selected name: %s", get_name(id)));
        n = error_nodes().error_entity;
    }
    // The call is built first, so that the suffixes select from the function's result and not from
    // its own region.
    if (n->kind == kind_subprogram) n = function_call(nullptr, n, local);
    decl_node* result = selected_suffixes(n, local);
    check_follow(stop);
    return result;
}

decl_node* attribute_name_after_prefix(decl_node* prefix, const token_set* stop) {
    // The tick is optional, so a caller may stop before or after it.
    if (token_kind() == tok_tick) accept_token();
    bool ended = false;
    decl_node* result = attribute_suffix(prefix, "C0044 : Undefined attribute: %s", &ended, stop);
    if (ended) return result;
    if (result->kind != kind_attribute_name && token_kind() == tok_lparen) return result;
    // Further suffixes may follow the attribute, so control goes back to the general loop.
    return name_part(result, stop);
}

// Rewrites an indexed name as a function call in the same node, so pointers to it stay valid.
// `types` must hold the type of each index in list order. On false the node is unchanged.
bool index_to_call(decl_node* indexed, decl_node* const* types, int count) {
    indexed_name_payload* p = indexed->as<indexed_name_payload>();
    if (!p->prefix || p->prefix->name == id_anonymous) return false;
    const int name_id = p->prefix->name;
    decl_node* subprogram;
    {
        ExpectedKind wanted(kind_subprogram);
        subprogram = lookup_ident(name_id);
    }
    if (!subprogram || subprogram->kind != kind_subprogram) return false;
    item_cell* associations = nullptr;
    item_cell** tail = &associations;
    int i = 0;
    for (expr_cell* index = p->indexes; index && i < count; index = index->next, ++i) {
        decl_node* a = new_anon_node(kind_association);
        association_payload* ap = a->as<association_payload>();
        ap->actual_kind = 2;
        ap->actual_expr = index->expr;
        ap->actual_type = types[i];
        item_cell* cell = alloc_record<item_cell>();
        cell->node = a;
        *tail = cell;
        tail = &cell->next;
    }
    decl_node* function = resolve_subprogram(nullptr, subprogram->name, associations, true);
    if (!function) {
        // Only the association list built here is released; the index expressions are still used
        // by the indexed name.
        free_node_list(associations);
        return false;
    }
    call_payload* call = alloc_record<call_payload>();
    call->subprogram = function;
    call->associations = associations;
    // Kind and payload have to change together, since the kind tells how the payload is read. This
    // comes last, after every test that can fail.
    indexed->kind = kind_call;
    indexed->payload = call;
    return true;
}

}  // namespace tarn
