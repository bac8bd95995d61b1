#include "analyzer/expressions/associations.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/names.h"
#include "analyzer/semantics/call_name_checks.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/semantics/range_queries.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/signals_read.h"
#include "core/static_eval.h"

namespace tarn {

AssociationState& associations() { return analyzer().associations; }

namespace {

association_payload* payload_of(decl_node* association) {
    return association->as<association_payload>();
}

// The node that names beginning with an undefined identifier are built on;
// it carries the identifier being analyzed. Kept outside every region.
decl_node* unresolved_formal(int name) {
    AssociationState& s = associations();
    if (!s.unresolved_formal) {
        s.unresolved_formal = static_cast<decl_node*>(zalloc(sizeof(decl_node)));
        s.unresolved_formal->kind = kind_unresolved;
    }
    s.unresolved_formal->name = name;
    return s.unresolved_formal;
}

bool denotes_unresolved_formal(decl_node* name) {
    decl_node* placeholder = associations().unresolved_formal;
    return placeholder && name && name_object(name) == placeholder;
}

decl_node* error_type() { return error_nodes().error_type; }

// Kinds of lone operands that make a name association.
bool is_name_operand(const decl_node* operand) {
    if (operand->name != id_anonymous) return true;
    switch (operand->kind) {
    case kind_slice_name:
    case kind_indexed_name:
    case kind_attribute_name:
    case kind_constant:
    case kind_generic_constant:
    case kind_signal:
    case kind_selected_name: return true;
    default: return false;
    }
}

void set_expression(decl_node* a, expr_node* tree, decl_node* type) {
    association_payload* p = payload_of(a);
    p->actual_kind = actual_expression;
    p->actual_expr = tree;
    p->actual_name = nullptr;
    p->actual_type = type;
}

void set_name(decl_node* a, decl_node* name, decl_node* type) {
    association_payload* p = payload_of(a);
    p->actual_kind = actual_name;
    p->actual_expr = nullptr;
    p->actual_name = name;
    p->actual_type = type;
}

// The name that begins with the current identifier, built on the
// unresolved-formal placeholder.
void name_on_placeholder(decl_node* a, const token_set* stop) {
    const int id = analyzer().scanner.current.value;
    expressions().last_identifier = id;
    decl_node* placeholder = unresolved_formal(id);
    accept_token();
    set_name(a, name_part(placeholder, stop), error_type());
}

// The actual of an element: an expression, a name, or `open`. With
// `on_placeholder`, an identifier that is not visible starts a name built on
// the unresolved-formal placeholder.
void actual_or_formal(decl_node* a, bool on_placeholder, const token_set* stop) {
    const int token = token_kind();
    if (token == tok_name && on_placeholder && !lookup_ident(analyzer().scanner.current.value)) {
        name_on_placeholder(a, stop);
        return;
    }
    if (set_member(sets().first_expression, token)) {
        LocalSet local;
        stop_set(local, stop, {sets().logical_operators}, {});
        decl_node* type = nullptr;
        expr_node* tree = relation(local, &type);
        if (set_member(sets().logical_operators, token_kind())) {
            // The relation is the first operand of a logical expression.
            set_preparsed_primary(tree, type);
            tree = expression(stop, &type);
            set_expression(a, tree, type);
            return;
        }
        if (plain_operand(tree) && tree->operand && is_name_operand(tree->operand)) {
            set_name(a, tree->operand, type);
            return;
        }
        set_expression(a, fold_expr(tree), type);
        return;
    }
    if (token == kw_open) {
        accept_token();
        association_payload* p = payload_of(a);
        p->actual_kind = actual_open;
        p->actual_expr = nullptr;
        p->actual_name = nullptr;
        p->actual_type = nullptr;
        check_follow(stop);
        return;
    }
    syntax_error(stop, true, token);
    set_name(a, error_nodes().error_interface, error_type());
}

decl_node* find_formal(int name);

// The formal or instance port of that name, or none.
decl_node* named_formal(int name) {
    if (decl_node* formal = find_formal(name)) return formal;
    for (item_cell* c = associations().ports; c; c = c->next)
        if (c->node && c->node->name == name) return c->node;
    return nullptr;
}

// Whether the current name, followed by a parenthesised part, is the
// formal designator of a named element: "B ( ... ) =>", also with further
// parts such as "B ( ... ) ( ... ) =>" or "B ( ... ) . e =>". Looks as far
// ahead as the scanner's ring reaches.
bool indexed_formal_follows() {
    peek_tokens(1);
    if (peeked_token(0).kind != tok_lparen) return false;
    int depth = 0;
    for (int k = 0; k + 1 < Scanner::ring_size; ++k) {
        peek_tokens(k + 1);
        const int kind = peeked_token(k).kind;
        if (kind == tok_lparen) {
            ++depth;
        } else if (kind == tok_rparen) {
            --depth;
        } else if (kind == tok_semicolon || kind == tok_eof) {
            return false;
        }
        if (depth > 0 || kind == tok_dot) continue;
        // After a closing parenthesis or an element name at the outer level.
        if (k + 2 > Scanner::ring_size) return false;
        peek_tokens(k + 2);
        const int next = peeked_token(k + 1).kind;
        if (next == tok_arrow) return true;
        if (next != tok_lparen && next != tok_dot) return false;
    }
    return false;
}

// The formal part, also the whole of a positional actual. A formal named
// like a visible declaration (a port cs mapped to a local signal cs) is
// still the formal when a part of it is associated: cs(0) => cs.
void formal_part(decl_node* a, bool declare_undefined, const token_set* stop) {
    if (token_kind() == tok_name && named_formal(analyzer().scanner.current.value) &&
        indexed_formal_follows()) {
        name_on_placeholder(a, stop);
        return;
    }
    actual_or_formal(a, expressions().positional_actual || declare_undefined, stop);
}

void actual_part(decl_node* a, bool declare_undefined, const token_set* stop) {
    actual_or_formal(a, declare_undefined, stop);
}

decl_node* find_formal(int name) {
    for (item_cell* c = associations().formals; c; c = c->next)
        if (c->node && c->node->name == name) return c->node;
    return nullptr;
}

// A call of one argument whose association is a name association.
decl_node* lone_call(const association_payload* p) {
    if (p->actual_kind != actual_expression || !p->actual_expr || p->actual_expr->op != 0)
        return nullptr;
    decl_node* call = p->actual_expr->operand;
    return call && call->kind == kind_call ? call : nullptr;
}

int argument_count(const decl_node* call) {
    int count = 0;
    for (const item_cell* c = call->as<call_payload>()->associations; c; c = c->next) ++count;
    return count;
}

decl_node* first_argument(const decl_node* call) {
    const item_cell* c = call->as<call_payload>()->associations;
    return c ? c->node : nullptr;
}

// ---------------------------------------------------------------- individual association

// Whether the parts of one formal map, in order, onto one signal without
// gaps, and how many of its elements they cover.
struct signal_run {
    bool contiguous = true;
    bool started = false;
    decl_node* signal = nullptr;
    std::int32_t offset = 0;
    int direction = 1;
    std::int32_t covered = 0;
};

std::int32_t rounded(double value) { return real_to_integer(std::floor(value + 0.5)); }

int direction_of(const range_record* r) {
    return r->direction_expr ? static_cast<int>(static_value(r->direction_expr)) : 1;
}

std::int32_t slice_length(const range_record* r) {
    std::int64_t n = direction_of(r) ? std::int64_t(r->right_int) - r->left_int + 1
                                     : std::int64_t(r->left_int) - r->right_int + 1;
    return n > 0 ? static_cast<std::int32_t>(n) : 0;
}

expr_node* first_index(const decl_node* indexed) {
    const expr_cell* c = indexed->as<indexed_name_payload>()->indexes;
    return c ? c->expr : nullptr;
}

void follow_run(signal_run& run, const choice_record* part, decl_node* actual) {
    if (!run.contiguous) return;
    if (part->kind == choice_expr && actual->kind == kind_indexed_name) {
        expr_node* index = first_index(actual);
        if (locally_static(part->expr) && locally_static(index)) {
            std::int32_t offset = rounded(static_value(part->expr) - static_value(index));
            decl_node* prefix = actual->as<indexed_name_payload>()->prefix;
            if (!run.started) {
                run = signal_run{true, true, prefix, offset, 1, 1};
                return;
            }
            if (prefix == run.signal && offset == run.offset) {
                ++run.covered;
                return;
            }
        }
    } else if (part->kind == choice_range && actual->kind == kind_slice_name) {
        const range_record* formal = part->range;
        const range_record* r = actual->as<slice_name_payload>()->range;
        decl_node* prefix = actual->as<slice_name_payload>()->prefix;
        if (formal && r && formal->kind == range_integer && r->kind == range_integer &&
            direction_of(formal) == direction_of(r)) {
            std::int32_t offset = wrap_sub(formal->left_int, r->left_int);
            if (!run.started) {
                run = signal_run{true, true, prefix, offset, direction_of(r), slice_length(r)};
                return;
            }
            if (prefix == run.signal && offset == run.offset && direction_of(r) == run.direction) {
                run.covered += slice_length(r);
                return;
            }
        }
    }
    run.contiguous = false;
}

// The element of a record type named `name`, or none.
decl_node* record_element(decl_node* type, int name) {
    decl_node* record = base_type(type);
    if (!record || record->kind != kind_record_type || !record->payload) return nullptr;
    for (item_cell* e = record->as<record_type_payload>()->elements; e; e = e->next)
        if (e->node && e->node->name == name) return e->node;
    return nullptr;
}

// The choice of one part of the formal: its index, its range or its
// record element.
choice_record* part_choice(decl_node* formal_name, decl_node* formal_type) {
    choice_record* choice = alloc_record<choice_record>();
    if (formal_name->kind == kind_selected_name) {
        const int element = formal_name->as<selected_name_payload>()->suffix;
        choice->kind = choice_name;
        choice->name = record_element(formal_type, element);
        if (!choice->name) print_error("C0140 : Undefined selected element");
    } else if (formal_name->kind == kind_indexed_name) {
        choice->kind = choice_expr;
        choice->expr = first_index(formal_name);
    } else if (formal_name->kind == kind_slice_name) {
        choice->kind = choice_range;
        choice->range = formal_name->as<slice_name_payload>()->range;
    } else {
        fatal("C0034 : Internal error: individual_association");
    }
    return choice;
}

// The whole formal that a formal part names a part of, through parts of
// parts: g for g(1)(2) and for g(1).x.
decl_node* whole_formal(decl_node* formal_name) {
    decl_node* whole = composite_name_prefix(formal_name);
    while (whole && composite_name_prefix(whole)) whole = composite_name_prefix(whole);
    return whole;
}

// The type of the part that a choice of `formal_name` reaches in a value
// of `type`: the element of an index or of a record element, the array
// itself for a slice.
decl_node* part_type(decl_node* formal_name, decl_node* type, const choice_record* choice) {
    switch (choice->kind) {
    case choice_name: return choice->name ? ident_type(choice->name) : error_type();
    case choice_expr: {
        decl_node* array = base_type(type);
        if (array && is_array_kind(array->kind)) return array->as<array_type_payload>()->element_type;
        if (type != error_type())
            print_error(format_message("C0091 : Indexed name %s must denote an array object",
                                       get_name(whole_formal(formal_name)->name)));
        return error_type();
    }
    default: return type;
    }
}

// One step of a formal part below the whole formal: the choice it makes in
// the value it is applied to, and the type of the part it reaches.
struct part_step {
    choice_record* choice;
    decl_node* type;
};

// The steps from the whole formal (of type `formal_type`) down to
// `formal_name`, outermost first, into `steps`; the type of the part.
decl_node* part_steps(decl_node* formal_name, decl_node* formal_type,
                      std::vector<part_step>& steps) {
    decl_node* prefix = composite_name_prefix(formal_name);
    if (!prefix) return formal_type;
    decl_node* outer = part_steps(prefix, formal_type, steps);
    choice_record* choice = part_choice(formal_name, outer);
    steps.push_back({choice, part_type(formal_name, outer, choice)});
    return steps.back().type;
}

// Whether two choices of parts name the same index or record element.
bool same_part(const choice_record* a, const choice_record* b) {
    if (!a || !b || a->kind != b->kind || a->next || b->next) return false;
    if (a->kind == choice_name) return a->name && a->name == b->name;
    return a->kind == choice_expr && locally_static(a->expr) && locally_static(b->expr) &&
           static_value(a->expr) == static_value(b->expr);
}

// The chain of the aggregate that stands for the part `step` reaches
// within the chain `*head`: found among the parts given before, else made.
element_cell** inner_chain(element_cell** head, const part_step& step) {
    for (element_cell* c = *head; c; c = c->next)
        if (same_part(c->choices, step.choice) && c->expr && c->expr->op == 0 && c->expr->operand &&
            c->expr->operand->kind == kind_aggregate && c->expr->operand->name == id_anonymous)
            return &c->expr->operand->as<aggregate_payload>()->elements;
    decl_node* aggregate = new_anon_node(kind_aggregate);
    aggregate->as<aggregate_payload>()->type = step.type;
    element_cell* cell = alloc_record<element_cell>();
    cell->choices = step.choice;
    cell->expr = new_leaf(aggregate);
    cell->type = step.type;
    cell->next = *head;
    *head = cell;
    return &aggregate->as<aggregate_payload>()->elements;
}

decl_node* individual_formal_name(const token_set* stop) {
    const int id = analyzer().scanner.current.value;
    expressions().last_identifier = id;
    decl_node* placeholder = unresolved_formal(id);
    accept_token();
    return name_part(placeholder, stop);
}

// The next element names a part of the same formal: "," B "(" or "," B ".".
bool another_part_follows(int formal) {
    if (token_kind() != tok_comma) return false;
    peek_tokens(2);
    const token& name = peeked_token(0);
    const int next = peeked_token(1).kind;
    return name.kind == tok_name && name.value == formal && (next == tok_lparen || next == tok_dot);
}

// A formal part that names a part of a formal: an element, a slice, or a
// record element of a formal that is not visible here, or a part of such
// a part.
bool names_formal_part(decl_node* formal_name) {
    if (!formal_name) return false;
    if (formal_name->kind == kind_indexed_name || formal_name->kind == kind_slice_name)
        return true;
    return formal_name->kind == kind_selected_name &&
           whole_formal(formal_name) == associations().unresolved_formal;
}

std::int32_t choice_count(const choice_record* c) {
    std::int32_t n = 0;
    for (; c; c = c->next) ++n;
    return n;
}

decl_node* individual_association(decl_node* a, bool declare_undefined, const token_set* stop) {
    association_payload* p = payload_of(a);
    decl_node* formal_name = p->actual_name;
    decl_node* whole = whole_formal(formal_name);
    const int formal = whole->name;
    decl_node* conversion = p->conversion;
    decl_node* formal_type = ident_type(whole);
    if (denotes_unresolved_formal(whole))
        if (decl_node* named = named_formal(formal)) formal_type = ident_type(named);

    element_cell* chain = nullptr;
    bool all_open = true;
    signal_run run;
    LocalSet local;
    stop_set(local, stop, {}, {tok_comma, tok_arrow});
    std::vector<part_step> steps;
    // Reads the formal of the next element when it names a part of the same formal.
    auto next_part = [&] {
        if (conversion || !another_part_follows(formal)) return false;
        accept_token();
        formal_name = individual_formal_name(local);
        expect(tok_arrow, local);
        return true;
    };
    for (;;) {
        steps.clear();
        part_steps(formal_name, formal_type, steps);
        if (steps.empty()) {
            // A later formal that names no part, as in "g(1)'length =>".
            print_error("C0085 : Formal designator must be a formal name or conversion function");
            actual_part(a, declare_undefined, local);
            if (!next_part()) break;
            continue;
        }
        // A part of a part lies in an aggregate of the outer part.
        element_cell** head = &chain;
        for (std::size_t i = 0; i + 1 < steps.size(); ++i) head = inner_chain(head, steps[i]);
        if (steps.size() > 1) run.contiguous = false;
        const part_step& part = steps.back();
        element_cell* cell = alloc_record<element_cell>();
        cell->choices = part.choice;
        {
            // An element's actual is typed by the element, a slice's by the
            // array it is a slice of.
            ExpectedType context(part.type);
            actual_part(a, declare_undefined, local);
        }
        if (p->actual_kind == actual_name) {
            cell->expr = new_leaf(p->actual_name);
            cell->type = ident_type(p->actual_name);
            follow_run(run, cell->choices, p->actual_name);
        } else {
            run.contiguous = false;
            cell->expr = p->actual_kind == actual_open ? nullptr : p->actual_expr;
            cell->type = p->actual_type;
        }
        cell->next = *head;
        *head = cell;
        if (cell->expr) all_open = false;
        if (!next_part()) break;
    }

    if (all_open) {
        p->actual_kind = actual_open;
        p->actual_name = nullptr;
        p->actual_expr = nullptr;
    } else if (run.contiguous && run.started && static_type(ident_type(run.signal)) &&
               get_length(ident_type(run.signal), nullptr) == run.covered &&
               is_compatible(formal_type, ident_type(run.signal))) {
        set_name(a, run.signal, ident_type(run.signal));
    } else if (!chain->next && choice_count(chain->choices) <= 1 &&
               is_compatible(formal_type, chain->type)) {
        // One part whose actual has the formal's type: the whole formal.
        if (plain_operand(chain->expr))
            set_name(a, chain->expr->operand, chain->type);
        else
            set_expression(a, chain->expr, chain->type);
    } else {
        decl_node* aggregate = new_anon_node(kind_aggregate);
        aggregate_payload* ap = aggregate->as<aggregate_payload>();
        ap->elements = chain;
        // The aggregate takes the type of the whole formal.
        ap->type = formal_type;
        set_name(a, aggregate, ap->type);
    }
    formal_record* record = alloc_record<formal_record>();
    record->form = conversion ? 1 : 0;
    record->name = formal;
    record->conversion = conversion;
    p->formal = record;
    return a;
}

// ---------------------------------------------------------------- elements

// A formal part that is a call of one name argument is a conversion
// function of the formal.
void formal_conversion(decl_node* a) {
    association_payload* p = payload_of(a);
    decl_node* call = lone_call(p);
    if (!call) return;
    decl_node* argument = first_argument(call);
    if (!argument || payload_of(argument)->actual_kind != actual_name) return;
    decl_node* function = call->as<call_payload>()->subprogram;
    p->actual_kind = actual_conversion;
    p->conversion = function;
    p->actual_name = payload_of(argument)->actual_name;
    if (function && function->kind == kind_subprogram &&
        !function->as<subprogram_payload>()->result_type)
        print_error("C0221 : Conversion subprogram must return a value");
    if (argument_count(call) > 1)
        print_error("C0084 : Conversion function must take only one parameter");
}

// An actual that began with an undefined identifier.
void undefined_actual(decl_node* a, bool declare_undefined) {
    association_payload* p = payload_of(a);
    decl_node* placeholder = associations().unresolved_formal;
    ExpressionState& x = expressions();
    if (!declare_undefined) {
        if (x.positional_actual)
            x.undefined_actual = placeholder->name;
        else
            report_undefined_name(get_name(placeholder->name));
        return;
    }
    decl_node* signal = declare(placeholder->name, kind_signal);
    signal->as<signal_payload>()->signal_type = error_type();
    if (p->actual_name == placeholder) {
        p->actual_name = signal;
        return;
    }
    for (decl_node* n = p->actual_name; n;) {
        decl_node** prefix = nullptr;
        switch (n->kind) {
        case kind_indexed_name: prefix = &n->as<indexed_name_payload>()->prefix; break;
        case kind_slice_name: prefix = &n->as<slice_name_payload>()->prefix; break;
        case kind_selected_name: prefix = &n->as<selected_name_payload>()->prefix; break;
        default: return;
        }
        if (*prefix == placeholder) {
            *prefix = signal;
            return;
        }
        n = *prefix;
    }
}

// A lone call of one argument that names a signal, an indexed name or a
// slice converts the actual.
bool converts_actual(const association_payload* p) {
    decl_node* call = lone_call(p);
    if (!call || argument_count(call) != 1) return false;
    const association_payload* arg = payload_of(first_argument(call));
    if (arg->actual_kind != actual_name || !arg->actual_name) return false;
    const int kind = arg->actual_name->kind;
    return kind == kind_signal || kind == kind_indexed_name || kind == kind_slice_name;
}

}  // namespace

decl_node* association_element(const token_set* stop, decl_node* formal, bool declare_undefined) {
    NestingLevel level;  // actuals nest through calls without an expression rule
    ExpressionState& x = expressions();
    decl_node* a = new_anon_node(kind_association);
    association_payload* p = payload_of(a);
    LocalSet local;
    stop_set(local, stop, {}, {tok_arrow});

    if (token_kind() != tok_name) {
        decl_node* type = formal ? ident_type(formal) : nullptr;
        if (type) push_context_type(type);
        formal_part(a, declare_undefined, local);
        if (type) pop_context_type();
    } else {
        peek_tokens(1);
        if (peeked_token(0).kind != tok_arrow) {
            decl_node* type = formal ? ident_type(formal) : nullptr;
            {
                ScopedSetting<bool> positional(x.positional_actual, true);
                x.undefined_actual = 0;
                if (type) push_context_type(type);
                formal_part(a, declare_undefined, local);
                if (type) pop_context_type();
            }
            if (x.undefined_actual && token_kind() != tok_arrow)
                report_undefined_name(get_name(x.undefined_actual));
            x.undefined_actual = 0;
        } else {
            const int id = analyzer().scanner.current.value;
            accept_token();
            set_name(a, unresolved_formal(id), error_type());
            formal = named_formal(id);
        }
    }

    if (token_kind() == tok_arrow) {
        formal_conversion(a);
        expect(tok_arrow, local);
        if (p->actual_kind != actual_name && p->actual_kind != actual_conversion) {
            print_error("C0085 : Formal designator must be a formal name or conversion function");
        } else if (names_formal_part(p->actual_name)) {
            return individual_association(a, declare_undefined, stop);
        } else {
            formal_record* record = alloc_record<formal_record>();
            record->form = p->actual_kind == actual_conversion ? 1 : 0;
            record->name = p->actual_name ? p->actual_name->name : 0;
            record->conversion = p->conversion;
            p->formal = record;
        }
        decl_node* type = formal ? ident_type(formal) : nullptr;
        if (type) push_context_type(type);
        actual_part(a, declare_undefined, stop);
        if (type) pop_context_type();
    }

    if (p->actual_kind == actual_name && denotes_unresolved_formal(p->actual_name))
        undefined_actual(a, declare_undefined);
    if (converts_actual(p)) a->flags |= association_flag::actual_conversion;
    if (p->formal && p->formal->conversion) a->flags |= association_flag::formal_conversion;
    return a;
}

item_cell* association_list(const token_set* stop, bool declare_undefined, item_cell* formals) {
    AssociationState& s = associations();
    ScopedSetting<item_cell*> current(s.formals, formals);
    ScopedSetting<bool> out_ports(expressions().out_port_switch, true);
    LocalSet local;
    stop_set(local, stop, {}, {tok_comma});
    item_cell* first = nullptr;
    item_cell** tail = &first;
    item_cell* formal = formals;
    for (;;) {
        decl_node* f = formal ? formal->node : nullptr;
        if (f && ident_type(f) == error_type()) f = nullptr;
        item_cell* cell = alloc_record<item_cell>();
        cell->node = association_element(local, f, declare_undefined);
        *tail = cell;
        tail = &cell->next;
        if (formal) formal = formal->next;
        if (token_kind() != tok_comma) break;
        accept_token();
    }
    check_follow(stop);
    return first;
}

namespace {

// "(" association_list ")" after `word` `map`.
item_cell* map_aspect(int word, const token_set* stop, bool declare_undefined, item_cell* formals,
                      bool expect_close) {
    LocalSet inner;
    stop_set(inner, stop, {sets().first_actual_part}, {tok_rparen, tok_name, tok_comma});
    LocalSet after_word;
    stop_set(after_word, inner, {}, {kw_map, tok_lparen});
    expect(word, after_word);
    LocalSet after_map;
    stop_set(after_map, inner, {}, {tok_lparen});
    expect(kw_map, after_map);
    expect(tok_lparen, inner);
    LocalSet list_stop;
    stop_set(list_stop, stop, {}, {tok_rparen});
    item_cell* list = association_list(list_stop, declare_undefined, formals);
    if (expect_close) expect(tok_rparen, stop);
    return list;
}

bool is_object_operand(const expr_node* e) {
    return plain_operand(e) && e->operand &&
           (e->operand->kind == kind_variable || e->operand->kind == kind_constant);
}

// An aggregate whose values, `open` aside, all name signals, also through
// the inner aggregates of parts of parts.
bool aggregate_of_signals(const decl_node* name) {
    if (!name || name->kind != kind_aggregate) return false;
    for (const element_cell* c = name->as<aggregate_payload>()->elements; c; c = c->next) {
        if (!c->expr) continue;
        if (!plain_operand(c->expr) || !c->expr->operand) return false;
        if (c->expr->operand->kind == kind_aggregate) {
            if (!aggregate_of_signals(c->expr->operand)) return false;
            continue;
        }
        const decl_node* object = name_object(c->expr->operand);
        if (!object || object->kind != kind_signal) return false;
    }
    return true;
}

// An aggregate actual takes the port's subtype, whose bounds are as static as
// the port's: only its values and choices are tested.
bool static_port_actual(const expr_node* actual) {
    if (plain_operand(actual) && actual->operand && actual->operand->kind == kind_aggregate)
        return static_associations(actual->operand);
    return static_expr(actual);
}

// Actuals that already stand for an undefined name were reported.
bool is_error_actual(decl_node* name) {
    decl_node* object = name_object(name);
    return object == error_nodes().error_interface || object->kind == kind_unresolved;
}

}  // namespace

item_cell* generic_map_aspect(const token_set* stop, bool declare_undefined, item_cell* formals) {
    item_cell* list = map_aspect(kw_generic, stop, declare_undefined, formals, true);
    for (item_cell* c = list; c; c = c->next) {
        association_payload* p = payload_of(c->node);
        if (p->actual_kind == actual_expression && is_object_operand(p->actual_expr))
            set_name(c->node, p->actual_expr->operand, p->actual_type);
    }
    return list;
}

item_cell* port_map_aspect(const token_set* stop, bool declare_undefined, item_cell* ports) {
    ScopedSetting<item_cell*> mapped(associations().ports, ports);
    item_cell* list = map_aspect(kw_port, stop, declare_undefined, nullptr, false);
    bool bad = false;
    for (item_cell* c = list; c; c = c->next) {
        decl_node* a = c->node;
        association_payload* p = payload_of(a);
        if (p->actual_kind == actual_name && p->actual_name) {
            decl_node* object = name_object(p->actual_name);
            if (object->kind != kind_signal && !aggregate_of_signals(p->actual_name) &&
                !is_error_actual(p->actual_name)) {
                if (vhdl93_mode())
                    set_expression(a, new_leaf(p->actual_name), p->actual_type);
                else
                    bad = true;
            }
        }
        if (p->actual_kind == actual_expression) {
            if (!vhdl93_mode())
                bad = true;
            else if (!(a->flags & association_flag::actual_conversion) &&
                     !static_port_actual(p->actual_expr))
                print_error("C0223 : Expression actuals in port map aspect must be static");
        }
    }
    if (bad) print_error("C0089 : Actuals in a port map aspect must be signals, or open");
    expect(tok_rparen, stop);
    return list;
}

}  // namespace tarn
