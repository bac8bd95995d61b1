/*
 * Answers questions about the range of a type, object or array dimension and computes the
 * predefined attributes built on the answers. The get_ queries reduce their argument through
 * query_subject to one scalar or index subtype and switch on its kind. The attribute value
 * functions first pass value_subject, which gives none when the bounds are known only as
 * expressions. range_attribute instead fills a range record, with numbers where they are static
 * and with expressions elsewhere. A direction is 1 for ascending and 0 for descending throughout.
 * init_assertion_defaults stands apart and builds shared constants from the standard package.
 */
#include "analyzer/semantics/range_queries.h"

#include <cstring>
#include <utility>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

// Follows subtypes that have no constraint to the type they name.
decl_node* through_unconstrained(decl_node* t) {
    // Stops at the first constrained subtype, at a type that is no subtype, or at a subtype
    // without a base. Null passes through as null.
    while (t && t->kind == kind_subtype && !t->as<subtype_payload>()->constraint &&
           t->as<subtype_payload>()->base)
        t = t->as<subtype_payload>()->base;
    return t;
}

// The common start of the range queries: the node's type, the index
// subtype of the dimension, followed through unconstrained subtypes.
decl_node* query_subject(decl_node* node, expr_node* dimension) {
    if (node && !is_type_kind(node->kind)) node = ident_type(node);
    // The index subtype found may itself be a subtype without a constraint, hence the second walk
    // outside index_subtype.
    return through_unconstrained(index_subtype(node, dimension));
}

// Any kind but a physical type is read as a subtype payload, so callers must have established that
// the node is one of the two. The result can be null.
const range_record* constraint_of(const decl_node* s) {
    return s->kind == kind_physical_type ? s->as<physical_type_payload>()->physical_range
                                         : s->as<subtype_payload>()->constraint;
}

bool is_error_type(const decl_node* t) { return t == error_nodes().error_type; }

// The value of a direction expression that is a constant leaf, or -1.
int constant_direction(const expr_node* direction) {
    if (!direction || direction->op != 0 || !direction->operand ||
        direction->operand->kind != kind_constant)
        return -1;
    return direction->operand->as<value_record>()->integer;
}

// Needs a constraint whose direction is a constant leaf; anything else ends in the fatal error.
// Code that may meet a run-time direction has to use constant_direction and handle -1, as
// range_attribute does.
int range_direction(const decl_node* s) {
    int d = constant_direction(constraint_of(s)->direction_expr);
    if (d < 0) fatal("C0034 : Internal error get_direction");
    return d;
}

// True for what the range queries answer: scalar types and subtypes with a
// range, and constrained arrays.
bool has_range(const decl_node* s) {
    // A null node becomes -1, which matches no kind and falls to the default; the queries below
    // use the same device.
    switch (s ? s->kind : -1) {
    case kind_universal_type:
    case kind_enum_type:
    case kind_constrained_array: return true;
    case kind_subtype:
    case kind_physical_type: return constraint_of(s) != nullptr;
    default: return false;
    }
}

std::int32_t enum_literal_count(const decl_node* s) {
    std::int32_t n = 0;
    for (const item_cell* c = s->as<enum_type_payload>()->literals; c; c = c->next) ++n;
    return n;
}

// A leaf of a new anonymous attribute name prefix'attribute(dimension),
// declared in the current region.
expr_node* attribute_leaf(decl_node* prefix, int attribute, expr_node* dimension) {
    // Each call declares a fresh name, so two leaves for the same attribute are separate nodes.
    decl_node* name = declare(id_anonymous, kind_attribute_name);
    attribute_name_payload* p = name->as<attribute_name_payload>();
    p->prefix = prefix;
    p->attribute = lookup_ident_kind(attribute, kind_attribute);
    p->parameter = dimension;
    return new_leaf(name);
}

// The opposite of a direction known only at run time: 1 - direction.
expr_node* inverted_direction(expr_node* direction) {
    expr_node* e = new_expr();
    e->op = 14;
    e->left = new_leaf(standard().one_expr->operand);
    e->right = direction;
    return e;
}

