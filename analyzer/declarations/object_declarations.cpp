/*
 * Parses constant, signal, variable and file declarations and the interface lists of generics,
 * ports and parameters. Identifiers are declared first, then the subtype and the default
 * expression are read once, and finally the payload of every declared node is filled, so all names
 * of one declaration share the same subtype and value nodes. Interface nodes start with a
 * provisional kind and get their real one at the end. Constants are stored differently depending
 * on whether their value is static.
 */
#include "analyzer/declarations/object_declarations.h"

#include <vector>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/semantics/call_name_checks.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/semantics/root_scope.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/declarations/subtype_indications.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"
#include "analyzer/units/packages.h"

namespace tarn {

namespace {

using node_list = std::vector<decl_node*>;  // in source order

int current_kind() { return current_token().kind; }

bool accept(int token) {
    if (current_kind() != token) return false;
    // The token is already known to match, so expect merely steps over it and needs no stop set.
    expect(token, nullptr);
    return true;
}

// A stop set: the caller's plus single tokens.
void make_stop(LocalSet& local, const token_set* stop, std::initializer_list<int> tokens) {
    set_assign(local, stop);
    for (int token : tokens) set_add(local, token);
}

// identifier { , identifier }: each declared with `kind` (duplicate check).
node_list identifier_list(const token_set* stop, int kind) {
    LocalSet local;
    make_stop(local, stop, {tok_comma});
    node_list nodes;
    for (;;) {
        int id = accept_identifier(local);
        // A negative id declares nothing, so the list can be shorter than the source, or empty;
        // callers loop over it and do not index it.
        if (id >= 0) nodes.push_back(declare(id, kind));
        if (!accept(tok_comma)) break;
    }
    check_follow(stop);
    return nodes;
}

// The identifiers of a constant declaration: a constant of the current
// region is the full declaration of a deferred one.
node_list constant_identifier_list(const token_set* stop) {
    LocalSet local;
    make_stop(local, stop, {tok_comma});
    node_list nodes;
    for (;;) {
        int id = accept_identifier(local);
        if (id >= 0) {
            // The search covers the current region alone, so a constant of the same name further
            // out is hidden and not completed.
            decl_node* found = find_decl(current_decls(), id);
            if (found && found->kind == kind_constant) {
                // A deferred constant has a type but no expr, so an expr here means that the value
                // was already given. The node is reused even after the error. A constant with a
                // non-static value has become kind_variable in set_constant_value and therefore
                // goes to declare and its duplicate check.
                if (found->as<value_record>()->expr)
                    print_error("C0059 : Duplicate constant declaration");
                nodes.push_back(found);
            } else {
                nodes.push_back(declare(id, kind_constant));
            }
        }
        if (!accept(tok_comma)) break;
    }
    check_follow(stop);
    return nodes;
}

// A constant (with or without a static value), a generic, or an element of
// one selected or indexed by static expressions: a globally static name.
bool static_element_name(const decl_node* name) {
    while (name) {
        switch (name->kind) {
        case kind_constant:
        case kind_generic_constant: return true;
        // set_constant_value turns a constant with a non-static value into a kind_variable node
        // carrying this flag. A real variable lacks the flag and is rejected.
        case kind_variable: return (name->flags & object_flag::not_static) != 0;
        case kind_selected_name: name = name->as<selected_name_payload>()->prefix; break;
        // For table(2).field the walk goes from the selected name to the indexed name, finds the
        // index 2 static, and ends at table, whose kind decides. An index that is not static stops
        // it with false.
        case kind_indexed_name: {
            const indexed_name_payload* p = name->as<indexed_name_payload>();
            for (const expr_cell* c = p->indexes; c; c = c->next)
                if (!static_expr(c->expr)) return false;
            name = p->prefix;
            break;
        }
        default: return false;
        }
    }
    return false;
}

bool static_default(const expr_node* value);

// Choices that name record elements, else static choices of an array.
bool static_element_choices(const choice_record* c) {
    for (; c; c = c->next)
        if (c->kind != choice_name || !c->name || c->name->kind != kind_record_element)
            return static_choices(c);
    return true;
}

// An aggregate whose choices and values are all globally static, of a
// record type too: the default of a generic of that type.
bool static_composite(const decl_node* aggregate) {
    // Recurses through static_default, so nested aggregates are checked down to their leaves. One
    // missing or non-static value makes the whole aggregate fail.
    for (const element_cell* e = aggregate->as<aggregate_payload>()->elements; e; e = e->next)
        if (!static_element_choices(e->choices) || !e->expr || !static_default(e->expr))
            return false;
    return true;
}

// The value must not be null. An op of zero marks a leaf, whose operand is a name or an aggregate;
// an expression with an operator passes only if static_expr accepts it.
bool static_default(const expr_node* value) {
    if (static_expr(value)) return true;
    if (value->op != 0 || !value->operand) return false;
    if (value->operand->kind == kind_aggregate) return static_composite(value->operand);
    return static_element_name(value->operand);
}

// ":=" expression, checked against the declared subtype; none without ":=".
expr_node* default_expression(decl_node* subtype, const token_set* stop, decl_node** type) {
    *type = nullptr;
    if (!accept(tok_assign)) return nullptr;
    // The declared subtype stays the expected type until this function returns, which lets
    // aggregates and overloaded literals in the default be resolved.
    ExpectedType expected(subtype);
    expr_node* value = expression(stop, type);
    // Counted after the expression has been parsed, so a higher count below can come only from
    // compatible_type and means a type mismatch, not an error inside the expression.
    const int errors = analyzer().diagnostics.error_count;
    compatible_type(subtype, *type, true);
    // A value of another type, or of a declaration whose type mark was not
    // found, keeps no static value: folded with values of other types it
    // would mix kinds the folder cannot take.
    const bool unknown_type = !subtype || subtype == error_nodes().error_type;
    if (value && (unknown_type || analyzer().diagnostics.error_count != errors))
        into_leaf(value, error_nodes().error_interface);
    return value;
}

// A default value of another array length than the declared subtype.
void check_default_length(decl_node* subtype, expr_node* value, decl_node* type) {
    // With no default there is nothing to compare. Lengths that are not static pass, as
    // arrays_same_lengths cannot judge them.
    if (value && !arrays_same_lengths(subtype, type))
        print_error("C0167 : Array length mismatch in default expression");
}

bool is_in_package() { return in_package_switch() || scopes().package_body; }

void give_payload(decl_node* node, int kind) {
    // The kind has to be set before alloc_payload, which receives just the node. Clearing the
    // pointer drops the payload that belonged to the provisional kind.
    node->kind = kind;
    node->payload = nullptr;
    alloc_payload(node);
}

node_list interface_file_declaration(const token_set* stop) {
    LocalSet local;
    make_stop(local, stop, {tok_colon});
    expect(kw_file, local);
    // The identifiers are declared as variables for the time being; give_payload below makes them
    // file objects.
    node_list nodes = identifier_list(local, kind_variable);
    set_assign(local, stop);
    expect(tok_colon, local);
    decl_node* type = subtype_indication(stop);
    for (decl_node* node : nodes) {
        give_payload(node, kind_file_object);
        node->as<file_object_payload>()->file_type = type;
        node->flags =
            (node->flags & ~object_flag::mode_mask) | mode_in | object_flag::interface_object;
    }
    check_follow(stop);
    return nodes;
}

node_list interface_object_declaration(int kind, const token_set* stop) {
    // Remembers whether a class keyword was written, because BUS may change a default class but
    // not an explicit one.
    bool class_given = false;
    if (accept(kw_constant)) {
        // An interface constant is given the kind of a generic, also when it is a subprogram
        // parameter, and so its default goes through the static check at the end.
        kind = kind_generic_constant;
        class_given = true;
    }
    if (accept(kw_signal)) {
        kind = kind_signal;
        class_given = true;
    }
    if (accept(kw_variable)) {
        kind = kind_variable;
        class_given = true;
    }
    LocalSet local;
    make_stop(local, stop, {tok_colon});
    set_union(local, sets().first_identifier, local);
    // The final kind is not known yet, since a BUS after the subtype can still make these signals.
    node_list nodes = identifier_list(local, kind_variable);
    set_assign(local, stop);
    set_union(local, sets().modes, local);
    set_union(local, sets().first_identifier, local);
    expect(tok_colon, local);

    int object_mode = mode(local);
    // For constant c : out integer the mode is reported and replaced by in, so the nodes keep a
    // legal mode. An omitted mode raises no error and becomes in just below.
    if ((kind == kind_constant || kind == kind_generic_constant) && object_mode != mode_none &&
        object_mode != mode_in) {
        print_error("C0081 : Constant interface mode must be mode in");
        object_mode = mode_in;
    }
    if (object_mode == mode_none) object_mode = mode_in;

    make_stop(local, stop, {kw_bus, tok_assign});
    decl_node* subtype = subtype_indication(local);
    bool bus = false;
    if (current_kind() == kw_bus) {
        // Without a class keyword, BUS itself shows that a signal is meant, so the kind passed by
        // the caller is overridden.
        if (kind == kind_signal || !class_given) {
            kind = kind_signal;
            bus = true;
        } else {
            print_error("C0082 : Only signal interfaces can be of the bus kind");
        }
        accept(kw_bus);
    }
    decl_node* value_type;
    expr_node* value = default_expression(subtype, stop, &value_type);

    for (decl_node* node : nodes) {
        give_payload(node, kind);
        // The mode occupies a field of its own in the flags, which is emptied before the new mode
        // is put in.
        node->flags =
            (node->flags & ~object_flag::mode_mask) | object_mode | object_flag::interface_object;
        switch (kind) {
        case kind_variable:
            node->as<object_payload>()->object_type = subtype;
            node->as<object_payload>()->initial = value;
            break;
        case kind_signal:
            node->as<signal_payload>()->signal_type = subtype;
            node->as<signal_payload>()->default_value = value;
            if (bus) node->flags |= object_flag::bus_port;
            break;
        // The remaining kinds are constants and generics, whose payload is a value_record.
        default:
            node->as<value_record>()->type = subtype;
            node->as<value_record>()->expr = value;
            break;
        }
    }
    // Runs once for the whole declaration, because its names share one value. Signals and
    // variables are not held to a static default.
    if (kind == kind_generic_constant && value && !static_default(value))
        print_error("C0083 : Default expressions for constants must be a constant");
    check_follow(stop);
    return nodes;
}

node_list interface_declaration(int kind, const token_set* stop) {
    if (vhdl93_mode() && current_kind() == kw_file) return interface_file_declaration(stop);
    return interface_object_declaration(kind, stop);
}

// The value of a constant K declared with subtype S and expression E of type T.
void set_constant_value(decl_node* constant, decl_node* subtype, expr_node* value,
                        decl_node* type) {
    // Decides which type wins. If the declared subtype leaves bounds open, the constant needs the
    // bounds of its value.
    bool unconstrained = contains_unconstrained(subtype);
    if (!value) {
        // The missing expr is what lets constant_identifier_list recognise this node later and
        // complete it.
        constant->as<value_record>()->type = subtype;  // a deferred constant
        return;
    }
    // A user attribute of a constant is static but read at elaboration.
    if (locally_static(value) && readable_constant(value)) {
        value_record* record = static_constant(value);
        if (!record) record = static_cast<value_record*>(mem_alloc(sizeof(value_record)));
        // The folded record becomes the payload itself, so readers of the constant find its value
        // without evaluating the expression again.
        constant->payload = record;
        // For constant s : string := "abc" the record keeps the type of the value, with its three
        // elements, and base_array links that type back to string. With a constrained subtype, the
        // declared one replaces the type of the value.
        if (unconstrained) {
            constant->flags |= object_flag::unconstrained;
            if (record->type && record->type->kind == kind_constrained_array)
                record->type->as<array_type_payload>()->base_array = subtype;
        } else {
            record->type = subtype;
        }
        // A set expr also marks the constant as complete; a second declaration is recognised by
        // it.
        record->expr = value;
        return;
    }
    // A value known only at elaboration cannot be kept in a value_record, so the constant is
    // stored as an object with an initial expression. The flag set next is what still tells it
    // from a variable.
    give_payload(constant, kind_variable);
    constant->flags |= object_flag::not_static;
    auto* object = constant->as<object_payload>();
    // A value type with known bounds is preferred. Otherwise the declared subtype has to supply
    // them, and if that is open as well, the constant has no fixed size and is reported.
    if (!contains_unconstrained(type)) {
        object->object_type = type;
        if (unconstrained && type && type->kind == kind_constrained_array)
            type->as<array_type_payload>()->base_array = subtype;
    } else {
        if (unconstrained)
            print_error("C0074 : Constants must be of a statically constrained type");
        object->object_type = subtype;
    }
    object->initial = value;
}

}  // namespace

int mode(const token_set* stop) {
    int result = mode_none;
    switch (current_kind()) {
    case kw_in: result = mode_in; break;
    case kw_out: result = mode_out; break;
    case kw_inout: result = mode_inout; break;
    case kw_buffer: result = mode_buffer; break;
    case kw_linkage: result = mode_linkage; break;
    // Without a mode keyword the token is left unread. Callers choose the default themselves,
    // which is why mode_none is distinct from mode_in.
    default: return mode_none;
    }
    expect(current_kind(), stop);
    return result;
}

// Consumes BUS or REGISTER if present; for any other token nothing is read and the result is
// signal_plain.
int signal_kind(const token_set* stop) {
    int result = signal_plain;
    if (current_kind() == kw_bus)
        result = signal_bus;
    else if (current_kind() == kw_register)
        result = signal_register;
    else
        return result;
    expect(current_kind(), stop);
    return result;
}

void constant_declaration(const token_set* stop) {
    LocalSet local;
    make_stop(local, stop, {tok_colon, tok_assign, tok_semicolon});
    expect(kw_constant, local);
    node_list constants = constant_identifier_list(local);
    // The names are already declared, yet VHDL does not make them visible before the declaration
    // is complete. In constant n : integer := n + 1 the second n must be an outer one. The guard
    // lasts until the function returns.
    HiddenWhileDefined hidden(constants);
    expect(tok_colon, local);
    make_stop(local, stop, {tok_assign, tok_semicolon});
    decl_node* subtype = subtype_indication(local);

    decl_node* type = nullptr;
    expr_node* value = nullptr;
    make_stop(local, stop, {tok_semicolon});
    // The value may be left out in a package, where it makes a deferred constant; elsewhere that
    // is an error.
    if (current_kind() == tok_assign)
        value = default_expression(subtype, local, &type);
    else if (!in_package_switch())
        print_error("C0202 : Missing expression in constant declaration");
    expect(tok_semicolon, stop);

    // The same value is stored for every name, and a null one passes through as a deferred
    // constant.
    for (decl_node* constant : constants) set_constant_value(constant, subtype, value, type);
    check_follow(stop);
}

void signal_declaration(const token_set* stop) {
    LocalSet local;
    make_stop(local, stop, {tok_colon, kw_bus, kw_register, tok_assign, tok_semicolon});
    expect(kw_signal, local);
    node_list signals = identifier_list(local, kind_signal);
    HiddenWhileDefined hidden(signals);
    expect(tok_colon, local);
    decl_node* subtype = subtype_indication(local);
    if (contains_unconstrained(subtype))
        print_error("C0076 : Signals of an array type must be constrained");

    make_stop(local, stop, {tok_assign, tok_semicolon});
    int kind;
    if (current_kind() == kw_bus || current_kind() == kw_register) {
        kind = signal_kind(local);
        // BUS and REGISTER signals may be disconnected by their drivers, which calls for a
        // resolution function. An unresolved one is reported, but its kind is kept.
        if (!is_resolved_type(subtype))
            print_error("C0077 : Bus or register kind signals must be resolved signals");
    } else {
        // A resolved signal is stored as signal_bus even when no keyword was written, so the
        // stored kind alone does not show that BUS stood in the source.
        kind = is_resolved_type(subtype) ? signal_bus : signal_plain;
    }

    make_stop(local, stop, {tok_semicolon});
    decl_node* type;
    expr_node* value = default_expression(subtype, local, &type);
    check_default_length(subtype, value, type);
    expect(tok_semicolon, stop);

    // The kind is shifted into its own field of the flags. It is combined by OR below, which
    // relies on that field being zero in freshly declared nodes.
    std::uint32_t flags = static_cast<std::uint32_t>(kind) << object_flag::signal_kind_shift;
    if (is_in_package()) flags |= object_flag::package_signal;
    for (decl_node* signal : signals) {
        signal->as<signal_payload>()->signal_type = subtype;
        signal->as<signal_payload>()->default_value = value;
        signal->flags |= flags;
    }
    check_follow(stop);
}

void variable_declaration(const token_set* stop) {
    LocalSet local;
    make_stop(local, stop, {kw_variable, tok_colon, tok_assign, tok_semicolon});
    // SHARED is accepted in VHDL'93 mode and then dropped; nothing on the nodes records it.
    if (vhdl93_mode()) accept(kw_shared);
    expect(kw_variable, local);
    node_list variables = identifier_list(local, kind_variable);
    HiddenWhileDefined hidden(variables);
    expect(tok_colon, local);
    decl_node* subtype = subtype_indication(local);
    if (contains_unconstrained(subtype))
        print_error("C0076  : Variables of an array type must be constrained");

    make_stop(local, stop, {tok_semicolon});
    decl_node* type;
    expr_node* value = default_expression(subtype, local, &type);
    // Runs after compatible_type has checked the type, because arrays of one type can still differ
    // in length, as a four-element value for a three-element variable does.
    check_default_length(subtype, value, type);
    for (decl_node* variable : variables) {
        variable->as<object_payload>()->object_type = subtype;
        variable->as<object_payload>()->initial = value;
    }
    expect(tok_semicolon, stop);
    check_follow(stop);
}

void file_declaration(const token_set* stop) {
    LocalSet local;
    make_stop(local, stop, {tok_colon, kw_open, kw_is, tok_semicolon});
    expect(kw_file, local);
    int id = accept_identifier(local);
    // A missing identifier still gives an anonymous node, so the code at the end always has a file
    // to fill in.
    decl_node* file = declare(id >= 0 ? id : id_anonymous, kind_file_object);
    expect(tok_colon, local);
    decl_node* type = subtype_indication(local);

    int open_mode = mode_in;
    expr_node* name = nullptr;
    make_stop(local, stop, {tok_semicolon});
    if (vhdl93_mode()) {
        // Both parts are optional in VHDL'93: a file declared without them keeps a null name and
        // mode in. Once OPEN is written, IS and a name must follow.
        if (current_kind() == kw_open || current_kind() == kw_is) {
            if (accept(kw_open)) {
                LocalSet open_stop;
                make_stop(open_stop, local, {kw_is});
                decl_node* kind_type;
                expr_node* kind = expression(open_stop, &kind_type);
                if (kind && locally_static(kind)) {
                    value_record* v = static_constant(kind);
                    // Moves the position of the open kind to the numbering that starts at one:
                    // read_mode, position 0, is stored as 1 and append_mode, position 2, as 3. If
                    // no constant can be obtained, the result is also 1.
                    open_mode = (v ? static_cast<int>(v->integer) : 0) + 1;
                } else {
                    print_error("C0063 : Expression must be static");
                }
            }
            LocalSet name_stop;
            set_union(local, sets().first_expression, name_stop);
            expect(kw_is, name_stop);
            name = file_logical_name(local);
        }
    } else {
        LocalSet name_stop;
        set_union(local, sets().first_expression, name_stop);
        set_union(name_stop, sets().modes, name_stop);
        expect(kw_is, name_stop);
        int file_mode = mode(name_stop);
        // Relies on the numeric order of the modes, with none, in and out below the rest. An
        // omitted mode passes this test and becomes in below.
        if (file_mode > mode_out) {
            print_error("C0079 : Files must have a mode of in or out");
            file_mode = mode_in;
        }
        open_mode = file_mode == mode_none ? mode_in : file_mode;
        name = file_logical_name(local);
    }
    expect(tok_semicolon, stop);
    file->as<file_object_payload>()->file_type = type;
    file->as<file_object_payload>()->file_name_expr = name;
    file->flags = (file->flags & ~object_flag::mode_mask) | static_cast<std::uint32_t>(open_mode);
    check_follow(stop);
}

// A wrong type is reported, but the expression is returned all the same, so the declaration keeps
// what was written. The result is null if no expression could be read.
expr_node* file_logical_name(const token_set* stop) {
    decl_node* type;
    expr_node* name = expression(stop, &type);
    if (!is_related(type, standard().string_type))
        print_error("C0080 : File logical name must be a string expression");
    if (name && name->op != 0) print_error("C0184: File logical name must be static");
    return name;
}

item_cell* interface_list(int default_kind, const token_set* stop) {
    LocalSet local;
    make_stop(local, stop, {tok_semicolon});
    item_cell* first = nullptr;
    item_cell** tail = &first;
    for (;;) {
        // One declaration can yield several nodes, or none if its identifiers were unreadable. For
        // a, b : in bit; c : out bit the chain is a, b, c, the order needed to match positional
        // associations.
        for (decl_node* node : interface_declaration(default_kind, local)) {
            auto* cell = alloc_record<item_cell>();
            cell->node = node;
            *tail = cell;
            tail = &cell->next;
        }
        // A semicolon here separates declarations, so another one must follow it. The closing
        // parenthesis is left for the caller.
        if (!accept(tok_semicolon)) break;
    }
    check_follow(stop);
    return first;
}

}  // namespace tarn
