// VITAL state and truth tables: a VitalStateTable call, or an assignment of
// a VitalTruthTable call, with a constant table becomes the table lookup
// itself: the inputs converted once with To_X01 into new variables, then an
// if/elsif chain with one branch per row that tests the row's symbols and
// assigns its outputs.
#include <optional>
#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"
#include "elaborator/binding/calls.h"
#include "elaborator/copying/copy.h"
#include "elaborator/elab_context.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/vital/vital_rewrite.h"
#include "elaborator/walker/static_names.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab::vital {

namespace {

// Positions of the VITAL table symbol type.
enum table_symbol : int {
    sym_last_edge = 15,  // '/' .. '*': the edge symbols
    sym_x = 16,
    sym_0 = 17,
    sym_1 = 18,
    sym_dash = 19,
    sym_b = 20,
    sym_z = 21,
    sym_s = 22,
};

// Elements of an argument nobody would write as a table input.
constexpr std::int32_t max_table_elements = 4096;

const char* const invalid_state_table = "C0197 : Invalid VITAL State Table";
const char* const invalid_truth_table = "C0197 : Invalid VITAL Truth Table";

// ---------------------------------------------------------------- elements

// The element expressions of a table argument, left to right.
struct Elements {
    std::vector<expr_node*> exprs;
    decl_node* aggregate = nullptr;  // the argument is this aggregate
    decl_node* object = nullptr;     // the argument names this object
    bool array = false;              // the object is an array
};

// An aggregate's elements in index order; an object of a constrained array type
// element by element from its left bound; a scalar object itself.
std::optional<Elements> table_elements(const decl_node* association) {
    Elements e;
    if (decl_node* name = actual_name_of(association)) {
        e.object = name;
        decl_node* type = through_subtypes(ident_type(name));
        if (!type || !is_array_kind(type->kind)) {
            e.exprs.push_back(new_leaf(name));
            return e;
        }
        range_record* r = first_range(type);
        int direction = static_direction(r);
        if (!r || r->kind != range_integer || direction < 0) return std::nullopt;
        std::int64_t step = direction ? 1 : -1;
        std::int64_t count = (static_cast<std::int64_t>(r->right_int) - r->left_int) * step + 1;
        if (count < 0 || count > max_table_elements) return std::nullopt;
        e.array = true;
        for (std::int64_t i = 0; i < count; ++i)
            e.exprs.push_back(
                new_leaf(indexed_by(name, static_cast<std::int32_t>(r->left_int + i * step))));
        return e;
    }
    decl_node* aggregate = single_operand(actual_expr_of(association));
    auto elements = elements_in_order(aggregate);
    if (!elements || elements->size() > max_table_elements) return std::nullopt;
    e.aggregate = aggregate;
    e.exprs = std::move(*elements);
    return e;
}

// The name of the object an expression names, else "data_X01".
int copy_name_for(const expr_node* expr) {
    decl_node* d = single_operand(expr);
    for (int guard = 0; d && guard < 64; ++guard) {
        if (d->kind == kind_indexed_name)
            d = d->as<indexed_name_payload>()->prefix;
        else if (d->kind == kind_selected_name)
            d = d->as<selected_name_payload>()->prefix;
        else
            break;
    }
    if (d && d->name != id_anonymous &&
        kind_in(d->kind, {kind_variable, kind_signal, kind_constant, kind_generic_constant}))
        return d->name;
    return lookup_name("data_X01");
}

// To_X01 of `value`, the overload that fits its type, bound to its body so
// that the body is written with the design.
expr_node* to_x01(expr_node* value) {
    item_cell* args = item_list(
        {single_operand(value) ? name_association(value->operand) : expr_association(value)});
    decl_node* routine = find_loaded_subprogram_typed(state().names.to_x01, args);
    if (!routine) return nullptr;
    decl_node* call = call_of(routine, args);
    {
        PassGuard binding(2);
        bind_call(&call->as<call_payload>()->subprogram, &call->as<call_payload>()->associations,
                  false);
    }
    return new_leaf(call);
}

// The X01 copies of an argument: new variables assigned To_X01 of its
// elements (of the whole object for an array object). Their assignments go
// to `init`; the result holds the element expressions of the copies.
std::optional<std::vector<expr_node*>> x01_values(const Elements& e, StatementChain& init,
                                                  const stmt_record* at) {
    std::vector<expr_node*> copies;
    decl_node* std_ulogic = state().std_ulogic;
    if (e.aggregate || !e.array) {
        for (expr_node* element : e.exprs) {
            expr_node* value = to_x01(copy_expr(element));
            if (!value) return std::nullopt;
            decl_node* v = declare_variable(copy_name_for(element), std_ulogic);
            init.add(variable_assignment(v, value, at));
            copies.push_back(new_leaf(v));
        }
        return copies;
    }
    expr_node* value = to_x01(new_leaf(copy_name(e.object)));
    if (!value) return std::nullopt;
    decl_node* v = declare_variable(copy_name_for(new_leaf(e.object)), ident_type(e.object));
    init.add(variable_assignment(v, value, at));
    for (expr_node* element : e.exprs) {
        auto* p = element->operand->as<indexed_name_payload>();
        copies.push_back(new_leaf(indexed_by(v, real_to_integer(static_value(p->indexes->expr)))));
    }
    return copies;
}

// ---------------------------------------------------------------- tables

// The symbols of a constant table, row by row, when it holds `width`
// symbols per row.
struct Table {
    const std::int32_t* symbols = nullptr;
    std::int32_t rows = 0;
    std::int32_t width = 0;
    std::int32_t at(std::int32_t row, std::int32_t column) const {
        return symbols[static_cast<std::int64_t>(row) * width + column];
    }
};

std::optional<Table> constant_table(const decl_node* association, std::int32_t width) {
    decl_node* table = actual_name_of(association);
    if (!table || table->kind != kind_constant || !table->payload || width <= 0)
        return std::nullopt;
    const value_record* v = table->as<value_record>();
    if (v->kind != value_integer_array || v->integer < 0 || (v->integer && !v->integers))
        return std::nullopt;
    // A table of another width would be read across its rows.
    if (v->integer % width) return std::nullopt;
    Table t{v->integers, v->integer / width, width};
    range_record* rows = first_range(v->type);
    int direction = static_direction(rows);
    if (rows && rows->kind == range_integer && direction >= 0) {
        std::int64_t length = direction ? std::int64_t{rows->right_int} - rows->left_int + 1
                                        : std::int64_t{rows->left_int} - rows->right_int + 1;
        if (std::max<std::int64_t>(length, 0) != t.rows) return std::nullopt;
    }
    for (std::int32_t i = 0; i < v->integer; ++i)
        if (v->integers[i] < 0 || v->integers[i] > sym_s) return std::nullopt;
    return t;
}

expr_node* equal(expr_node* a, char literal) {
    return new_operation(op_eq, copy_expr(a), logic(literal));
}
expr_node* differ(expr_node* a, char literal) {
    return new_operation(op_ne, copy_expr(a), logic(literal));
}
expr_node* both(expr_node* a, expr_node* b) { return new_operation(op_and, a, b); }
expr_node* either(expr_node* a, expr_node* b) { return new_operation(op_or, a, b); }

// The test of one column; none for '-' and for a symbol that is no test
// (reported by the caller).
expr_node* symbol_test(std::int32_t symbol, expr_node* prev, expr_node* cur) {
    auto was = [&](char c) { return equal(prev, c); };
    auto is = [&](char c) { return equal(cur, c); };
    switch (symbol) {
    case 0: return both(was('0'), is('1'));                                            // '/'
    case 1: return both(was('1'), is('0'));                                            // '\'
    case 2: return both(differ(prev, '1'), is('1'));                                   // 'P'
    case 3: return both(differ(prev, '0'), is('0'));                                   // 'N'
    case 4: return both(was('0'), is('X'));                                            // 'r'
    case 5: return both(was('1'), is('X'));                                            // 'f'
    case 6: return both(was('0'), differ(cur, '0'));                                   // 'p'
    case 7: return both(was('1'), differ(cur, '1'));                                   // 'n'
    case 8: return either(both(was('0'), differ(cur, '0')), both(was('X'), is('1')));  // 'R'
    case 9: return either(both(was('1'), differ(cur, '1')), both(was('X'), is('0')));  // 'F'
    case 10: return both(was('X'), is('1'));                                           // '^'
    case 11: return both(was('X'), is('0'));                                           // 'v'
    case 12: return both(was('X'), differ(cur, 'X'));                                  // 'E'
    case 13: return either(both(was('X'), is('1')), both(was('0'), is('X')));          // 'A'
    case 14: return either(both(was('X'), is('0')), both(was('1'), is('X')));          // 'D'
    case 15:                                                                           // '*'
        return new_operation(op_ne, copy_expr(cur), copy_expr(prev));
    case sym_x: return is('X');
    case sym_0: return is('0');
    case sym_1: return is('1');
    case sym_b: return differ(cur, 'X');
    case sym_s:
        return both(differ(prev, 'X'), new_operation(op_eq, copy_expr(cur), copy_expr(prev)));
    default: return nullptr;
    }
}

bool level_symbol(std::int32_t symbol) {
    return symbol == sym_x || symbol == sym_0 || symbol == sym_1 || symbol == sym_dash ||
           symbol == sym_b;
}

void add_test(expr_node*& condition, expr_node* test) {
    if (test) condition = condition ? both(condition, test) : test;
}

// What the rewrite of one table works with.
struct TableRewrite {
    const stmt_record* at;
    Table table;
    std::vector<expr_node*> targets;   // Result's elements
    std::vector<expr_node*> present;   // X01 copies of Result's elements (state tables)
    std::vector<expr_node*> previous;  // PreviousDataIn's elements (state tables)
    std::vector<expr_node*> inputs;    // X01 copies of DataIn's elements
    const char* invalid;               // the error of this kind of table

