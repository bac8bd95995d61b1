/*
 * Checks the associations of a resolved subprogram call against its formals, for conversion
 * functions and for modes. check_parameter_associations pairs formals with associations by name or
 * position and hands the pairs to check_association. That function first records in the
 * association's flags whether the actual or the formal carries a conversion, then reports
 * conversions that the formal's mode does not allow, and last asks modes_fit for the result. The
 * order matters because modes_fit reads the flag set at the start. Conversion errors are only
 * printed; a mode mismatch makes the check return false and ends the walk.
 */
#include "analyzer/semantics/parameter_checks.h"

#include "analyzer/expressions/associations.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/declarations/object_declarations.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

bool is_in_formal(const decl_node* formal) { return object_mode_of(formal) == mode_in; }

// 0 means that the association names no formal, which is how check_parameter_associations
// recognizes a positional one.
int formal_name_of(const association_payload* a) { return a->formal ? a->formal->name : 0; }

// The call an association's actual is, when it is one: the operand of a
// single-operand expression actual, or the name of a name actual.
decl_node* actual_call(const association_payload* a) {
    decl_node* n = nullptr;
    // Op 0 is an expression that consists of its operand alone, so f(x) qualifies and f(x) + 1
    // does not.
    if (a->actual_kind == actual_expression && a->actual_expr && a->actual_expr->op == 0)
        n = a->actual_expr->operand;
    else if (a->actual_kind == actual_name)
        n = a->actual_name;
    return n && n->kind == kind_call ? n : nullptr;
}

// A call of one name argument that denotes a signal, a variable-like object,
// an indexed name or a slice: an actual conversion function.
bool converts_an_object(const decl_node* call) {
    const item_cell* args = call->as<call_payload>()->associations;
    if (!args || args->next || !args->node) return false;
    const association_payload* arg = args->node->as<association_payload>();
    if (arg->actual_kind != actual_name || !arg->actual_name) return false;
    switch (arg->actual_name->kind) {
    case kind_signal:
    case kind_variable:
    case kind_indexed_name:
    case kind_slice_name: return true;
    default: return false;
    }
}

// A null pointer or a node that is not a subprogram counts as 0 parameters, so callers need not
// test the conversion first.
int parameter_count(const decl_node* function) {
    int count = 0;
    if (function && function->kind == kind_subprogram)
        for (const item_cell* c = function->as<subprogram_payload>()->parameters; c; c = c->next)
            ++count;
    return count;
}

void check_conversion_parameters(const decl_node* conversion) {
    // The name is read only when the count exceeds 1, which a null conversion cannot reach.
    if (parameter_count(conversion) > 1)
        print_error(format_message("C0226 : Conversion function %s has more than one parameter",
                                   get_name(conversion->name)));
}

// The interface object a name actual refers to: the name itself or the
// prefix of an indexed, slice or selected name (one level).
const decl_node* actual_interface(const decl_node* name) {
    if (!name) return nullptr;
    switch (name->kind) {
    case kind_indexed_name: return name->as<indexed_name_payload>()->prefix;
    case kind_slice_name: return name->as<slice_name_payload>()->prefix;
    case kind_selected_name: return name->as<selected_name_payload>()->prefix;
    default: return name;
    }
}

bool modes_fit(const decl_node* formal, const decl_node* association) {
    const association_payload* a = association->as<association_payload>();
    const int formal_mode = object_mode_of(formal);
    if (a->actual_kind == actual_name) {
        const decl_node* object = actual_interface(a->actual_name);
        // Only interface signals and variables have a mode to compare here; any other actual name
        // fits every formal.
        if (!object || !(object->flags & object_flag::interface_object)) return true;
        if (object->kind != kind_signal && object->kind != kind_variable) return true;
        // An IN object fits only an IN formal and an OUT object only an OUT formal, so passing an
        // OUT parameter on to an INOUT formal fails. An INOUT object fits all of them.
        switch (object_mode_of(object)) {
        case mode_in: return formal_mode == mode_in;
        case mode_out: return formal_mode == mode_out;
        default: return true;
        }
    }
    // A plain expression gives a value but no object to write back to, so it fits only IN. A call
    // marked as a conversion gets past this test.
    if (a->actual_kind == actual_expression &&
        !(association->flags & association_flag::actual_conversion))
        return formal_mode == mode_in;
    return true;
}

}  // namespace

bool check_association(decl_node* formal, decl_node* association) {
    association_payload* a = association->as<association_payload>();
    const bool in_formal = is_in_formal(formal);
    // For an IN formal a call f(x) is an ordinary expression and stays unmarked. For the other
    // modes it may wrap the object that receives the result, so it is marked before modes_fit
    // looks at it.
    if (!in_formal) {
        decl_node* call = actual_call(a);
        if (call && converts_an_object(call))
            association->flags |= association_flag::actual_conversion;
    }
    decl_node* conversion = a->formal ? a->formal->conversion : nullptr;
    if (conversion) association->flags |= association_flag::formal_conversion;

    const bool actual_converted = association->flags & association_flag::actual_conversion;
    const bool formal_converted = association->flags & association_flag::formal_conversion;
    if (actual_converted && !formal_converted) {
        if (!in_formal)
            print_error(
                "C0153 : Formal parameters of mode INOUT or OUT can not be associated with "
                "expression actuals");
    } else if (formal_converted && !actual_converted) {
        if (in_formal) print_error("C0224 : Formals of mode IN cannot have conversion function");
        check_conversion_parameters(conversion);
    } else if (formal_converted && actual_converted) {
        if (in_formal)
            print_error("C0224 : Formals of mode IN cannot have output conversion function");
        // With both conversions present, the one on the actual converts the value going in and the
        // one on the formal the value coming out. An OUT formal takes nothing in, so the first has
        // no use there.
        if (object_mode_of(formal) == mode_out)
            print_error("C0225 : Formals of mode OUT cannot have input conversion function");
        check_conversion_parameters(conversion);
    }

    // The conversion errors above do not affect the result; only the modes decide it.
    if (modes_fit(formal, association)) return true;
    print_error(format_message("C0122: mode mismatch between actual and formal parameter %s",
                               get_name(formal->name)));
    return false;
}

bool check_parameter_associations(item_cell* formals, item_cell* associations) {
    item_cell* positional = associations;
    for (item_cell* f = formals; f; f = f->next) {
        decl_node* formal = f->node;
        // An empty formal still takes up a position, so the cursor moves on to stay aligned with
        // the formals after it.
        if (!formal) {
            if (positional) positional = positional->next;
            continue;
        }
        bool named = false;
        // The scan goes on after a match, so a formal that several associations name has each of
        // them checked.
        for (item_cell* c = associations; c; c = c->next) {
            if (!c->node || formal_name_of(c->node->as<association_payload>()) != formal->name)
                continue;
            named = true;
            if (!check_association(formal, c->node)) return false;
        }
        // The cursor counts only when no association named the formal and the one under it has no
        // formal name. For formals a, b, c and the call p(x, c => z), a takes x, b finds c => z
        // under the cursor and is skipped, and c is matched by name.
        if (!named && positional && positional->node &&
            formal_name_of(positional->node->as<association_payload>()) == 0) {
            if (!check_association(formal, positional->node)) return false;
        }
        if (positional) positional = positional->next;
    }
    return true;
}

}  // namespace tarn
