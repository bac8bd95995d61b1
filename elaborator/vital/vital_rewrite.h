// The pieces the VITAL rewrites share: the names and templates of the run,
// the lookup of loaded subprograms, the matching of actuals to formals, and
// small constructors of names, expressions and statements.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "elaborator/vital/vital_state.h"

namespace tarn {
struct decl_list;
struct decl_node;
struct expr_node;
struct if_branch;
struct item_cell;
struct stmt_record;
}  // namespace tarn

namespace tarn::elab::vital {

// ---------------------------------------------------------------- names
// The state of the run; its names and templates are filled on first use.
// A name the run has never seen gets id 0 and matches nothing.
VitalState& state();
// std_ulogic of the root region with its literals, looked for once; false
// when the design has none (the tables are then left alone).
bool logic_ready();
// A new leaf naming the std_ulogic literal '0', '1', 'X' or 'Z'.
expr_node* logic(char literal);
expr_node* true_leaf();
expr_node* false_leaf();
expr_node* zero_time_leaf();

// The first loaded subprogram of that name whose parameter types fit the
// actuals' types one by one and in number.
decl_node* find_loaded_subprogram_typed(int name, item_cell* actuals);
// Gives a subprogram the profile of a built-in.
void make_builtin(decl_node* subprogram, int profile);

// ---------------------------------------------------------------- actuals
// Association kinds of association_payload::actual_kind.
constexpr int actual_name = 0;
constexpr int actual_expression = 2;
constexpr int actual_open = 3;

// The formals of a subprogram in order (none for another node).
item_cell* formals_of(const decl_node* subprogram);
int formal_count(const decl_node* subprogram);
decl_node* formal_at(const decl_node* subprogram, int position);
// The position of the subprogram's formal `name`; `position` when it has
// none of that name.
int formal_position(const decl_node* subprogram, int name, int position);
// The association naming the formal `name`, else the positional association
// at `position`; none when the formal is not associated.
decl_node* find_actual(item_cell* actuals, int name, int position);
// The actuals rearranged into formal order, an open association for each
// formal not associated; none when two associations name one formal or an
// association names no formal of the list.
item_cell* order_actuals(item_cell* formals, item_cell* actuals);
// The association at `position` of an ordered list.
decl_node* actual_at(item_cell* ordered, int position);
int actual_kind(const decl_node* association);
// The actual's name (kind 0), else none.
decl_node* actual_name_of(const decl_node* association);
// The actual's expression (kind 2), else none.
expr_node* actual_expr_of(const decl_node* association);
// The actual as a new expression: a leaf of a copy of its name, or a copy
// of its expression; none when it is open.
expr_node* actual_value(const decl_node* association);
// The element expressions of an aggregate in index order: its elements all
// positional, or all named by distinct static indexes (one element can
// only be written so). None for other aggregates and other nodes.
std::optional<std::vector<expr_node*>> elements_in_order(const decl_node* aggregate);
// The operand of an expression without operator or sign, else none.
decl_node* single_operand(const expr_node* expr);

// ---------------------------------------------------------------- building
decl_node* name_association(decl_node* name);
decl_node* expr_association(expr_node* expr);
decl_node* open_association();
item_cell* item_list(std::initializer_list<decl_node*> nodes);
// A call node of `subprogram` with `actuals`.
decl_node* call_of(decl_node* subprogram, item_cell* actuals);
// prefix.suffix for a record element.
decl_node* selected(decl_node* prefix, int suffix);
// A variable (kind 13) of `type` declared in the innermost scope.
decl_node* declare_variable(int name, decl_node* type);

// A statement with the file and line of `at`.
stmt_record* new_statement(int opcode, void* operands, const stmt_record* at);
stmt_record* variable_assignment(decl_node* target, expr_node* value, const stmt_record* at);
stmt_record* call_statement(decl_node* procedure, item_cell* actuals, const stmt_record* at);
// A statement list with its dummy head.
stmt_record* statement_list(const stmt_record* at);

// Statements collected in order, linked through their next words.
class StatementChain {
public:
    void add(stmt_record* stmt);
    void add_all(stmt_record* head);  // the statements of a list
    stmt_record* first() const { return first_; }
    stmt_record* last() const { return last_; }
    bool empty() const { return !first_; }
    // A list head holding the chain.
    stmt_record* as_list(const stmt_record* at) const;

private:
    stmt_record* first_ = nullptr;
    stmt_record* last_ = nullptr;
};

// Branches of an if statement collected in order.
class IfChain {
public:
    // `condition` none for an unconditional branch.
    void add(expr_node* condition, const StatementChain& statements, const stmt_record* at);
    bool empty() const { return !first_; }
    stmt_record* statement(const stmt_record* at) const;

private:
    if_branch* first_ = nullptr;
    if_branch* last_ = nullptr;
};

// What a rewrite puts in place of the statement examined: nothing (the
// statement stays), nothing at all (it is dropped), or the statements
// first..last.
struct Replacement {
    stmt_record* first = nullptr;
    stmt_record* last = nullptr;
    bool dropped = false;
    bool changed() const { return first || dropped; }
};

// A procedure call of a block or process: path delays, wire delays and
// timing checks.
Replacement vital_call(stmt_record* call);
// Statements of a VITALBehavior process: a VitalStateTable call, and a
// variable assignment of a VitalTruthTable call. The variables they make
// are declared in the innermost scope.
Replacement state_table_call(stmt_record* call);
Replacement truth_table_assign(stmt_record* assignment);

}  // namespace tarn::elab::vital
