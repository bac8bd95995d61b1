/*
 * Parses expressions by recursive descent, one function per precedence level, and builds each tree
 * together with its type in a single pass. Control runs from expression through relation,
 * shift_expression, simple_expression and term down to factor, which gets its operands from
 * primary. An infix operation ends in operation, which asks resolve_operator for a visible user
 * function and otherwise lets predefined_type check and type it. While a right operand is parsed,
 * the type of the left one is on the context stack, so overloaded names and literals can resolve
 * against it. A primary parsed ahead waits in the shared ExpressionState until the next factor
 * takes it.
 */
#include "analyzer/expressions/expressions.h"

#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/expressions/literals.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/expressions/primaries.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

// Zero means that the token is no operator of this level, and callers use the result directly as a
// branch or loop condition. It cannot clash with an operator number, as op2index accepts only 1 to
// 29. The four functions below follow the same convention.
int relational_operator(int token) {
    switch (token) {
    case tok_eq: return op_eq;
    case tok_ne: return op_ne;
    case tok_lt: return op_lt;
    case tok_le: return op_le;
    case tok_gt: return op_gt;
    case tok_ge: return op_ge;
    default: return 0;
    }
}

int shift_operator(int token) {
    switch (token) {
    case kw_sll: return op_sll;
    case kw_srl: return op_srl;
    case kw_sla: return op_sla;
    case kw_sra: return op_sra;
    case kw_rol: return op_rol;
    case kw_ror: return op_ror;
    default: return 0;
    }
}

// Covers infix use only: simple_expression consumes a leading plus or minus before it parses the
// first term.
int adding_operator(int token) {
    switch (token) {
    case tok_plus: return op_add;
    case tok_minus: return op_sub;
    case tok_ampersand: return op_cat;
    default: return 0;
    }
}

// The tighter operators **, abs and not are absent here because factor handles them itself.
int multiplying_operator(int token) {
    switch (token) {
    case tok_star: return op_mul;
    case tok_slash: return op_div;
    case kw_mod: return op_mod;
    case kw_rem: return op_rem;
    default: return 0;
    }
}

// Lists all six operators although they may not be mixed freely; expression decides which may
// follow which.
int logical_operator(int token) {
    switch (token) {
    case kw_and: return op_and;
    case kw_or: return op_or;
    case kw_xor: return op_xor;
    case kw_nand: return op_nand;
    case kw_nor: return op_nor;
    case kw_xnor: return op_xnor;
    default: return 0;
    }
}

decl_node* error_type() { return error_nodes().error_type; }

// The error type is one shared node, so comparing pointers is enough.
bool is_error(const decl_node* t) { return t == error_nodes().error_type; }

// Returns the type itself or null, so the result serves as a condition.
decl_node* boolean_or_bit(decl_node* t) {
    const StandardCells& s = standard();
    return is_related(t, s.boolean_type) || is_related(t, s.bit_type) ? t : nullptr;
}

// The type of a logical operation with the predefined operator.
decl_node* logical_type(decl_node* left, decl_node* right) {
    // Only the right operand is tested for BOOLEAN, BIT or an array of them. The left one is
    // covered by the comparison with the right one at the end, whose result is also the type after
    // a report.
    decl_node* r = base_type(right);
    bool fits = r && (boolean_or_bit(r) ||
                      (is_array_kind(r->kind) && boolean_or_bit(element_base_type(r))));
    if (!fits) print_error("C0094 : Improper operand types for logical operator");
    return compatible_type(left, right, true);
}

// The right operand only gives the distance, so the result is the base type of the left one, even
// after a report. Without a base type the error type stands in.
decl_node* shift_type(decl_node* left, decl_node* right) {
    decl_node* l = base_type(left);
    if (!l || !is_array_kind(l->kind) || !boolean_or_bit(element_base_type(l)))
        print_error("C0158 : Improper left operand type for shift operator");
    if (!is_compatible(right, standard().integer_subtype))
        print_error("C0159 : Shift operators require a integer right operand");
    return l ? l : error_type();
}

