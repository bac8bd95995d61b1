// Package bodies and architectures analysed into object files of their own.
// Nothing in a package's object file leads to its body, nor in an entity's
// object file to an architecture analysed later; the library index that
// lists the unit does: tarnc enters such a body as a B line under the
// package's name, and an architecture as an A line with its entity's name.
// The index files looked at are the *.lib files in the directory of the
// unit's object file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarn {
struct decl_list;
struct decl_node;
}

namespace tarn::elab {

// Loads the object file of the body of every package of `declarations`
// (the units of the object file `origin`, just loaded) that the library
// index places in a file of its own, announcing each with "loading".
void load_package_bodies(std::int32_t origin, decl_list* declarations);
// The index files beside an object file, in name order.
std::vector<std::string> index_files_beside(const std::string& object);

// The architecture analysed last for `entity`, an entity of another object
// file whose own file knows none, from the library index that lists the
// entity: its object file is loaded. None when no index names one.
decl_node* load_default_architecture(decl_node* entity);

}  // namespace tarn::elab