// Numbers arrive as double, which holds every 32-bit integer exactly, so integer bounds survive
// the trip. Only range_integer fills the integer field; another kind fills the real one.
value_record* range_value(int kind, double number, decl_node* type) {
    value_record* v = new_value();
    v->kind = kind;
    if (kind == range_integer)
        v->integer = real_to_integer(number);
    else
        v->real = number;
    v->type = type;
    return v;
}

// The prefix of an attribute value query as a type, or none when the
// value cannot be known.
decl_node* value_subject(decl_node* prefix, expr_node* dimension, int* kind) {
    decl_node* x = prefix;
    if (!x) return nullptr;
    // An object is replaced by its type, and an object of an access type by the type it
    // designates. A prefix that is itself an access type is not followed.
    if (!is_type_kind(x->kind)) {
        x = ident_type(x);
        if (x && x->kind == kind_access_type) x = x->as<access_type_payload>()->designated;
    }
    // The bounds of an unconstrained array belong to the object and not to the type, so nothing
    // can be computed here.
    if (!x || through_unconstrained(x)->kind == kind_unconstrained_array) return nullptr;
    if (!has_range(x)) return nullptr;  // a record: C0008 given
    *kind = get_range_kind(x, dimension);
    // The result is the whole type and not the index subtype; callers pass the dimension again to
    // each query.
    return *kind == range_expr ? nullptr : x;
}

}  // namespace

decl_node* index_subtype(decl_node* type, expr_node* dimension) {
    type = through_unconstrained(type);
    // A type that is no array is its own answer and the dimension is ignored, which lets the
    // queries treat scalars and arrays alike.
    if (!type || (type->kind != kind_constrained_array && type->kind != kind_unconstrained_array))
        return type;
    // Dimensions count from 1. One that is missing or not locally static selects the first index.
    std::int32_t n = 1;
    if (dimension && locally_static(dimension)) n = real_to_integer(static_value(dimension));
    return nth_index_subtype(type, n);
}

std::int32_t get_length(decl_node* node, expr_node* dimension) {
    decl_node* s = query_subject(node, dimension);
    const StandardCells& standard_cells = standard();
    switch (s ? s->kind : -1) {
    case kind_universal_type:
        print_constraint("C0031 : The length of types integer and real can not be computed");
        return 0;
    case kind_enum_type: return enum_literal_count(s);
    case kind_subtype:
    case kind_physical_type: {
        // The predefined integer and real subtypes have constraints too, so they must be caught by
        // identity before the bounds are used.
        if (s == standard_cells.integer_subtype || s == standard_cells.real_subtype) {
            print_constraint("C0031 : The length of types integer and real can not be computed");
            return 0;
        }
        const range_record* r = constraint_of(s);
        // s is already the subtype of the chosen dimension, so no dimension is passed on.
        const bool ascending = get_direction(s, nullptr) == 1;
        std::int32_t length;
        if (r->kind != range_integer)
            length = real_to_integer(ascending ? r->right_value - r->left_value + 1
                                               : r->left_value - r->right_value + 1);
        else
            length = ascending ? wrap_add(wrap_sub(r->right_int, r->left_int), 1)
                               : wrap_add(wrap_sub(r->left_int, r->right_int), 1);
        // A null range comes out zero or negative and is clamped: 3 to 10 gives 10 - 3 + 1 = 8,
        // while 5 to 2 gives 2 - 5 + 1 = -2 and so 0.
        return length < 0 ? 0 : length;
    }
    case kind_constrained_array: return 0;
    default: fatal("C0034 : Internal error: get_length");
    }
}

// Enumeration and universal types count as ascending. Subtypes and physical types need a constant
// direction, or range_direction ends in a fatal error.
int get_direction(decl_node* node, expr_node* dimension) {
    decl_node* s = query_subject(node, dimension);
    switch (s ? s->kind : -1) {
    case kind_universal_type:
    case kind_enum_type: return 1;
    case kind_subtype:
    case kind_physical_type: return range_direction(s);
    case kind_constrained_array: return 0;
    default: fatal("C0034 : Internal error: get_direction");
    }
}