decl_node* adding_type(decl_node* left, decl_node* right) {
    decl_node* l = base_type(left);
    int cls = type_class(left);
    // Enumeration types are ruled out by kind, in addition to the class test, which admits classes
    // up to value_real. After the report the left type is returned, so the enclosing expression
    // still has a type to go on with.
    if ((l && l->kind == kind_enum_type) || cls > value_real) {
        print_error("C0094 : Improper types for adding operators");
        return left;
    }
    return compatible_type(left, right, true);
}

// The argument must already be known to be an array, as its payload is read without a check.
decl_node* element_type_of(decl_node* array) {
    return array->as<array_type_payload>()->element_type;
}

// The array type of a concatenation: the operands' named array type, else
// a new anonymous unconstrained array of the element type.
decl_node* concatenation_type(decl_node* left, decl_node* right) {
    decl_node* l = base_type(left);
    decl_node* r = base_type(right);
    // An operand that is already in error yields the error type without another report.
    if (!l || !r || is_error(l) || is_error(r)) return error_type();
    const bool l_array = is_array_kind(l->kind), r_array = is_array_kind(r->kind);
    decl_node* element;
    decl_node* result = nullptr;
    // Only a constrained array has a base array to offer. Any other kind gives null and leaves the
    // choice to the other operand or to the anonymous array built at the end.
    auto constrained_base = [](decl_node* t) {
        return t->kind == kind_constrained_array ? t->as<array_type_payload>()->base_array
                                                 : nullptr;
    };
    // Each operand may be an array or a single element. Two arrays are compared as arrays, and the
    // left one's base is preferred. With one array, its element type is compared with the other
    // operand. With none, the operands are compared with each other and become the elements, so
    // '1' & '0' of type BIT gives a new array of BIT.
    if (l_array && r_array) {
        compatible_type(l, r, true);
        element = element_type_of(l);
        result = constrained_base(l);
        if (!result) result = constrained_base(r);
    } else if (l_array) {
        compatible_type(element_type_of(l), r, true);
        element = element_type_of(l);
        result = constrained_base(l);
    } else if (r_array) {
        compatible_type(l, element_type_of(r), true);
        element = element_type_of(r);
        result = constrained_base(r);
    } else {
        compatible_type(l, r, true);
        element = left;
    }
    // The length of a concatenation is the sum of its operands' lengths, so a base array that is
    // not unconstrained is dropped as a result type.
    if (result && result->kind != kind_unconstrained_array) result = nullptr;
    if (result) return result;
    decl_node* array = declare(id_anonymous, kind_unconstrained_array);
    array_type_payload* a = array->as<array_type_payload>();
    // The new type has one dimension, indexed by INTEGER, and no bounds.
    a->dimensions = 1;
    a->element_type = element;
    item_cell* index = alloc_record<item_cell>();
    index->node = standard().integer_subtype;
    a->indexes = index;
    return array;
}

// Works as a table of accepted pairs tried in order; a pair that matches no line reaches the
// report. Physical types are recognised by kind, universal integer and real by the name of the
// base type. With T physical and n a universal number, T * n and T / n give T, and n * T gives T,
// but n / T is refused.
decl_node* multiplying_type(decl_node* left, decl_node* right, int op) {
    if (is_error(left) || is_error(right)) return error_type();
    decl_node* l = element_base_type(left);
    decl_node* r = element_base_type(right);
    const bool l_physical = l && l->kind == kind_physical_type,
               r_physical = r && r->kind == kind_physical_type;
    const bool l_ui = l && l->name == id_universal_integer,
               r_ui = r && r->name == id_universal_integer;
    const bool l_ur = l && l->name == id_universal_real, r_ur = r && r->name == id_universal_real;
    if (l_physical && (r_ui || r_ur)) return left;
    // Dividing two physical values cancels the unit and leaves a plain number. Their product has
    // no line here and is reported.
    if (l_physical && r_physical && op == op_div) return standard().universal_integer_type;
    if (l_ui && r_ui) return left;
    // When integer and real meet, the real side gives the type, here and two lines below.
    if (l_ui && r_ur) return right;
    if (l_ui && r_physical && op == op_mul) return right;
    if (l_ur && (r_ur || r_ui)) return left;
    if (l_ur && r_physical && op == op_mul) return right;
    print_error("C0094 : Invalid operand type for multiplying operator");
    return standard().universal_integer_type;
}

