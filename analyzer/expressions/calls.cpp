#include "analyzer/expressions/calls.h"

#include "analyzer/expressions/associations.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/literals.h"
#include "analyzer/expressions/names.h"
#include "analyzer/semantics/parameter_checks.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/expressions/primaries.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/expressions/aggregate_syntax.h"
#include "analyzer/declarations/subtype_indications.h"
#include "analyzer/semantics/call_name_checks.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

// Operators of the conversions between INTEGER and REAL.

// Predefined functions that convert a positional actual.
constexpr int id_to_integer_function = 494;
constexpr int id_to_real_function = 495;

bool is_text_io_call(int name) {
    return name == id_read || name == id_write || name == id_writeline;
}

// The owner of `region` when the name rules just selected it; the
// overload resolution then looks in that region only.
decl_node* owner_of(decl_list* region) {
    if (!region) return nullptr;
    decl_node* prefix = expressions().selection_prefix;
    return prefix && ident_scope(prefix) == region ? prefix : nullptr;
}

decl_node* conversion_attribute() {
    decl_node* attribute = lookup_ident_kind(id_conversion_attribute, kind_attribute);
    return attribute ? attribute : error_nodes().error_attribute;
}

// The expression of a qualified expression or allocator that begins with
// "(" already consumed: an aggregate or a parenthesized expression.
expr_node* qualified_operand(decl_node** type, const token_set* stop) {
    if (token_kind() == kw_others || element_name_choice_follows()) {
        decl_node* a = aggregate(stop);
        *type = ident_type(a);
        return primary_leaf(a);
    }
    LocalSet local;
    stop_set(local, stop, {}, {tok_bar, tok_arrow, tok_comma, kw_to, kw_downto, tok_rparen});
    expr_node* e = expression(local, type);
    const int next = token_kind();
    if (next == tok_arrow || next == tok_comma || next == tok_bar || next == kw_to ||
        next == kw_downto) {
        decl_node* a = aggregate_after_first(e, *type, stop);
        *type = ident_type(a);
        return primary_leaf(a);
    }
    expect(tok_rparen, stop);
    return e;
}

}  // namespace

decl_node* alias_target(decl_node* node) {
    if (node && node->kind == kind_alias) {
        decl_node* aliased = node->as<alias_payload>()->aliased_name;
        if (aliased) return aliased;
    }
    return node;
}

decl_node* function_call_by_name(const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_lparen});
    const int id = identifier(local);
    expressions().last_identifier = id;
    decl_node* subprogram = id > 0 ? lookup_ident(id) : nullptr;
    if (!subprogram) {
        report_undefined_name(get_name(id), "subprogram");
        subprogram = error_nodes().error_subprogram;
    }
    return function_call(nullptr, subprogram, stop);
}