// Picks the bound by direction and does not compare the two: 7 downto 0 gives its right bound 0,
// but the null range 5 to 2 gives 5, above the 2 that get_upper returns.
double get_lower(decl_node* node, expr_node* dimension) {
    decl_node* s = query_subject(node, dimension);
    switch (s ? s->kind : -1) {
    case kind_universal_type:
        // The error type must be tested before the names, since it would otherwise run into the
        // fatal error below. The 0 lets analysis continue after an error already found.
        if (is_error_type(s)) return 0.0;
        if (s->name == id_universal_integer) return -2147483648.0;
        if (s->name == id_universal_real) return -3.4e38;
        fatal("C0034 :Internal error: get_lower.2");
    case kind_enum_type: return 0.0;
    case kind_subtype:
    case kind_physical_type: {
        const range_record* r = constraint_of(s);
        const bool ascending = range_direction(s) == 1;
        if (r->kind == range_integer) return ascending ? r->left_int : r->right_int;
        return ascending ? r->left_value : r->right_value;
    }
    case kind_constrained_array: return 0.0;
    default: fatal("C0034 : Internal error: get_lower");
    }
}

double get_upper(decl_node* node, expr_node* dimension) {
    decl_node* s = query_subject(node, dimension);
    switch (s ? s->kind : -1) {
    case kind_universal_type:
        if (is_error_type(s)) return 0.0;
        if (s->name == id_universal_integer) return 2147483647.0;
        if (s->name == id_universal_real) return 3.4e38;
        fatal("C0034 : Internal error: get_upper.2");
    // Literals are numbered from 0, so a type with four literals has the upper bound 3.
    case kind_enum_type: return enum_literal_count(s) - 1;
    case kind_subtype: {
        const range_record* r = constraint_of(s);
        const bool ascending = range_direction(s) == 1;
        if (r->kind == range_integer) return ascending ? r->right_int : r->left_int;
        return ascending ? r->right_value : r->left_value;
    }
    case kind_physical_type: {
        const range_record* r = constraint_of(s);
        return range_direction(s) == 1 ? r->right_value : r->left_value;
    }
    case kind_constrained_array: return 0.0;
    default: fatal("C0034 : Internal error: get_upper");
    }
}

// Callers use this to choose between the integer and real fields, and to find out with range_expr
// that the bounds are expressions and not numbers.
int get_range_kind(decl_node* node, expr_node* dimension) {
    decl_node* s = query_subject(node, dimension);
    switch (s ? s->kind : -1) {
    case kind_universal_type:
        if (is_error_type(s) || s->name == id_universal_integer) return range_integer;
        if (s->name == id_universal_real) return range_real;
        fatal("C0034 : Internal error: get_range_kind.2");
    case kind_enum_type: return range_integer;
    case kind_subtype:
    case kind_physical_type: return constraint_of(s)->kind;
    // An invalid dimension (C0030 given) leaves the array itself.
    case kind_constrained_array: return range_integer;
    default: fatal("C0034 : Internal error: get_range_kind.1");
    }
}

// Gives the type recorded in the constraint, which need not be the subtype asked about. The error
// type has none, so callers must expect null.
decl_node* get_range_type(decl_node* node, expr_node* dimension) {
    decl_node* s = query_subject(node, dimension);
    switch (s ? s->kind : -1) {
    case kind_enum_type: return standard().integer_subtype;
    case kind_subtype:
    case kind_physical_type: return constraint_of(s)->range_type;
    case kind_constrained_array: return standard().integer_subtype;
    case kind_universal_type:
        if (is_error_type(s)) return nullptr;
        if (s->name == id_universal_integer) return standard().universal_integer_type;
        if (s->name == id_universal_real) return standard().universal_real_type;
        fatal("C0034 : Internal error: get_range_type.2");
    default: fatal("C0034 : Internal error: get_range_type.1");
    }
}

