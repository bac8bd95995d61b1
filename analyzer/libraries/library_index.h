// Library index files: the list of a library's design units and the object
// files that hold them. tarnc reads an index when a library is opened, and
// with -O rewrites the index of the working library after an error-free
// analysis.
//
// Format: a 4-byte little-endian count of lines, then per line the object
// file's absolute path, the byte A8, the unit name, the byte A9, the kind
// letter (A, E, C, P; B for a package body analysed apart from its package,
// under the package's name; a NUL byte for an entry carried over from a line
// of the older form), for an architecture and for every carried-over entry a
// blank and the entity's name (possibly empty), and CR LF. A line without
// A8 is the older form: object path and unit name separated by white space.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tarn {

struct decl_list;
struct decl_node;
struct object_group;
class StagedFile;

// The object groups of a library from its open index file (the caller
// closes it); sets the library node's index flag (0x1).
object_group* read_library_index(std::FILE* index, decl_node* library);

// Enters the units of `root` (the root region) into the index named by the
// -O text `index_name` (its file-name part lower-cased), replacing what the
// previous index said about the object file `object_path` and about the same
// units; each package of `bodies_apart` (packages of other object files whose
// bodies this file holds) gets a B line naming this file. The file is written under a temporary name and renamed, so a
// failure leaves the previous index whole; it is the fatal "writing library
// file".
// The file is locked (flock) from the read to the rename, so parallel
// updates never lose an entry; a symbolic link is written through to its
// target, and an existing file keeps its mode. `object`, the staged object
// file, replaces its path under the lock once the new index is written, just
// before the index replaces the old one; a failure before that leaves both
// files untouched.
void update_library_index(const std::string& index_name, const std::string& object_path,
                          decl_list* root, const std::vector<decl_node*>& bodies_apart,
                          StagedFile& object);

// The file an update of the -O text `name` writes: its file-name part
// lower-cased.
std::string index_file_name(const std::string& name);

}  // namespace tarn
