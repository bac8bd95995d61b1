/*
 * Parses a name used as a type, with any constraint after it, and turns it into declaration nodes.
 * type_name reads the identifier and its dot and tick suffixes, check_type_mark puts error_type in
 * place of anything that is not a type, and type_mark joins the two. subtype_indication builds on
 * that: it keeps a leading subprogram name as the resolution function, parses the mark, then a
 * range or index constraint. The mark is never null, even after an error, and subtype_indication
 * relies on this when it reads the mark's kind.
 */
#include "analyzer/declarations/subtype_indications.h"

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/declarations/array_types.h"
#include "analyzer/semantics/call_name_checks.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/names.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/semantics/root_scope.h"
#include "analyzer/declarations/scalar_types.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {

namespace {

int current_kind() { return current_token().kind; }

decl_node* error_type() { return error_nodes().error_type; }

// prefix ' attribute [ ( expression ) ]; `node` is the prefix. Sets `done`
// when the rule must end with the node it had before the attribute.
decl_node* attribute_suffix(decl_node* node, const token_set* stop, bool& done) {
    LocalSet local;
    set_assign(local, stop);
    set_add(local, tok_lparen);
    expect(tok_tick, local);
    decl_node* name = declare(id_anonymous, kind_attribute_name);
    auto* p = name->as<attribute_name_payload>();
    p->prefix = node;
    int id = accept_identifier(local);
    // A failed accept_identifier gives a negative id. The shared error attribute then stands in,
    // so no undefined name is reported on top of the syntax error.
    decl_node* attribute =
        id >= 0 ? lookup_ident_kind(id, kind_attribute) : error_nodes().error_attribute;
    if (!attribute) {
        // The placeholder borrows the error attribute's payload, so code that reads an attribute's
        // payload finds one here too.
        attribute = declare(id, kind_unresolved);
        attribute->payload = error_nodes().error_attribute->payload;
        report_undefined_name(get_name(id), "attribute");
    }
    p->attribute = attribute;
    bool predefined = attribute->flags & attribute_flag::predefined_attribute;
    decl_node* parameter_type = nullptr;
    // Only a predefined attribute that can take a parameter claims the parenthesis. Otherwise it
    // stays the current token for the caller, where it may open an index constraint.
    if (current_kind() == tok_lparen && predefined && !takes_no_parameter(attribute->name)) {
        ExpectedType expected(ident_type(node));
        LocalSet inner;
        set_assign(inner, stop);
        set_add(inner, tok_rparen);
        expect(tok_lparen, inner);
        p->parameter = expression(inner, &parameter_type);
        expect(tok_rparen, stop);
    }
    // An attribute that is not predefined skips check_attribute; the attribute name node itself is
    // the result.
    if (!predefined) return name;
    decl_node* result = check_attribute(name, parameter_type);
    if (result && result->kind != kind_attribute && current_kind() == tok_lparen) {
        done = true;
        return node;
    }
    return result ? result : name;
}

// An array subtype A for the index constraint of an array type mark.
decl_node* constrained_array(decl_node* mark, decl_node* array, const token_set* stop) {
    // If the mark is no array, the null index list and the mark as element type still let the
    // constraint be parsed and a node be built after the message.
    item_cell* index_list = nullptr;
    decl_node* element = mark;
    if (array && is_array_kind(array->kind)) {
        index_list = array->as<array_type_payload>()->indexes;
        element = array->as<array_type_payload>()->element_type;
    } else {
        print_error("C0072 : Typemark of index constraint must be an array type");
    }
    decl_node* a = declare(id_anonymous, kind_constrained_array);
    a->flags |= subtype_flag::constrains_base;
    auto* p = a->as<array_type_payload>();
    p->indexes = index_constraint(stop, index_list);
    p->element_type = element;
    p->base_array = array;
    // The count comes from the parsed constraint, not from the array type: two index cells give 2
    // dimensions.
    for (item_cell* cell = p->indexes; cell; cell = cell->next) ++p->dimensions;
    return a;
}

// Follows subtypes that carry a resolution function.
decl_node* through_resolved_subtypes(decl_node* type) {
    // Stops at the first subtype that lacks a resolution function or a base. For a resolved
    // subtype over a constrained array it yields the array, so callers can test the array beneath.
    while (type && type->kind == kind_subtype && type->payload) {
        auto* p = type->as<subtype_payload>();
        if (!p->resolution || !p->base) break;
        type = p->base;
    }
    return type;
}

}  // namespace

