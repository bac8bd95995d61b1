// Specialised copies of subprograms (-ss): a call whose actuals are all of
// constrained types binds to a copy of the subprogram in which each formal
// of an unconstrained type takes its actual's subtype, and in which formals
// given a named constant are fixed to it. Later calls with the same
// constraints and constants reuse the copy.
//
// The copies of a subprogram follow it on its specialisation chain; the
// subprogram itself heads the chain and is never a candidate.
#pragma once

namespace tarn {
struct decl_node;
struct item_cell;
struct range_record;
struct stmt_record;
}  // namespace tarn

namespace tarn::elab {

struct elab_unit;

// True when the type has unconstrained parts (an unconstrained array, a
// record or array of such, an index range that is not locally static).
bool unconstrained(decl_node* type);
// Two integer ranges with equal bounds and direction.
bool same_range(const range_record* a, const range_record* b);
// Equal index ranges, element by element for records.
bool same_constraint(decl_node* a, decl_node* b);

// True when a call with these actuals should bind to a specialised copy;
// records each association's type on the way.
bool needs_specialization(item_cell* actuals, decl_node* subprogram);
// The first copy on the chain that fits the actuals, or none.
decl_node* find_specialization(item_cell* actuals, decl_node* subprogram);
// A new copy for the actuals, its region and body its own and folded; the
// caller chains it and puts it on a body list.
elab_unit* specialize(item_cell* actuals, decl_node* subprogram, stmt_record* body);
// Puts `copy` right after `subprogram` on its chain.
void chain_specialization(decl_node* subprogram, decl_node* copy);

}  // namespace tarn::elab
