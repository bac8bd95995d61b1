// The libraries a run has opened, their object files and the use list
// made outside any design unit.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarn {

struct decl_list;
struct use_item;

// One object file named in a library index. The pseudo group of a library
// without index stands for every unit of the library's one object file.
struct object_group {
    int name = 0;  // name id of the path the file search found
    bool loaded = false;
    bool every_unit = false;  // pseudo group
    std::vector<int> units;   // name ids of the units the index lists
    // Per unit: the name of the entity of an architecture, else empty.
    std::vector<std::string> entities;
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
    library_entry* visible = nullptr;                   // of the current design unit
    library_entry* opened = nullptr;                    // during the whole run
    use_item* global_uses = nullptr;                    // made while no design unit is current
    std::vector<std::unique_ptr<object_group>> groups;  // owns every group
};

LibraryState& libraries();

}  // namespace tarn