    std::size_t input_count() const { return inputs.size(); }
    std::size_t output_column() const { return inputs.size() + present.size(); }

    // The conjunction of the row's column tests; none when every column is '-'.
    expr_node* row_condition(std::int32_t row) const {
        expr_node* condition = nullptr;
        for (std::size_t j = 0; j < inputs.size(); ++j) {
            std::int32_t symbol = table.at(row, static_cast<std::int32_t>(j));
            if (symbol == sym_z || (previous.empty() && !level_symbol(symbol))) {
                print_error(invalid);
                continue;
            }
            add_test(condition,
                     symbol_test(symbol, previous.empty() ? nullptr : previous[j], inputs[j]));
        }
        for (std::size_t j = 0; j < present.size(); ++j) {
            std::int32_t symbol = table.at(row, static_cast<std::int32_t>(inputs.size() + j));
            if (!level_symbol(symbol)) {
                print_error(invalid);
                continue;
            }
            add_test(condition, symbol_test(symbol, nullptr, present[j]));
        }
        return condition;
    }

    stmt_record* assign(std::size_t output, expr_node* value) const {
        return variable_assignment(copy_name(targets[output]->operand), value, at);
    }

    // One assignment per output, the last output first.
    StatementChain row_outputs(std::int32_t row) const {
        std::vector<stmt_record*> assignments;
        for (std::size_t k = 0; k < targets.size(); ++k) {
            std::int32_t symbol = table.at(row, static_cast<std::int32_t>(output_column() + k));
            expr_node* value = nullptr;
            switch (symbol) {
            case sym_x:
            case sym_dash: value = logic('X'); break;
            case sym_0: value = logic('0'); break;
            case sym_1: value = logic('1'); break;
            case sym_z: value = logic('Z'); break;
            case sym_s:
                if (!present.empty()) value = copy_expr(present[k]);
                break;
            default: break;
            }
            if (!value) {
                print_error(invalid);
                continue;
            }
            assignments.push_back(assign(k, value));
        }
        StatementChain s;
        for (auto it = assignments.rbegin(); it != assignments.rend(); ++it) s.add(*it);
        return s;
    }