// Both operands must be related to INTEGER. The left type is the result, or INTEGER itself after a
// report.
decl_node* remainder_type(decl_node* left, decl_node* right) {
    decl_node* integer = standard().integer_subtype;
    if (!is_related(left, integer) || !is_related(right, integer)) {
        print_error("C0094 : Improper operand types for MOD or REM");
        return integer;
    }
    return left;
}

// The result follows the left operand alone: a wrong exponent is reported but keeps the left type,
// while a wrong left operand gives the error type.
decl_node* power_type(decl_node* left, decl_node* right) {
    const StandardCells& s = standard();
    decl_node* result = left;
    if (!is_related(left, s.integer_subtype) && !is_related(left, s.real_subtype)) {
        print_error("C0095 : Left operand of ** must be an integer or real type");
        result = error_type();
    }
    if (!is_related(right, s.integer_subtype))
        print_error("C0096 : Right operand of ** must be an integer type");
    return result;
}

// The type of an operation under the predefined operator, with its checks.
decl_node* predefined_type(int op, decl_node* left, decl_node* right) {
    switch (op) {
    case op_and:
    case op_or:
    case op_xor:
    case op_nand:
    case op_nor:
    case op_xnor: return logical_type(left, right);
    case op_eq:
    case op_ne:
    case op_lt:
    case op_le:
    case op_gt:
    // The common type of the operands matters only for the check; a comparison yields BOOLEAN
    // whatever is compared.
    case op_ge: compatible_type(left, right, true); return standard().boolean_type;
    case op_sll:
    case op_srl:
    case op_sla:
    case op_sra:
    case op_rol:
    case op_ror: return shift_type(left, right);
    case op_add:
    case op_sub: return adding_type(left, right);
    case op_cat: return concatenation_type(left, right);
    case op_mul:
    case op_div: return multiplying_type(left, right, op);
    case op_mod:
    case op_rem: return remainder_type(left, right);
    case op_pow: return power_type(left, right);
    // Passing the operand twice lets the check for two operands serve the unary operator.
    case op_not: return logical_type(left, left);
    default: return left;  // abs
    }
}

// A string or bit string literal operand of a concatenation takes the
// array type of the other operand when the context gave it another one:
// in h("0" & s) the context is the formal of one of h's candidates only.
void retype_string_operand(expr_node* literal, decl_node* literal_type, decl_node* other_type) {
    // Acts only on a bare operand whose type disagrees with the array on the other side;
    // rebind_string_literal then refuses whatever is not the constant of a string literal. The
    // literal's array type is changed in place, so pointers already held to that type see the new
    // base array.
    decl_node* other = base_type(other_type);
    if (!plain_operand(literal) || !literal->operand || !other || !is_array_kind(other->kind) ||
        is_compatible(literal_type, other_type))
        return;
    rebind_string_literal(literal->operand, other);
}

// One operation of a chain: a visible user-defined operator function makes
// it a call leaf, else the predefined operator's checks type it.
expr_node* operation(int op, expr_node* left, decl_node* left_type, expr_node* right,
                     decl_node* right_type, decl_node** type) {
    // This must come before the operation is typed, because concatenation_type compares the two
    // types as they stand then.
    if (op == op_cat && left_type && right_type) {
        retype_string_operand(left, left_type, right_type);
        retype_string_operand(right, right_type, left_type);
    }
    expr_node* node = new_operation(op, left, right);
    if (op != op_cat) {
        if (decl_node* call = resolve_operator(node, left_type, right_type)) {
            *type = ident_type(call);
            // The node can be turned into a leaf because the associations of the call already hold
            // the operands.
            return into_leaf(node, call);
        }
    }
    // predefined_type returns a type even after it has reported something, so a change in the
    // error count is what reveals a failed check.
    const int errors = analyzer().diagnostics.error_count;
    *type = predefined_type(op, left_type, right_type);
    // An operation whose operands failed the checks is not folded: its
    // operand values may be of kinds the operator cannot take.
    if (analyzer().diagnostics.error_count != errors) {
        into_leaf(node, error_nodes().error_interface);
    }
    return node;
}