// Multiplies the lengths of all indexes and goes on into the element type: an array (0 to 3, 0 to
// 1) of a constrained array of 8 scalars gives 4 * 2 * 8 = 64. Any type of another kind, a subtype
// included, counts as 1, and one null index range makes the product 0.
std::int32_t array_element_count(decl_node* type) {
    if (!type || type->kind != kind_constrained_array) return 1;
    const array_type_payload* a = type->as<array_type_payload>();
    std::int32_t count = 1;
    for (const item_cell* index = a->indexes; index; index = index->next)
        count = wrap_mul(count, get_length(index->node, nullptr));
    return wrap_mul(count, array_element_count(a->element_type));
}

// Fills `range` from a leaf that names a RANGE or REVERSE_RANGE attribute. A constrained index
// subtype gives its own bounds, another type with a range gives the computed ones, and an
// unconstrained array gives attribute names to be evaluated at run time. A prefix without a range
// still gets a usable record.
range_record* range_attribute(range_record* range, expr_node* attribute) {
    const StandardCells& s = standard();
    decl_node* name = attribute->operand;
    const attribute_name_payload* a = name->as<attribute_name_payload>();
    decl_node* prefix = a->prefix;
    expr_node* dimension = a->parameter;
    // A name whose attribute is not set is treated as RANGE.
    const int which = a->attribute ? a->attribute->name : id_range_attribute;
    const bool reverse = which == id_reverse_range;

    decl_node* t = ident_type(prefix);
    // An access prefix stands for the object it designates, so the range is that of the designated
    // type.
    if (t && t->kind == kind_access_type) t = t->as<access_type_payload>()->designated;
    decl_node* index = index_subtype(t, dimension);
    const bool unconstrained =
        through_unconstrained(t) && through_unconstrained(t)->kind == kind_unconstrained_array;
    const bool prefix_is_type = prefix && is_type_kind(prefix->kind);

    if (!unconstrained && index && index->kind == kind_subtype &&
        index->as<subtype_payload>()->constraint) {
        const range_record* k = index->as<subtype_payload>()->constraint;
        if (k->kind != range_expr) {
            if (!reverse) {
                // The copy overwrites the whole record, so the range's own object id is saved and
                // put back.
                std::int32_t id = range->object_id;
                *range = *k;
                range->object_id = id;
            } else {
                // Both pairs of bounds change sides and the direction flips: 7 downto 0 becomes 0
                // to 7. The fields are set one by one, which leaves the object id alone.
                range->kind = k->kind;
                range->left_value = k->right_value;
                range->right_value = k->left_value;
                range->left_int = k->right_int;
                range->right_int = k->left_int;
                range->direction_expr =
                    get_direction(index, dimension) == 1 ? s.zero_expr : s.one_expr;
                range->range_type = k->range_type;
            }
            return range;
        }
        // The bounds are expressions here, so they are shared with the constraint and only change
        // sides for REVERSE_RANGE.
        range->kind = range_expr;
        range->range_type = index;
        range->left_expr = reverse ? k->right_expr : k->left_expr;
        range->right_expr = reverse ? k->left_expr : k->right_expr;
        int v = constant_direction(k->direction_expr);
        if (v >= 0) {
            // Comparing with `reverse` flips the direction only for REVERSE_RANGE: ascending and
            // not reversed gives one, ascending and reversed gives zero, descending and reversed
            // gives one.
            range->direction_expr = (v == 1) != reverse ? s.one_expr : s.zero_expr;
        } else if (!prefix_is_type) {
            // The direction is unknown but the prefix is an object, so its own direction attribute
            // is asked for at run time.
            expr_node* direction = attribute_leaf(prefix, id_direction_attribute, dimension);
            range->direction_expr = reverse ? inverted_direction(direction) : direction;
        } else {
            // A type has no object to ask, so the direction is derived from the two bounds. They
            // must be set before this line, and they are already swapped for REVERSE_RANGE.
            range->direction_expr = new_operation(18, range->left_expr, range->right_expr);
        }
        return range;
    }

    if (!unconstrained && !has_range(query_subject(index, dimension))) {
        // A prefix without a range (a record, access or file object) was
        // refused with the attribute name; the range is left 0 to 0.
        range->kind = range_integer;
        range->left_int = range->right_int = 0;
        range->direction_expr = s.one_expr;
        range->range_type = s.integer_subtype;
        return range;
    }
    // Reached by types with a range but no subtype constraint to copy, such as enumeration,
    // physical and universal types.
    if (!unconstrained) {
        const int d = get_direction(index, dimension);
        // The error does not end the work; the record is still filled as for RANGE, so later code
        // finds a complete range.
        if (which != id_range_attribute && !reverse) print_error("C0002 : Expecting a range");
        range->direction_expr = (d == 1) != reverse ? s.one_expr : s.zero_expr;
        range->kind = get_range_kind(index, dimension);
        double lower = get_lower(index, dimension), upper = get_upper(index, dimension);
        // Turns lower and upper back into left and right. An enumeration of four literals gives 0
        // to 3, and with REVERSE_RANGE the swap below makes it 3 downto 0, in step with the
        // direction set above.
        double left = d == 1 ? lower : upper, right = d == 1 ? upper : lower;
        if (reverse) std::swap(left, right);
        if (range->kind == range_real) {
            range->left_value = left;
            range->right_value = right;
            range->range_type = s.real_subtype;
        } else {
            range->left_int = real_to_integer(left);
            range->right_int = real_to_integer(right);
            range->range_type = s.integer_subtype;
        }
        return range;
    }

    // An unconstrained array type has no bounds even at run time, so this is an error, but the
    // record is still completed below.
    if (prefix_is_type)
        print_error(
            "C0001 : RANGE, and REVERSE_RANGE attributes can not have an unconstrained prefix");
    range->kind = range_expr;
    range->range_type = index;
    // The bounds come from the object itself, through its left and right attributes for the same
    // dimension. REVERSE_RANGE only exchanges the two leaves.
    expr_node* left = attribute_leaf(prefix, id_left, dimension);
    expr_node* right = attribute_leaf(prefix, id_right, dimension);
    range->left_expr = reverse ? right : left;
    range->right_expr = reverse ? left : right;
    expr_node* direction = attribute_leaf(prefix, id_direction_attribute, dimension);
    range->direction_expr = reverse ? inverted_direction(direction) : direction;
    return range;
}

