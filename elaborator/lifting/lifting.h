// Lifting of up-level references (-fs, -sim): every subprogram nested in
// another is rewritten so that it no longer reaches the objects of the
// subprograms around it. Each such object it uses becomes an extra formal
// of mode inout appended to its formals, and every call of it passes the
// object (or, inside the subprogram itself, the new formal) as an extra
// actual. The walker does the per-statement work: pass 11 collects the
// up-level references, pass 10 replaces them, pass 12 extends the calls.
#pragma once

namespace tarn {
struct decl_node;
struct item_cell;
struct stmt_record;
}  // namespace tarn

namespace tarn::elab {

// Lifts the subprograms nested in every collected body of nesting level 1.
void lift_collected_bodies();
// Lifts the subprograms nested in `subprogram`, then those nested in them.
void lift_uplevel_refs(decl_node* subprogram, stmt_record* body);

// The walker's parts. Pass 11: notes `node` when it is an object of the
// enclosing subprogram.
void collect_uplevel_ref(decl_node* node);
// Pass 12: a call of the subprogram being lifted gets one association per
// lifted object at the end of its list, once per call.
void extend_lifted_call(decl_node* callee, item_cell** associations);
// Appends the lifted actuals to an association list.
void add_lifted_actuals(item_cell** associations);

}  // namespace tarn::elab
