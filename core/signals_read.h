// Signals read by expressions and statements: the object a name denotes,
// and the signal lists of implied processes (concurrent assertions and
// concurrent procedure calls wait on the signals their expressions and
// actuals read).
//
// A signal list is a chain of item cells holding signals (kind 17) or
// attribute names (kind 24) of the implicit-signal attributes DELAYED,
// STABLE, QUIET and TRANSACTION, which count as signals of their own. The
// caller owns the head; new cells go to the front.
#pragma once

namespace tarn {

struct decl_node;
struct expr_node;
struct item_cell;

// True for the name ids of DELAYED, STABLE, QUIET and TRANSACTION.
bool is_implicit_signal_attribute(int attribute);

// The object a name denotes: through aliases, selected names (into units
// and regions), indexed names, slices and attribute names (a conversion's
// leaf parameter). None gives the host's placeholder interface object.
decl_node* name_object(decl_node* name);

// Adds the signals the expression reads (no duplicate test).
void expr_signals(item_cell** list, expr_node* expr);
// expr_signals of the value of every element of an aggregate (kind 35).
void aggregate_signals(item_cell** list, decl_node* aggregate);
// Adds the signals read by the actuals of a chain of association cells.
void wait_actual(item_cell** list, item_cell* associations);
// Adds the signal a name denotes unless the list holds it already.
void add_signal(decl_node* name, item_cell** list);

}  // namespace tarn