namespace {

// The association list of a call, "(" current, parsed against the formals
// of `subprogram`; none without "(".
item_cell* call_actuals(decl_node* subprogram, const token_set* stop) {
    if (token_kind() != tok_lparen) return nullptr;
    ProcedureCallCleared cleared;
    LocalSet inner;
    stop_set(inner, stop, {}, {tok_rparen});
    expect(tok_lparen, inner);
    item_cell* formals = subprogram->kind == kind_subprogram
                             ? subprogram->as<subprogram_payload>()->parameters
                             : nullptr;
    item_cell* actuals = association_list(inner, false, formals);
    expect(tok_rparen, stop);
    return actuals;
}

// Completes the call node with the subprogram the actuals resolved to, or
// reports that none did.
void bind_call(decl_node* call, decl_node* subprogram, decl_node* resolved, item_cell* actuals) {
    call_payload* p = call->as<call_payload>();
    p->associations = actuals;
    if (resolved) {
        p->subprogram = resolved;
        if (!is_text_io_call(resolved->name))
            check_parameter_associations(resolved->as<subprogram_payload>()->parameters, actuals);
    } else {
        report_candidates(
            format_message("C0114 : couldn't resolve subprogram %s", get_name(subprogram->name)),
            actuals);
        p->subprogram = subprogram;
    }
}

// The literal of an enumeration type at a position, or none.
decl_node* enumeration_literal_at(decl_node* type, std::int32_t position) {
    if (!type || type->kind != kind_enum_type || !type->payload) return nullptr;
    for (item_cell* c = type->as<enum_type_payload>()->literals; c; c = c->next)
        if (c->node && c->node->as<value_record>()->integer == position) return c->node;
    return nullptr;
}

// An enumeration literal actual typed by the formal of a function that did
// not match: the literal of the same name of the other operand's type.
void retype_literal(expr_node*& operand, decl_node*& type, decl_node* other) {
    decl_node* wanted = base_type(other);
    decl_node* k = operand && operand->op == 0 ? operand->operand : nullptr;
    if (!k || !wanted || is_compatible(type, wanted) || k->kind != kind_constant ||
        k->name != id_anonymous || k->as<value_record>()->kind != value_integer)
        return;
    const decl_node* literal = enumeration_literal_at(base_type(type), k->as<value_record>()->integer);
    if (!literal || wanted->kind != kind_enum_type) return;
    for (item_cell* c = wanted->as<enum_type_payload>()->literals; c; c = c->next) {
        if (c->node && c->node->name == literal->name) {
            operand = new_leaf(enumeration_constant(c->node));
            type = ident_type(operand->operand);
            return;
        }
    }
}

// One or two positional actuals of an operator call as operands of the
// predefined operator; none for another list.
expr_node* predefined_operator_call(int name, item_cell* actuals, decl_node** type) {
    expr_node* operands[2] = {nullptr, nullptr};
    decl_node* types[2] = {nullptr, nullptr};
    int n = 0;
    for (item_cell* c = actuals; c; c = c->next, ++n) {
        const association_payload* a = c->node ? c->node->as<association_payload>() : nullptr;
        if (n == 2 || !a || a->formal) return nullptr;
        if (a->actual_kind == actual_name) {
            operands[n] = new_leaf(a->actual_name);
            types[n] = ident_type(a->actual_name);
        } else if (a->actual_kind == actual_expression) {
            operands[n] = a->actual_expr;
            types[n] = a->actual_type;
        } else {
            return nullptr;
        }
    }
    if (n == 2) {
        retype_literal(operands[1], types[1], types[0]);
        retype_literal(operands[0], types[0], types[1]);
    }
    return operator_operation(name, operands[0], types[0], operands[1], types[1], type);
}

// The operands of a predefined operator called in prefix form, each parsed
// as in the infix form: the first one's type is the second one's context.
expr_node* operator_operands(int name, const token_set* stop, decl_node** type) {
    LocalSet inner;
    stop_set(inner, stop, {}, {tok_rparen, tok_comma});
    expect(tok_lparen, inner);
    decl_node* left_type = nullptr;
    decl_node* right_type = nullptr;
    expr_node* left = expression(inner, &left_type);
    expr_node* right = nullptr;
    int count = 1;
    for (; token_kind() == tok_comma; ++count) {
        accept_token();
        ExpectedType context(left_type);
        right = expression(inner, &right_type);
    }
    expect(tok_rparen, stop);
    expr_node* tree =
        count <= 2 ? operator_operation(name, left, left_type, right, right_type, type) : nullptr;
    if (tree) return tree;
    print_error(format_message("C0114 : couldn't resolve subprogram %s", get_name(name)));
    *type = error_nodes().error_type;
    return new_leaf(error_nodes().error_interface);
}

// Whether a formal may be left without an actual; a file parameter never.
bool takes_default(const decl_node* formal) {
    return formal &&
           kind_in(formal->kind, {kind_variable, kind_signal, kind_generic_constant}) &&
           default_expr(formal);
}

// Whether a "(" after a call of `function` can only index its result: it
// returns an array and needs no actuals, and takes none at all or returns a
// type the context does not expect.
bool indexes_result_of(const decl_node* function) {
    const subprogram_payload* s = function->as<subprogram_payload>();
    decl_node* result = base_type(s->result_type);
    if (!result || !is_array_kind(result->kind)) return false;
    for (const item_cell* f = s->parameters; f; f = f->next)
        if (!takes_default(f->node)) return false;
    const context_cell* context = context_types();
    return !s->parameters || (context && !is_compatible(context->type, s->result_type));
}

// Whether the "(" after the name of `function` indexes the result of a call
// without actuals: so for every candidate of its name.
bool indexes_result(decl_node* function, decl_node* owner) {
    if (token_kind() != tok_lparen || expressions().procedure_call ||
        function->kind != kind_subprogram || !indexes_result_of(function))
        return false;
    auto fits = [](decl_node* candidate) {
        candidate = unalias(candidate);
        return !candidate || candidate->kind != kind_subprogram || indexes_result_of(candidate);
    };
    const int name = function->name;
    if (owner) {
        const decl_list* region = ident_scope(owner);
        for (const decl_cell* c = region ? region->first : nullptr; c; c = c->next)
            if (c->node && c->node->name == name && !fits(c->node)) return false;
    } else {
        visible_all_iteration it;
        for (decl_node* d = visible_all_begin(it, name); d; d = visible_all_next(it))
            if (!fits(d)) return false;
    }
    return true;
}

}  // namespace