    StatementChain all_unknown() const {
        StatementChain s;
        for (std::size_t k = targets.size(); k-- > 0;) s.add(assign(k, logic('X')));
        return s;
    }

    // The row branches; a row without tests ends the chain, else a last
    // branch makes every output 'X'. A chain that starts unconditionally is
    // its statements alone.
    void lookup(StatementChain& out) const {
        IfChain chain;
        for (std::int32_t row = 0; row < table.rows; ++row) {
            expr_node* condition = row_condition(row);
            StatementChain outputs = row_outputs(row);
            if (!condition) {
                if (chain.empty()) {
                    if (outputs.first()) out.add_all(outputs.as_list(at));
                    return;
                }
                chain.add(nullptr, outputs, at);
                out.add(chain.statement(at));
                return;
            }
            chain.add(condition, outputs, at);
        }
        if (chain.empty()) {
            out.add_all(all_unknown().as_list(at));
            return;
        }
        chain.add(nullptr, all_unknown(), at);
        out.add(chain.statement(at));
    }
};

Replacement finished(const StatementChain& s) {
    if (s.empty()) {
        Replacement dropped;
        dropped.dropped = true;
        return dropped;
    }
    return {s.first(), s.last(), false};
}

bool is_call_of(const decl_node* subprogram, int name) {
    return subprogram && subprogram->kind == kind_subprogram && name > 0 &&
           subprogram->name == name;
}

// The NumStates actual of the vector form: absent, or statically `count`.
bool states_fit(const decl_node* association, std::size_t count) {
    if (!association || actual_kind(association) == actual_open) return true;
    expr_node* value = actual_value(association);
    if (!value || !locally_static(value)) return false;
    return static_value(value) == static_cast<double>(count);
}

}  // namespace