// Suffixes are taken from left to right, each working on the node built so far. Dot and tick join
// the stop set so that recovery from an error before them does not skip them.
decl_node* type_name(const token_set* stop, bool report) {
    LocalSet local;
    set_assign(local, stop);
    set_add(local, tok_dot);
    set_add(local, tok_tick);
    int id = accept_identifier(local);
    if (id < 0) {
        check_follow(stop);
        return error_type();
    }
    decl_node* node = report ? lookup_defined(id) : lookup_ident(id);
    // An unknown name still gets a node, so its suffixes can be parsed and check_type_mark has
    // something to reject.
    if (!node) node = declare(id, kind_unresolved);
    for (;;) {
        if (current_kind() == tok_dot) {
            node = selected_suffixes(node, local);
        } else if (current_kind() == tok_tick) {
            // T'left and T'(x) begin alike, so the token after the tick is peeked. Before a
            // parenthesis the loop ends with the tick still current, for the caller to parse.
            peek_tokens(1);
            if (peeked_token(0).kind == tok_lparen) break;  // a qualified expression
            bool done = false;
            decl_node* result = attribute_suffix(node, local, done);
            if (done) break;
            node = result;
        } else {
            break;
        }
    }
    // An alias whose target is not an object is replaced by that target, so a type alias passes
    // the test in check_type_mark. An alias of an object keeps its own node.
    if (node && node->kind == kind_alias && node->payload) {
        decl_node* aliased = node->as<alias_payload>()->aliased_name;
        if (aliased && !is_object_kind(aliased->kind)) node = aliased;
    }
    check_follow(stop);
    return node ? node : error_type();
}

decl_node* check_type_mark(decl_node* node, const token_set* stop) {
    // A selected name is only a node for the written name, so it is resolved before the kind is
    // tested.
    if (node && node->kind == kind_selected_name) node = resolve_selected(node);
    if (!node || !is_type_kind(node->kind)) {
        print_error("C0073 : Expecting a type or subtype");
        node = error_type();
    }
    check_follow(stop);
    return node;
}

decl_node* type_mark(const token_set* stop) { return check_type_mark(type_name(stop, true), stop); }

decl_node* element_subtype_indication(const token_set* stop) {
    decl_node* subtype = subtype_indication(stop);
    decl_node* base = base_type(subtype);
    if (!base || base->kind != kind_incomplete_type) return subtype;
    print_error(
        format_message("C0203 : Incomplete type %s used as an element type", get_name(base->name)));
    return analyzer().error_nodes.error_type;
}

decl_node* subtype_indication(const token_set* stop) {
    decl_node* resolved = nullptr;
    int function = -1;
    const token& t = current_token();
    if (t.kind == tok_name) {
        // Looks at the name without consuming it. A visible subprogram is taken as the resolution
        // function; any other name is left for type_mark. Only the function's id is kept here,
        // because choosing the function needs the type mark, which comes later in the source.
        decl_node* visible = lookup_ident(t.value);
        if (visible && visible->kind == kind_subprogram) {
            resolved = declare(id_anonymous, kind_subtype);
            function = accept_identifier(stop);
        }
    }
    LocalSet local;
    // The tokens that can begin a constraint join the stop set, so the check after the type mark
    // accepts them.
    set_union(stop, sets().first_constraint, local);
    decl_node* mark = type_mark(local);
    ExpectedType expected(mark);
    if (resolved) {
        auto* s = resolved->as<subtype_payload>();
        s->resolution = find_resolution_function(function, mark);
        // The subtype is kept even when no function is found. Its resolution is then null, and
        // through_resolved_subtypes stops at it.
        if (!s->resolution) report_undefined_name(get_name(function), "resolution function");
        if (mark->kind == kind_file_type || mark->kind == kind_access_type)
            print_error(
                "C0071 : A file or access subtype indication can not contain a resolution "
                "function");
    }
    decl_node* result = mark;
    if (current_kind() == kw_range) {
        // Looking through resolved subtypes also finds an array behind a resolution function. The
        // message does not end the rule: the range is still parsed and stored.
        decl_node* scalar = through_resolved_subtypes(mark);
        if (scalar && is_array_kind(scalar->kind))
            print_error("C0148 : Typemark of range constraint must be a scalar type");
        // A subtype made for the resolution function is reused. So `f T range 1 to 5` gives one
        // node with f as resolution, 1 to 5 as constraint and, set further down, T as base.
        if (!resolved) resolved = declare(id_anonymous, kind_subtype);
        resolved->as<subtype_payload>()->constraint = range_constraint(stop);
    } else if (current_kind() == tok_lparen) {
        // With a resolution function the array subtype becomes the base of
        // the resolved subtype.
        decl_node* array = constrained_array(mark, base_type(mark), stop);
        if (!no_null_index_range(array)) print_warning("C0006 : Index constraint is a NULL range");
        result = array;
    }
    if (resolved) {
        resolved->as<subtype_payload>()->base = result;
        result = resolved;
    }
    check_follow(stop);
    return result;
}

// With no constraint the mark comes back and `fill` is left as it was. With `fill` and a range the
// mark comes back too, and the constraint is found only in the caller's payload.
decl_node* subtype_indication_rest(decl_node* mark, const token_set* stop, subtype_payload* fill) {
    ExpectedType expected(mark);
    decl_node* result = mark;
    if (current_kind() == kw_range) {
        if (fill) {
            fill->base = mark;
            fill->constraint = range_constraint(stop);
        } else {
            decl_node* subtype = declare(id_anonymous, kind_subtype);
            subtype->as<subtype_payload>()->base = mark;
            subtype->as<subtype_payload>()->constraint = range_constraint(stop);
            result = subtype;
        }
    } else if (current_kind() == tok_lparen) {
        // An index constraint needs an array node of its own, and a subtype payload cannot take
        // its place.
        if (fill) fatal("C0034 : Internal error: subtype_indication.1");
        result = constrained_array(mark, through_resolved_subtypes(mark), stop);
    }
    check_follow(stop);
    return result;
}

}  // namespace tarn