// A sign before an operand: a visible user-defined function of the sign's
// operator, else the predefined identity or negation.
expr_node* signed_operand(int sign, expr_node* tree, decl_node** type) {
    // A temporary node is enough, as resolve_operator reads only its operator and operands and
    // stores the operand pointer, not the node. For the same reason the call gets a new leaf
    // below. The null right operand makes it a search for a function of one parameter.
    expr_node query{};
    query.op = sign;
    query.left = tree;
    if (decl_node* call = resolve_operator(&query, *type, nullptr)) {
        *type = ident_type(call);
        return new_leaf(call);
    }
    if (sign == op_sub) {
        int cls = type_class(*type);
        if (cls > value_real) print_error("C0094 : Improper type for negation operator");
        // The sign is toggled, not set, so negating an operand that is already negated restores
        // it. A predefined plus returns the tree unchanged.
        tree->sign ^= 1;
    }
    return tree;
}

// A rule of one precedence level: operand { operator operand }, left
// associative; the first operand's type is the context of the rest.
template <class Operator, class Operand>
expr_node* chain(expr_node* tree, decl_node** type, Operator op_of, Operand operand,
                 const token_set* stop) {
    if (!op_of(token_kind())) return tree;
    ExpectedType context(*type);
    // In each round the tree so far becomes the left operand, so a - b + c is built as (a - b) +
    // c. *type is both the left operand's type and the place for the result, which is why the
    // right type has its own variable.
    while (int op = op_of(token_kind())) {
        accept_token();
        decl_node* right_type = nullptr;
        expr_node* right = operand(stop, &right_type);
        tree = operation(op, tree, *type, right, right_type, type);
    }
    return tree;
}

// A rule whose operators do not chain (relations, shifts): operand
// [ operator operand ]; the left operand's type is the right one's context.
expr_node* single_operation(const token_set* stop, decl_node** type, const token_set* operators,
                            int (*op_of)(int),
                            expr_node* (*operand)(const token_set*, decl_node**)) {
    LocalSet local;
    // Operators of this level may follow the left operand only. The right one gets the caller's
    // stop set alone, so in a = b = c the second = is not consumed here.
    stop_set(local, stop, {operators}, {});
    expr_node* tree = operand(local, type);
    if (int op = op_of(token_kind())) {
        ExpectedType context(*type);
        accept_token();
        decl_node* right_type = nullptr;
        expr_node* right = operand(stop, &right_type);
        tree = operation(op, tree, *type, right, right_type, type);
    }
    return tree;
}

}  // namespace

int op2index(int op) {
    // Indexed by operator number, so the entries must keep the order of the op_ constants. Keyword
    // operators use the keyword's token number as name id. The -1 at 0 and 22 marks numbers
    // without a name, which end in the fatal error just like numbers outside 1 to 29.
    static constexpr int index[] = {
        -1, kw_and, kw_or,  kw_xor,  kw_nand, kw_nor, kw_abs, kw_not, 22,     3,
        16, kw_mod, kw_rem, 14,      15,      12,     7,      26,     9,      28,
        10, 27,     -1,     kw_xnor, kw_rol,  kw_ror, kw_sll, kw_srl, kw_sla, kw_sra};
    if (op < 1 || op > 29 || index[op] < 0) fatal("C0034 : Internal error: op2index");
    return index[op];
}