Replacement state_table_call(stmt_record* call) {
    auto* o = call->as<call_operands>();
    const VitalNames& n = state().names;
    if (!o || !is_call_of(o->procedure, n.state_table)) return {};
    int formals = formal_count(o->procedure);
    if (formals != 4 && formals != 5) return {};
    item_cell* actuals = o->associations;
    auto actual = [&](int name, int position) {
        return find_actual(actuals, name, formal_position(o->procedure, name, position));
    };
    decl_node* result = actual(n.result, 0);
    decl_node* previous = actual(n.previous_data_in, 1);
    decl_node* table = actual(n.state_table_formal, 2);
    decl_node* data = actual(n.data_in, 3);
    if (!actual_name_of(result) || !actual_name_of(previous) || !actual_name_of(table)) return {};
    if (actual_name_of(table)->kind != kind_constant) return {};
    auto targets = table_elements(result);
    auto prev = table_elements(previous);
    auto inputs = table_elements(data);
    if (!targets || !prev || !inputs) return {};
    std::size_t outputs = targets->exprs.size();
    std::size_t count = inputs->exprs.size();
    if (prev->exprs.size() != count || outputs > count) return {};
    if (formals == 5 && !states_fit(actual(n.num_states, 4), outputs)) return {};
    auto symbols = constant_table(table, static_cast<std::int32_t>(count + 2 * outputs));
    if (!symbols) return {};

    StatementChain out;
    auto present = x01_values(*targets, out, call);
    auto current = x01_values(*inputs, out, call);
    if (!present || !current) return {};
    TableRewrite rewrite{call,        *symbols, targets->exprs,     *present,
                         prev->exprs, *current, invalid_state_table};
    rewrite.lookup(out);
    // The inputs as seen now are the previous ones of the next call.
    for (std::size_t j = 0; j < count; ++j)
        out.add(variable_assignment(copy_name(prev->exprs[j]->operand), copy_expr((*current)[j]),
                                    call));
    return finished(out);
}

Replacement truth_table_assign(stmt_record* assignment) {
    auto* o = assignment->as<node_expr_operands>();
    decl_node* call = o ? single_operand(o->expr) : nullptr;
    const VitalNames& n = state().names;
    if (!call || call->kind != kind_call || !call->payload) return {};
    auto* c = call->as<call_payload>();
    if (!is_call_of(c->subprogram, n.truth_table) || !o->node) return {};
    auto actual = [&](int name, int position) {
        return find_actual(c->associations, name, formal_position(c->subprogram, name, position));
    };
    decl_node* table = actual(n.truth_table_formal, 0);
    decl_node* data = actual(n.data_in, 1);
    if (!actual_name_of(table) || actual_name_of(table)->kind != kind_constant) return {};
    auto targets = table_elements(name_association(o->node));
    auto inputs = table_elements(data);
    if (!targets || !inputs || targets->exprs.empty()) return {};
    std::size_t count = inputs->exprs.size();
    auto symbols = constant_table(table, static_cast<std::int32_t>(count + targets->exprs.size()));
    if (!symbols) return {};
    // Edge symbols and 'S' have no meaning in a truth table: the call stays.
    for (std::int32_t i = 0; i < symbols->rows * symbols->width; ++i) {
        if (symbols->symbols[i] <= sym_last_edge || symbols->symbols[i] == sym_s) {
            print_error(invalid_truth_table);
            return {};
        }
    }

    StatementChain out;
    auto current = x01_values(*inputs, out, assignment);
    if (!current) return {};
    TableRewrite rewrite{assignment, *symbols, targets->exprs,     {},
                         {},         *current, invalid_truth_table};
    rewrite.lookup(out);
    return finished(out);
}

}  // namespace tarn::elab::vital