decl_node* function_call(decl_list* region, decl_node* subprogram, const token_set* stop) {
    if (token_kind() == tok_tick) return subprogram;
    subprogram = alias_target(subprogram);
    // Taken before the actuals are parsed: their names reset the selection.
    decl_node* owner = owner_of(region);
    decl_node* call = new_anon_node(kind_call);
    const bool procedure_wanted = expressions().procedure_call;
    if (indexes_result(subprogram, owner)) {
        // The name part that follows indexes the call's result.
        bind_call(call, subprogram, resolve_subprogram(owner, subprogram->name, nullptr, true),
                  nullptr);
        return call;
    }
    item_cell* actuals = call_actuals(subprogram, stop);
    decl_node* resolved = resolve_subprogram(owner, subprogram->name, actuals, !procedure_wanted);
    bind_call(call, subprogram, resolved, actuals);
    return call;
}

expr_node* operator_call(const token_set* stop, decl_node** type) {
    const int name = operator_id(analyzer().scanner.current.value);
    expressions().last_identifier = name;
    accept_token();
    decl_node* function = lookup_ident(name);
    if (!function || function->kind != kind_subprogram) return operator_operands(name, stop, type);
    // A function that overloads the operator is called as any function;
    // when none matches the actuals, the predefined operator takes them.
    decl_node* call = new_anon_node(kind_call);
    item_cell* actuals = call_actuals(function, stop);
    decl_node* resolved =
        resolve_subprogram(nullptr, name, actuals, !expressions().procedure_call);
    if (!resolved)
        if (expr_node* tree = predefined_operator_call(name, actuals, type)) return tree;
    bind_call(call, function, resolved, actuals);
    call = check_name(name_part(call, stop));
    *type = ident_type(call);
    return primary_leaf(call);
}

expr_node* qualified_expression(decl_node* mark, decl_node** type, const token_set* stop) {
    ExpectedType context(mark);
    *type = mark;
    {
        LocalSet local;
        stop_set(local, stop, {sets().first_expression}, {kw_others, tok_rparen});
        expect(tok_lparen, local);
    }
    decl_node* expr_type = nullptr;
    expr_node* tree = qualified_operand(&expr_type, stop);
    compatible_type(expr_type, mark, true);
    if (expr_type && expr_type->kind == kind_constrained_array && mark &&
        mark->kind == kind_unconstrained_array) {
        decl_node* base = expr_type->as<array_type_payload>()->base_array;
        if (base && base->name == mark->name) *type = expr_type;
    }
    if (*type == expr_type) return tree;
    decl_node* wrapper = new_anon_node(kind_attribute_name);
    attribute_name_payload* p = wrapper->as<attribute_name_payload>();
    p->prefix = *type;
    p->attribute = conversion_attribute();
    p->parameter = tree;
    return new_leaf(wrapper);
}

