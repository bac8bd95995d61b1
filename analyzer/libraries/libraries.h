// Design libraries and use clauses: the analyzer's view of libraries
// backed by library index files or one-file libraries, the loading of
// object files on demand, and the use lists that make regions visible again
// when a unit is continued (an architecture of its entity, a package body of
// its package).
#pragma once

#include "analyzer/libraries/library_state.h"
#include "core/token_set.h"

namespace tarn {

struct decl_list;
struct decl_node;
struct use_item;

object_group* new_object_group(int name);

library_entry* get_libraries();
void empty_visible_libraries();
void append_library(library_entry* list);
// The visible entry of a library, opened from its index or object file
// when the run has not seen it yet.
library_entry* open_library(int name);
// Loads every object file of a visible library not loaded yet; 0 when no
// visible library has that name.
int load_library(int name);
int load_library(decl_node* library);
// Loads the object file of a visible library (-1: any) that holds `unit`;
// the library's name id, or 0 when no visible library lists the unit.
int load_unit(int library, int unit);
int load_unit(decl_node* library, int unit);

// Loads the object files of the library holding `entity` whose index lists
// an architecture of it named `architecture` (-1: any name). The name id of
// the architecture analysed last among those listed, or -1 when none is.
int load_architectures(const decl_node* entity, int architecture);

use_item*& global_use_list();
// use selected_name {, selected_name} ;
use_item* use_clause(const token_set* stop);
// A use clause among declarations: its items join the current unit's list.
void add_use_clause(const token_set* stop);
// The use item of one name (a library, package or element reference), made
// visible at once.
use_item* make_use_item(decl_node* name);
void apply_use_clauses(use_item* uses);
// Records a package as used by the current design unit.
void add_unit_use(decl_node* package);
// Makes library.unit (or library.all for -1) visible and records it; 0 when
// no library node of that name is visible.
int add_library_use(int library, int unit);
// The unit of the working library with that name, loaded and made visible.
decl_node* find_work_unit(int unit);

}  // namespace tarn
