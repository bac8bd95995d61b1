/*
 * Checks indexed, slice and selected names and attribute uses against the types of their prefixes,
 * and answers questions about array and resolved types. check_name collects a chain of nested
 * names and checks it from the innermost prefix outwards; each check first reduces its prefix to a
 * type with prefix_type, designated and array_type_of. check_attribute chooses its test by the
 * attribute's name id and may write a default dimension into the node. Violations are printed and
 * a node is still returned, so the analysis can go on. Index ranges that are not static are never
 * reported as violated.
 */
#include "analyzer/semantics/call_name_checks.h"

#include <unordered_set>
#include <vector>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/names.h"
#include "analyzer/units/packages.h"
#include "analyzer/semantics/range_queries.h"
#include "analyzer/semantics/type_relations.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/signals_read.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

item_cell* index_subtypes(decl_node* array) { return array->as<array_type_payload>()->indexes; }

bool is_static_range(decl_node* index) { return get_range_kind(index, nullptr) != range_expr; }

}  // namespace

bool arrays_same_lengths(decl_node* a, decl_node* b) {
    // The result is false only when a difference is certain, so unconstrained or unknown types and
    // ranges that are not static count as equal. Static lengths 4, 8 against 4, 16 fail at the
    // second dimension; 4, 8 against 4 leaves one list unfinished and fails at the final return.
    a = base_type(a);
    b = base_type(b);
    if (!a || !b || a->kind != kind_constrained_array || b->kind != kind_constrained_array)
        return true;
    item_cell* x = index_subtypes(a);
    item_cell* y = index_subtypes(b);
    for (; x && y; x = x->next, y = y->next) {
        if (is_static_range(x->node) && is_static_range(y->node) &&
            get_length(x->node, nullptr) != get_length(y->node, nullptr))
            return false;
    }
    return !x && !y;
}

bool no_null_index_range(decl_node* array) {
    // The argument must already be an array type with a payload, since nothing is tested here. A
    // range that is not static is skipped, so true does not prove that every dimension has
    // elements.
    for (item_cell* cell = index_subtypes(array); cell; cell = cell->next)
        if (is_static_range(cell->node) && get_length(cell->node, nullptr) == 0) return false;
    return true;
}

// Iterative, and every type is looked at once, so that a type that contains
// itself (only a damaged object file can make one) ends the walk.
bool contains_unconstrained(decl_node* type) {
    // Mostly a scalar or a short chain of constrained arrays: followed
    // without the bookkeeping; a record or a long chain takes the walk.
    decl_node* t = type;
    // Leaving this loop by the break or after eight steps decides nothing; the walk below then
    // starts again from the type passed in.
    for (int step = 0; step < 8; ++step) {
        if (!t || !t->payload) return false;
        if (t->kind == kind_unconstrained_array) return true;
        if (t->kind == kind_record_type) break;
        if (t->kind != kind_constrained_array) return false;
        t = t->as<array_type_payload>()->element_type;
    }
    std::vector<decl_node*> pending{type};
    std::unordered_set<const decl_node*> seen;
    while (!pending.empty()) {
        decl_node* t = pending.back();
        pending.pop_back();
        // The insertion both tests and marks a type, so one reached by several paths is expanded
        // once. Only record elements and constrained arrays' element types are followed; other
        // kinds, subtypes and access types among them, add nothing.
        if (!t || !t->payload || !seen.insert(t).second) continue;
        switch (t->kind) {
        case kind_record_type:
            for (item_cell* cell = t->as<record_type_payload>()->elements; cell; cell = cell->next)
                if (cell->node) pending.push_back(ident_type(cell->node));
            break;
        case kind_constrained_array:
            pending.push_back(t->as<array_type_payload>()->element_type);
            break;
        case kind_unconstrained_array: return true;
        default: break;
        }
    }
    return false;
}