// The value is an integer, 1 or 0, whatever the kind of the range, so `kind` is fetched only
// because value_subject needs a place for it.
value_record* direction_attribute_value(decl_node* prefix, expr_node* dimension) {
    int kind;
    decl_node* x = value_subject(prefix, dimension, &kind);
    if (!x) return nullptr;
    return range_value(range_integer, get_direction(x, dimension), standard().integer_subtype);
}

value_record* left_attribute_value(decl_node* prefix, expr_node* dimension) {
    int kind;
    decl_node* x = value_subject(prefix, dimension, &kind);
    if (!x) return nullptr;
    // Left is the lower bound only when ascending: 0 to 7 gives 0, while 7 downto 0 gives the
    // upper bound 7.
    bool ascending = get_direction(x, dimension) == 1;
    return range_value(kind, ascending ? get_lower(x, dimension) : get_upper(x, dimension), x);
}

value_record* right_attribute_value(decl_node* prefix, expr_node* dimension) {
    int kind;
    decl_node* x = value_subject(prefix, dimension, &kind);
    if (!x) return nullptr;
    // The mirror image of the left bound: 0 to 7 gives 7 and 7 downto 0 gives 0.
    bool ascending = get_direction(x, dimension) == 1;
    return range_value(kind, ascending ? get_upper(x, dimension) : get_lower(x, dimension), x);
}