expr_node* type_conversion(decl_node* mark, decl_node** type, const token_set* stop) {
    *type = mark;
    LocalSet inner;
    stop_set(inner, stop, {}, {tok_rparen});
    {
        LocalSet local;
        stop_set(local, inner, {sets().first_expression}, {});
        expect(tok_lparen, local);
    }
    ExpressionState& x = expressions();
    const StandardCells& s = standard();
    decl_node* expr_type = nullptr;
    expr_node* result;
    if (!x.positional_actual || token_kind() != tok_name) {
        expr_node* e;
        {
            NoExpectedType operand_alone;
            e = expression(inner, &expr_type);
        }
        if (is_related(expr_type, mark))
            result = e;
        else if (is_related(mark, s.integer_subtype) && is_related(expr_type, s.real_subtype))
            result = new_operation(op_to_integer, e, nullptr);
        else if (is_related(mark, s.real_subtype) && is_related(expr_type, s.integer_subtype))
            result = new_operation(op_to_real, e, nullptr);
        else {
            print_error("C0050 : Type mismatch");
            result = e;
        }
    } else {
        // A conversion in a positional actual may turn out to be the
        // conversion of a formal that is not visible here.
        const int id = analyzer().scanner.current.value;
        if (!lookup_ident(id)) {
            x.undefined_actual = id;
            declare(id, kind_unresolved);
        }
        expr_node* e = expression(inner, &expr_type);
        int function = 0;
        if (is_related(mark, s.integer_subtype))
            function = id_to_integer_function;
        else if (is_related(mark, s.real_subtype))
            function = id_to_real_function;
        decl_node* converter = function ? lookup_ident(function) : nullptr;
        result = converter ? new_leaf(single_argument_call(converter, e, expr_type)) : e;
    }
    expect(tok_rparen, stop);
    return result;
}

decl_node* allocator(const token_set* stop) {
    decl_node* allocated = declare(id_anonymous, kind_allocated_object);
    object_payload* p = allocated->as<object_payload>();
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_name});
        expect(kw_new, local);
    }
    LocalSet after_mark;
    stop_set(after_mark, stop, {}, {tok_tick, tok_lparen, kw_range});
    decl_node* mark = type_mark(after_mark);
    if (token_kind() == tok_tick) peek_tokens(1);
    if (token_kind() == tok_tick && peeked_token(0).kind == tok_lparen) {
        accept_token();
        ExpectedType context(mark);
        decl_node* type = nullptr;
        p->initial = expression(stop, &type);
        p->object_type = type;
        related_type(type, mark, true);
    } else {
        p->object_type = subtype_indication_rest(mark, stop);
    }
    if (!p->object_type || p->object_type->kind != kind_access_type) {
        decl_node* access = declare(id_anonymous, kind_access_type);
        access->as<access_type_payload>()->designated = p->object_type;
        p->object_type = access;
    }
    decl_node* designated = p->object_type->as<access_type_payload>()->designated;
    if (!p->initial && contains_unconstrained(designated))
        print_error("C0102 : Array allocator type must be constrained");
    return allocated;
}

decl_node* single_argument_call(decl_node* function, expr_node* expr, decl_node* type) {
    decl_node* association = new_anon_node(kind_association);
    association_payload* a = association->as<association_payload>();
    if (plain_operand(expr)) {
        a->actual_kind = actual_name;
        a->actual_name = expr->operand;
        a->actual_type = ident_type(expr->operand);
    } else {
        a->actual_kind = actual_expression;
        a->actual_expr = expr;
        a->actual_type = type;
    }
    item_cell* cell = alloc_record<item_cell>();
    cell->node = association;
    decl_node* call = new_anon_node(kind_call);
    call->as<call_payload>()->subprogram = function;
    call->as<call_payload>()->associations = cell;
    return call;
}

}  // namespace tarn