bool is_resolved_type(decl_node* type) {
    while (type) {
        // Every subtype on the way to the base may carry the resolution, so the whole chain is
        // searched before the type underneath is looked at.
        while (type->kind == kind_subtype && type->payload) {
            auto* subtype = type->as<subtype_payload>();
            if (subtype->resolution) return true;
            if (!subtype->base) break;
            type = subtype->base;
        }
        if (!is_array_kind(type->kind) || !type->payload) return false;
        auto* array = type->as<array_type_payload>();
        // A one-dimensional array counts as resolved when its element type is, so the search
        // repeats on the element. For std_logic_vector declared as an array of std_logic, the
        // first round finds nothing and the second finds the resolution of std_logic. Arrays of
        // more dimensions are never looked into.
        if (array->dimensions != 1) return false;
        type = array->element_type;
    }
    return false;
}

}  // namespace tarn

// ---------------------------------------------------------------- name and attribute checks

namespace tarn {

namespace {

// The type of a name's prefix, followed through resolved subtypes.
decl_node* prefix_type(decl_node* prefix) {
    decl_node* t = ident_type(prefix);
    // Only subtypes with a resolution are peeled off. Any other subtype is returned as it is, so
    // callers that need the type underneath still apply base_type.
    while (t && t->kind == kind_subtype && t->payload && t->as<subtype_payload>()->resolution &&
           t->as<subtype_payload>()->base)
        t = t->as<subtype_payload>()->base;
    return t;
}

decl_node* designated(decl_node* t) {
    // A name may reach through an access value without writing ALL, so the checks go on with the
    // designated type. One level is followed, and other types come back unchanged.
    if (t && t->kind == kind_access_type && t->payload)
        return t->as<access_type_payload>()->designated;
    return t;
}

decl_node* array_type_of(decl_node* t) {
    // A non-null result is certain to be an array type with a payload, which lets callers read its
    // fields without further tests.
    decl_node* b = base_type(t);
    return b && is_array_kind(b->kind) && b->payload ? b : nullptr;
}

decl_node* first_index(decl_node* array) {
    decl_node* a = array_type_of(array);
    item_cell* c = a ? a->as<array_type_payload>()->indexes : nullptr;
    return c ? c->node : nullptr;
}

bool is_error_type(const decl_node* t) { return t == error_nodes().error_type; }

void check_indexed_name(decl_node* n) {
    const indexed_name_payload* p = n->as<indexed_name_payload>();
    decl_node* t = designated(prefix_type(p->prefix));
    decl_node* array = array_type_of(t);
    if (!array) {
        // The error type stays silent here, so that a prefix already known to be wrong brings no
        // second message.
        if (is_error_type(t) || is_error_type(base_type(t))) return;
        if (!p->prefix || p->prefix->name == id_anonymous)
            print_error("C0091 : Indexed name must denote an array object");
        else
            print_error(format_message("C0091 : Indexed name %s must denote an array object",
                                       get_name(p->prefix->name)));
        return;
    }
    std::int32_t count = 0;
    item_cell* index = array->as<array_type_payload>()->indexes;
    for (const expr_cell* c = p->indexes; c; c = c->next, ++count) {
        // Only plain values known now can be compared; for other expressions the position is
        // merely counted. With index range 0 to 7, a static 8 is reported.
        if (index && c->expr && c->expr->op == 0 && locally_static(c->expr) &&
            !in_index_range(index->node, real_to_integer(static_value(c->expr))))
            print_error("C0176 : Index or slice out of range");
        if (index) index = index->next;
    }
    // The count covers all the indexes written, even those past the array's last dimension, so too
    // many and too few both show up here: a(1, 2) on a one-dimensional array gives 2 against 1.
    if (count != array->as<array_type_payload>()->dimensions)
        print_error("C0178 : Number of indexes does not match array dimension");
}

void check_slice_name(decl_node* n) {
    const slice_name_payload* p = n->as<slice_name_payload>();
    decl_node* t = designated(prefix_type(p->prefix));
    decl_node* array = array_type_of(t);
    if (!array) {
        if (!is_error_type(t) && !is_error_type(base_type(t)))
            print_error("C0090 : Slice name must denote an array object");
        return;
    }
    const range_record* r = p->range;
    decl_node* index = first_index(array);
    // A slice is tested against the first index alone. Both bounds must lie inside it, but one
    // message covers both: for index range 0 to 7, the slice 9 downto 4 fails on its left bound.
    if (r && index && r->kind == range_integer &&
        (!in_index_range(index, r->left_int) || !in_index_range(index, r->right_int)))
        print_error("C0176 : Index or slice out of range");
}

void check_selected_name(decl_node* n) {
    const selected_name_payload* p = n->as<selected_name_payload>();
    // Names selected from a library or a named region pick a declaration, not a record element, so
    // there is no type to check.
    if (!p->prefix || is_named_region(p->prefix) || p->prefix->kind == kind_library) return;
    decl_node* t = prefix_type(p->prefix);
    // Suffix 0 stands for ALL. The access type itself must be tested here, so designated is not
    // applied on this path.
    if (p->suffix == 0) {
        decl_node* b = base_type(t);
        if (b && !is_error_type(b) && b->kind != kind_access_type)
            print_error("C0027 : ALL may only appear in the selected name of an access type");
        return;
    }
    // For an element the access type is stepped through, so a pointer to a record is searched like
    // the record itself.
    t = designated(base_type(t));
    if (!t || is_error_type(t)) return;
    if (t->kind == kind_record_type && t->payload) {
        for (item_cell* e = t->as<record_type_payload>()->elements; e; e = e->next)
            if (e->node && e->node->name == p->suffix) return;
        print_error("C0028 : Selected name is not an element of the record");
        return;
    }
    // For a type that is not a record, the message is limited to prefixes that lead to a signal,
    // variable or constant; others pass without a report.
    decl_node* object = name_object(p->prefix);
    if (object && (object->kind == kind_signal || object->kind == kind_variable ||
                   object->kind == kind_constant))
        print_error("C0177 : Prefix of selected name must be a record");
}

bool is_discrete_or_physical(const decl_node* p) {
    return p &&
           (p->name == id_universal_integer || p->name == id_integer || p->kind == kind_enum_type ||
            p->kind == kind_physical_type || p->kind == kind_subtype);
}

// The prefix test of POS, SUCC, PRED, LEFTOF, RIGHTOF and VAL; the prefix's
// base when it passes, none after the report.
decl_node* discrete_prefix(decl_node* p, const char* message) {
    if (!is_discrete_or_physical(p)) {
        print_error(message);
        return nullptr;
    }
    // The first test lets every subtype through, whatever it is based on. Its base is therefore
    // tested again, and a subtype of some other type is rejected only at this point.
    if (p->kind == kind_subtype) {
        p = element_base_type(p);
        if (!is_discrete_or_physical(p)) {
            print_error(message);
            return nullptr;
        }
    }
    return p;
}

// The dimension parameter of LEFT, RIGHT, HIGH, LOW, RANGE, REVERSE_RANGE
// and LENGTH of an array.
void check_dimension(attribute_name_payload* a, decl_node* array, decl_node* parameter_type) {
    // A missing parameter means the first dimension. It is written into the node, so later users
    // of the name find an explicit parameter.
    if (!a->parameter) {
        a->parameter = standard().one_expr;
        return;
    }
    if (!is_related(parameter_type, standard().integer_subtype)) {
        print_error("C0005 : Attribute parameter must be an integer expression");
        return;
    }
    // The tests build on each other, so the first failure ends them: the type must be right and
    // the expression static before its value is compared with the number of dimensions.
    if (!static_expr(a->parameter)) {
        print_error("C0006 : Attribute parameter must be a static expression");
        return;
    }
    // The value is compared only if it is a plain, locally static one and the array is known. A
    // parameter of 3 on a two-dimensional array is reported and replaced.
    if (locally_static(a->parameter) && a->parameter->op == 0 && array &&
        real_to_integer(static_value(a->parameter)) > array->as<array_type_payload>()->dimensions) {
        print_error("C0007 : Attribute parameter exceeds array dimensionality");
        // The first dimension stands in, so that folding reports nothing more.
        a->parameter = standard().one_expr;
    }
}

bool is_signal(const decl_node* object) { return object && object->kind == kind_signal; }

}  // namespace

bool in_index_range(decl_node* index, std::int32_t value) {
    // With no index or a range that is not static, the answer is true, meaning only that no
    // violation can be shown. Both bounds belong to the range: for 0 to 7, 7 passes and 8 does
    // not.
    if (!index || get_range_kind(index, nullptr) == range_expr) return true;
    return get_lower(index, nullptr) <= value && value <= get_upper(index, nullptr);
}

bool slice_in_range(decl_node* slice) {
    const slice_name_payload* p = slice->as<slice_name_payload>();
    // Prints nothing, unlike check_slice_name, and does not step through access types. Whatever
    // cannot be decided, including a slice of an unconstrained array, counts as in range.
    decl_node* t = base_type(ident_type(p->prefix));
    if (!t || t->kind != kind_constrained_array || !p->range || p->range->kind != range_integer)
        return true;
    decl_node* index = first_index(t);
    return in_index_range(index, p->range->left_int) && in_index_range(index, p->range->right_int);
}

decl_node* composite_name_prefix(decl_node* name) {
    if (!name || !name->payload) return nullptr;
    switch (name->kind) {
    case kind_indexed_name: return name->as<indexed_name_payload>()->prefix;
    case kind_slice_name: return name->as<slice_name_payload>()->prefix;
    case kind_selected_name: return name->as<selected_name_payload>()->prefix;
    default: return nullptr;
    }
}

// Prefixes are checked before the names built on them; the chain is walked
// iteratively, so a name of any length is checked.
decl_node* check_name(decl_node* name) {
    std::vector<decl_node*> chain;
    for (decl_node* n = name; n && n->payload; n = composite_name_prefix(n)) {
        if (n->kind != kind_indexed_name && n->kind != kind_slice_name &&
            n->kind != kind_selected_name)
            break;
        // The outermost name is stored first, hence the reverse walk below. For r.a(3) the chain
        // is r.a(3), r.a; r.a is checked as a selection before the index is checked against its
        // type.
        chain.push_back(n);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        switch ((*it)->kind) {
        case kind_indexed_name: check_indexed_name(*it); break;
        case kind_slice_name: check_slice_name(*it); break;
        default: check_selected_name(*it); break;
        }
    }
    return name;
}

namespace {

// What an attribute prefix names: a selected name through a region is the
// declaration it selects; one that selects an element of an object stays.
decl_node* attribute_prefix(decl_node* prefix) {
    if (!prefix || prefix->kind != kind_selected_name) return prefix;
    // The owner decides the reading: if it is a region, the whole name resolves to the declaration
    // inside it; otherwise the selected name itself remains the prefix.
    decl_node* owner = resolve_selected(prefix->as<selected_name_payload>()->prefix);
    return owner && is_region_owner_kind(owner->kind) ? resolve_selected(prefix) : prefix;
}

}  // namespace

decl_node* check_attribute(decl_node* name, decl_node* parameter_type) {
    attribute_name_payload* a = name->as<attribute_name_payload>();
    decl_node* p = attribute_prefix(a->prefix);
    const decl_node* attribute = a->attribute;
    if (!p || !attribute) return name;
    // An unresolved or erroneous prefix would fail nearly every test below, so it is passed over
    // without a message.
    if (p->kind == kind_unresolved || p == error_nodes().error_type) return name;
    switch (attribute->name) {
    case id_base:
        if (!is_type_kind(p->kind)) {
            print_error("C0004 : The prefix of the BASE attribute must be a type or subtype");
            return name;
        }
        // This is the one path that returns another node: the attribute name gives way to the base
        // type itself, so callers must use the result.
        return base_type(p);
    case id_left:
    case id_right:
    case id_high:
    case id_low:
    case id_ascending: {
        // For these type prefixes the parameter is neither checked nor filled in. Everything else
        // must have an array type, possibly behind an access value, and then takes a dimension.
        if (p->kind == kind_universal_type || p->kind == kind_enum_type ||
            p->kind == kind_subtype || p->kind == kind_physical_type)
            return name;
        decl_node* array = array_type_of(designated(ident_type(p)));
        if (!array) {
            if (!is_error_type(ident_type(p)))
                print_error(
                    "C0008 : The prefix of LEFT,RIGHT,HIGH, and LOW attributes must be a scalar "
                    "type or subtype");
            return name;
        }
        check_dimension(a, array, parameter_type);
        return name;
    }
    case id_pos:
    case id_succ:
    case id_pred:
    case id_leftof:
    case id_rightof: {
        decl_node* base =
            discrete_prefix(p,
                            "C0009 : The prefix POS, SUCC, PRED, LEFTOF, and RIGHTOF attributes "
                            "must be a discrete or physical type or subtype");
        if (!base) return name;
        if (!a->parameter) {
            print_error(
                "C0010 : The POS, SUCC, PRED, LEFTOF, and RIGHTOF attributes must have an "
                "expression parameter");
            return name;
        }
        // The parameter is compared with the base type, not with the subtype named in the prefix,
        // so any value type related to that base is accepted.
        if (!is_related(parameter_type, base))
            print_error("C0011 : Attribute parameter's type must be of the prefix base type");
        return name;
    }
    case id_val: {
        // Only the success of the prefix test matters here. The parameter of VAL is a position
        // number, so below it is compared with integer and not with the prefix's base.
        if (!discrete_prefix(
                p, "C0012 : The prefix of VAL must be a discrete or physical type or subtype"))
            return name;
        if (!a->parameter) {
            print_error("C0013 : The VAL attribute must have an expression parameter");
            return name;
        }
        if (!is_related(parameter_type, standard().integer_subtype))
            print_error("C0011 : Attribute parameter's type must be of the prefix base type");
        return name;
    }
    case id_range_attribute:
    case id_reverse_range:
    case id_length: {
        decl_node* array = array_type_of(designated(ident_type(p)));
        if (!array) {
            if (!is_error_type(ident_type(p)))
                print_error(
                    "C0014 : The prefix of RANGE,REVERSE_RANGE, and LENGTH attributes must be an "
                    "array object");
            return name;
        }
        check_dimension(a, array, parameter_type);
        return name;
    }
    case id_delayed:
    case id_stable:
    case id_quiet:
    case id_transaction:
        if (!is_signal(name_object(p))) {
            print_error(
                "C0015 : The prefix of TRANSACTION, DELAYED, STABLE, and QUIET attributes must be "
                "a signal");
            return name;
        }
        // The parameter is optional for this group. When present it must be static first and of
        // type time second, and at most one of the two messages appears.
        if (a->parameter) {
            if (!static_expr(a->parameter))
                print_error("C0006 : Attribute parameter must be a static expression");
            else if (!is_related(parameter_type, standard().time_type))
                print_error("C0016 : Attribute parameter must be an expression of type time");
        }
        return name;
    case id_event:
    case id_active:
        if (!is_signal(name_object(p)))
            print_error("C0017 : The prefix of EVENT and ACTIVE attributes must be a signal");
        return name;
    case id_last_event:
    case id_last_active:
    case id_last_value:
        if (!is_signal(name_object(p)))
            print_error(
                "C0018 : The prefix of LAST_EVENT, LAST_ACTIVE, and LAST_VALUE attributes must be "
                "a signal");
        return name;
    case id_behavior:
    case id_structure:
        if (p->kind != kind_architecture && p->kind != kind_block)
            print_error(
                "C0019 : The prefix of BEHAVIOR, and STRUCTURE attributes must be a block or "
                "entity architecture name");
        return name;
    case id_value:
    case id_image: {
        decl_node* b = base_type(p);
        // The prefix must itself be a type, not an object of one. A missing base gives -1, which
        // matches none of the accepted kinds and is therefore reported.
        const int k = b ? b->kind : -1;
        if (!is_type_kind(p->kind) ||
            !(k == kind_universal_type || k == kind_enum_type || k == kind_physical_type ||
              k == kind_access_type || k == kind_file_type || k == kind_incomplete_type))
            print_error(
                "C0165 : The prefix of the IMAGE, and VALUE attributes must be a scalar type");
        return name;
    }
    case id_driving:
    case id_driving_value:
        if (!is_signal(name_object(p))) {
            print_error(
                "C0015 : The prefix of DRIVING and DRIVING_VALUE attributes must be a signal");
            return name;
        }
        // At a depth above 1 being a signal is not enough: the prefix must also be flagged as an
        // interface object, that is, a formal parameter.
        if (subprograms().depth > 1 && !(p->flags & object_flag::interface_object))
            print_error(
                "C0169 : Prefix of DRIVING or DRIVING_VALUE in subprograms must be a formal "
                "parameter");
        return name;
    case id_simple_name:
    case id_instance_name:
    case id_path_name:
    case id_conversion_attribute: return name;
    // An attribute id without a case here stops the run, so a newly supported attribute needs an
    // entry in this switch, even if it has nothing to check.
    default: fatal("C0034 : Internal error : check_attribute");
    }
}

}  // namespace tarn