// Needs no direction test, because get_lower already takes the direction into account.
value_record* low_attribute_value(decl_node* prefix, expr_node* dimension) {
    int kind;
    decl_node* x = value_subject(prefix, dimension, &kind);
    return x ? range_value(kind, get_lower(x, dimension), x) : nullptr;
}

value_record* high_attribute_value(decl_node* prefix, expr_node* dimension) {
    int kind;
    decl_node* x = value_subject(prefix, dimension, &kind);
    return x ? range_value(kind, get_upper(x, dimension), x) : nullptr;
}

// A length is typed as integer and not as the prefix type, unlike the bounds.
value_record* length_attribute_value(decl_node* prefix, expr_node* dimension) {
    int kind;
    decl_node* x = value_subject(prefix, dimension, &kind);
    return x ? range_value(kind, get_length(x, dimension), standard().integer_subtype) : nullptr;
}

namespace {

// The no-instance (BEHAVIOR) or instance-only (STRUCTURE) flag of a block
// or an architecture; 1 for any other node.
value_record* unit_flag_value(decl_node* node, bool behavior) {
    std::int32_t flag = 1;
    if (node && node->kind == kind_block) {
        const block_payload* b = node->as<block_payload>();
        flag = behavior ? b->no_instance : b->instance_only;
    } else if (node && node->kind == kind_architecture) {
        const architecture_payload* a = node->as<architecture_payload>();
        flag = behavior ? a->no_instance : a->instance_only;
    }
    return range_value(range_integer, flag, standard().boolean_type);
}

}  // namespace

value_record* behavior_attribute_value(decl_node* node) { return unit_flag_value(node, true); }

value_record* structure_attribute_value(decl_node* node) { return unit_flag_value(node, false); }

// Null has two meanings here: the attribute is not one of these, or its value is not known
// statically. RANGE and REVERSE_RANGE are not handled, since they give a range and not a value;
// range_attribute does that.
value_record* attribute_value_by_id(int attribute, decl_node* prefix, expr_node* dimension) {
    switch (attribute) {
    case id_left: return left_attribute_value(prefix, dimension);
    case id_right: return right_attribute_value(prefix, dimension);
    case id_high: return high_attribute_value(prefix, dimension);
    case id_low: return low_attribute_value(prefix, dimension);
    case id_length: return length_attribute_value(prefix, dimension);
    case id_direction_attribute: return direction_attribute_value(prefix, dimension);
    case id_behavior: return behavior_attribute_value(prefix);
    case id_structure: return structure_attribute_value(prefix);
    default: return nullptr;
    }
}

namespace {

// A new anonymous constant of the current region holding a text.
decl_node* text_constant(const char* text, decl_node* type) {
    decl_node* constant = declare(id_anonymous, kind_constant);
    value_record* v = constant->as<value_record>();
    v->kind = value_string;
    v->text = new_text(text);
    v->type = type;
    return constant;
}

}  // namespace

// Builds the default report text and severity of assertions and the error constant. The standard
// package must exist first, because its region, string type and severity type are used here.
void init_assertion_defaults() {
    const StandardCells& s = standard();
    ExpressionState& x = expressions();
    // Has to come first: the constants are declared in the current region, and severity_level is
    // looked up by name in the open scopes.
    push_use_scope(s.standard_package->as<package_payload>()->region, s.standard_package);

    x.default_report_expr = new_leaf(text_constant("Assertion Violation", s.string_type));

    decl_node* severity = declare(id_anonymous, kind_constant);
    value_record* v = severity->as<value_record>();
    v->kind = value_integer;
    // Enumeration values are positions counted from 0, so 2 is the third literal of
    // severity_level, which is ERROR in the VHDL standard.
    v->integer = 2;
    v->type = lookup_ident(id_severity_level);
    x.default_severity_expr = new_leaf(severity);

    error_nodes().error_constant = text_constant("dummy_string", s.string_type);

    // Drops the scope opened above, so it does not stay open for the code that runs next. Nothing
    // may be declared or looked up here after this line.
    clear_scopes();
}

}  // namespace tarn
