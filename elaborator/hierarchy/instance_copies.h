// Architecture copies for instances kept at levels 0 and 1: when blocks are
// flattened, a kept instance gets a copy of its bound architecture of its
// own kind, a block at the top of the design whose ports are the objects of
// the architecture and the generics the instance gives values, shared by
// every instance of that architecture whose generic map leaves the same
// generics open. When a generate of the architecture reads a generic, the
// copy is the instances' with the same static actuals too, and its generics
// with static actuals are constants.
#pragma once

namespace tarn {
struct decl_list;
struct decl_node;
struct item_cell;
struct stmt_record;
}  // namespace tarn

namespace tarn::elab {

// The copy of `architecture` (of `entity`) for the instance of `statement`
// (a kept-instance block statement or a shared-instance statement).
decl_node* get_instance_copy(decl_node* entity, decl_node* architecture, stmt_record* statement);
// Level 0: the kept-instance statement in the block statement's body names
// the copy instead of the architecture.
void copy_instance_stmt(stmt_record* block_statement);
// The copy the kept instance in the block statement's body names.
decl_node* kept_copy(stmt_record* block_statement);
// The associations of a generic map that are ports of the copy `copy`: not
// open, and not given to a copy whose generics have their values.
item_cell* copy_generic_actuals(decl_node* copy, item_cell* associations);
// Level 1: a shared-instance statement names the copy; its instance's open
// generic associations go.
void copy_bound_architecture(stmt_record* statement);
// Appends `associations` to the port map of the kept instance in the block
// statement's body.
void append_port_assocs(stmt_record* block_statement, item_cell* associations);
// An association naming each signal and object of the region that is no
// interface object, processes included, in region order.
item_cell* region_port_assocs(decl_list* region);
// A new list of the associations that are not open.
item_cell* filter_open(item_cell* associations);
// The list with its open associations unlinked.
item_cell* drop_open(item_cell* associations);
// Unlinks the instances from a region; their copy marks are cleared.
void drop_instances(decl_list* region);

}  // namespace tarn::elab