// Turns the typed operands into a list of associations and lets resolve_subprogram choose among
// the visible functions. On success the list becomes part of a new call node; on failure it is
// freed, and null tells the caller to use the predefined operator.
decl_node* resolve_operator(expr_node* node, decl_node* left_type, decl_node* right_type) {
    const int name = op2index(node->op);
    // Predefined operators are not declared: without a visible function of
    // the operator's name there is nothing to resolve.
    visible_iteration it;
    if (!visible_begin(it, name)) return nullptr;

    item_cell* associations = nullptr;
    // Appending through the tail pointer keeps the operands in source order, left before right.
    item_cell** tail = &associations;
    auto associate = [&](expr_node* operand, decl_node* type) {
        if (!operand || !type) return;
        decl_node* a = new_anon_node(kind_association);
        association_payload* p = a->as<association_payload>();
        p->actual_kind = 2;
        p->actual_expr = operand;
        p->actual_type = type;
        item_cell* cell = alloc_record<item_cell>();
        cell->node = a;
        *tail = cell;
        tail = &cell->next;
    };
    associate(node->left, left_type);
    associate(node->right, right_type);

    decl_node* function;
    // In a chain, the top context type is still the left operand's, pushed for parsing the right
    // one. It says nothing about the result wanted from the function, so it is taken off for the
    // resolution and put back afterwards. The push has to match the pop, because the guard that
    // set the context is still alive. A unary operation has no such entry and keeps its context.
    if (node->right && context_types()) {
        decl_node* context = pop_context_type();
        function = resolve_subprogram(nullptr, name, associations, true);
        push_context_type(context);
    } else {
        function = resolve_subprogram(nullptr, name, associations, true);
    }
    if (!function) {
        free_node_list(associations);
        return nullptr;
    }
    decl_node* call = new_anon_node(kind_call);
    call->as<call_payload>()->subprogram = function;
    call->as<call_payload>()->associations = associations;
    return call;
}

expr_node* operator_operation(int name, expr_node* left, decl_node* left_type, expr_node* right,
                              decl_node* right_type, decl_node** type) {
    int op = 0;
    // Searches op2index backwards for the name. op_pending is skipped because op2index ends in a
    // fatal error for a number without a name.
    for (int o = op_and; o <= op_sra && !op; ++o)
        if (o != op_pending && op2index(o) == name) op = o;
    const bool unary = op == op_abs || op == op_not;
    // An unknown name, a missing operand, or a second operand for abs or not yields null.
    if (!op || !left || (unary && right)) return nullptr;
    *type = left_type;
    if (unary) return operation(op, left, left_type, nullptr, nullptr, type);
    // "-"(x) is treated as a sign and "-"(x, y) as a subtraction, while "*"(x) gives null.
    // signed_operand reads the operand's type from *type, which is why that was set beforehand.
    if (!right) return op == op_add || op == op_sub ? signed_operand(op, left, type) : nullptr;
    return operation(op, left, left_type, right, right_type, type);
}

// There is a single slot: a second call before a factor has taken the first primary replaces it.
void set_preparsed_primary(expr_node* tree, decl_node* type) {
    ExpressionState& x = expressions();
    x.preparsed = true;
    x.preparsed_tree = tree;
    x.preparsed_type = type;
}

expr_node* expression(const token_set* stop, decl_node** type) {
    NestingLevel level;
    LocalSet local;
    stop_set(local, stop, {sets().logical_operators}, {tok_string});
    // Types are gathered in t, and a null left at the end is replaced by the error type, so the
    // caller receives a node either way.
    decl_node* t = nullptr;
    expr_node* tree = relation(local, &t);
    const int first = logical_operator(token_kind());
    if (first) {
        ExpectedType context(t);
        // NAND and NOR are not associative and take one right operand only: a nand b nand c stops
        // before the second nand.
        const bool single = first == op_nand || first == op_nor;
        // XOR and XNOR may alternate in one chain, while the others continue only with themselves.
        // So a and b and c is taken whole, but a and b or c stops before the or.
        auto same_chain = [first](int op) {
            if (first == op_xor || first == op_xnor) return op == op_xor || op == op_xnor;
            return op == first;
        };
        do {
            // The operator is read afresh in each round, since in a mixed chain of XOR and XNOR it
            // can differ from the first.
            const int op = logical_operator(token_kind());
            accept_token();
            decl_node* right_type = nullptr;
            expr_node* right = relation(local, &right_type);
            tree = operation(op, tree, t, right, right_type, &t);
        } while (!single && same_chain(logical_operator(token_kind())));
    }
    *type = t ? t : error_nodes().error_type;
    // Folding waits for the complete tree; a caller that enters at one of the lower rules gets it
    // unfolded.
    return fold_expr(tree);
}

