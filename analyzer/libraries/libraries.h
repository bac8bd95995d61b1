// Design libraries and use clauses: the analyzer's view of libraries
// backed by library index files or one-file libraries, the loading of
// object files on demand, and the use lists that make regions visible again
// when a unit is continued (an architecture of its entity, a package body of
// its package).
#pragma once

#include <memory>
#include <vector>

#include "core/token_set.h"

namespace tarn {

struct decl_list;
struct decl_node;
struct use_item;

// One object file named in a library index. The pseudo group of a library
// without index stands for every unit of the library's one object file.
struct object_group {
    int name = 0;               // name id of the path the file search found
    bool loaded = false;
    bool every_unit = false;    // pseudo group
    std::vector<int> units;     // name ids of the units the index lists
    object_group* next = nullptr;
};

// A library: its object files and the units loaded so far (the region of
// its library node). Entries of the visible list are copies of run-wide
// entries and share their groups and unit list.
struct library_entry {
    int name;
    object_group* groups;
    decl_list* units;
    library_entry* next;
};

struct LibraryState {
    library_entry* visible = nullptr;       // of the current design unit
    library_entry* opened = nullptr;        // during the whole run
    use_item* global_uses = nullptr;        // made while no design unit is current
    std::vector<std::unique_ptr<object_group>> groups;   // owns every group
};

LibraryState& libraries();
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
