// The object-file writer: the unit table, the MARK records of predefined and
// outside declarations, the records of every unit's declarations with
// everything they refer to, and the end tag, written to the current object
// file (core().current_object).
//
// The node graph is walked depth first; every record is written before the
// first record that refers to it and numbered from the object counter as it
// is written. A node carrying flag_written, and a record whose object id is
// not 0, is not written again, so the work is linear in the graph reached.
// The settings renumbering, default_library and header_only of CoreContext
// serve the elaborator's design image; the analyzer leaves them off.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn {

struct decl_list;
struct decl_cell;
struct decl_node;
struct expr_node;
struct item_cell;
struct config_item;

// Sections 4 and 5 for the units of `root`, and the end tag when asked.
void write_units(decl_list* root, bool end_tag);

// Nodes of other object files that this file completes (subprograms given
// their bodies here): each written with everything it reaches, its
// parameters and local declarations included, unless already written.
void write_completed(decl_node* const* nodes, std::size_t count);

// Every declaration the code stream named by object id that is not written
// yet (anonymous subtypes of names, declarations of a package body analysed
// apart from its package), so that every id of the code has a record.
void write_code_references();

// The end tag of the declaration records.
void write_end_of_declarations();

// One node: a back-reference while it is being written, a MARK when it is
// predefined, otherwise its payload followed by its symbol header.
void dump_symbol(decl_node* node);

// One payload or auxiliary record of tag `kind` after everything it refers
// to; the record must already carry its object id.
void dump_object(int kind, void* record);

// List writers; the caller has numbered the first cell (or the header).
void write_decl_list(decl_list* list);
void write_items(item_cell* first);
void write_config_items(config_item* first);

// Every declaration a name or an expression refers to that is not written.
void dump_name_refs(decl_node* name);
void dump_expr_refs(expr_node* expr);

}  // namespace tarn