// The shift level exists only in VHDL-93 mode; otherwise the operands are simple expressions, and
// a shift keyword is not taken as an operator.
expr_node* relation(const token_set* stop, decl_node** type) {
    return single_operation(stop, type, sets().relational_operators, relational_operator,
                            vhdl93_mode() ? shift_expression : simple_expression);
}

expr_node* shift_expression(const token_set* stop, decl_node** type) {
    return single_operation(stop, type, sets().shift_operators, shift_operator, simple_expression);
}

expr_node* simple_expression(const token_set* stop, decl_node** type) {
    int sign = 0;
    // After a primary parsed ahead, a plus or minus is an infix operator, so it must not be taken
    // as a sign.
    if (!expressions().preparsed && (token_kind() == tok_plus || token_kind() == tok_minus)) {
        sign = token_kind() == tok_minus ? op_sub : op_add;
        accept_token();
    }
    LocalSet local;
    stop_set(local, stop, {sets().adding_operators}, {});
    expr_node* tree = term(local, type);
    // The sign applies to the whole first term, not to its first factor or to the sum: -a * b + c
    // becomes (-(a * b)) + c.
    if (sign) tree = signed_operand(sign, tree, type);
    if (adding_operator(token_kind())) {
        decl_node* first_type = *type;
        tree = adding_operations(tree, first_type, stop, type);
    }
    return tree;
}

// Can also be entered by a caller that has parsed the first term itself. The adding operators join
// the stop set because another one may follow each term.
expr_node* adding_operations(expr_node* first, decl_node* first_type, const token_set* stop,
                             decl_node** type) {
    *type = first_type;
    LocalSet local;
    stop_set(local, stop, {sets().adding_operators}, {});
    return chain(first, type, adding_operator, term, local);
}

expr_node* term(const token_set* stop, decl_node** type) {
    LocalSet local;
    stop_set(local, stop, {sets().multiplying_operators}, {});
    expr_node* tree = factor(local, type);
    return chain(tree, type, multiplying_operator, factor, local);
}

// Takes either a primary with an optional exponent or abs or not with one primary. A primary
// parsed ahead has priority, whatever the current token is.
expr_node* factor(const token_set* stop, decl_node** type) {
    ExpressionState& x = expressions();
    expr_node* tree;
    if (!x.preparsed && !set_member(sets().first_primary, token_kind())) {
        const int kind = token_kind();
        if (kind != kw_abs && kind != kw_not) {
            // A token that can start no factor still yields an error leaf and the error type, so
            // the rules above need no null check.
            syntax_error(stop, true, kind);
            *type = error_nodes().error_type;
            return primary_leaf(error_nodes().error_interface);
        }
        const int op = kind == kw_abs ? op_abs : op_not;
        accept_token();
        decl_node* operand_type = nullptr;
        // The operand is a single primary and the function returns at once, so in abs a ** b the
        // ** is not consumed here.
        expr_node* operand = primary(stop, &operand_type);
        return operation(op, operand, operand_type, nullptr, nullptr, type);
    }
    if (x.preparsed) {
        tree = x.preparsed_tree;
        *type = x.preparsed_type;
        // The slot is emptied before anything else is parsed; otherwise an expression nested in
        // the exponent would take the same primary again.
        x.preparsed = false;
        x.preparsed_tree = nullptr;
        x.preparsed_type = nullptr;
    } else {
        LocalSet local;
        stop_set(local, stop, {}, {tok_double_star, tok_string});
        tree = primary(local, type);
    }
    // One exponent at most is taken: a ** b ** c stops before the second **. The test also applies
    // to a primary parsed ahead.
    if (token_kind() == tok_double_star) {
        ExpectedType context(*type);
        accept_token();
        decl_node* right_type = nullptr;
        expr_node* right = primary(stop, &right_type);
        tree = operation(op_pow, tree, *type, right, right_type, type);
    }
    return tree;
}

}  // namespace tarn
