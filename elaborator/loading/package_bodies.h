// Package bodies analysed into object files of their own. Nothing in a
// package's object file leads to its body; the library index that lists the
// package does: tarnc enters such a body as a B line under the package's
// name. The index files looked at are the *.lib files in the directory of
// the package's object file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarn {
struct decl_list;
}

namespace tarn::elab {

// Loads the object file of the body of every package of `declarations`
// (the units of the object file `origin`, just loaded) that the library
// index places in a file of its own, announcing each with "loading".
void load_package_bodies(std::int32_t origin, decl_list* declarations);
// The index files beside an object file, in name order.
std::vector<std::string> index_files_beside(const std::string& object);

}  // namespace tarn::elab
