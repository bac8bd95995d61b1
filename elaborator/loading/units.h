// Loading of object files by origin, the loaded-unit list with its index,
// the pending list of units and bodies still to be loaded, and the time
// checks between object files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "elaborator/elab_context.h"

namespace tarn::elab {

// Opens and checks an object file the run loads (open_object); one that the
// image would overwrite is refused as a fatal error.
std::FILE* open_input_object(const std::string& name, std::string& source_path);
// Reads the declarations and the code section of an open, checked object
// file whose source path is `source_path`, appends its units to the
// loaded-unit list with origin core().current_origin, indexes them, applies
// the automatic level rule and closes the file. Returns its declarations.
decl_list* read_object_file(std::FILE* file, const std::string& source_path);
// The declarations of the object file named by `origin`, loaded on first use
// (with the files of its packages' bodies analysed apart).
decl_list* load_origin(std::int32_t origin);
// Whether the object file `origin` has been loaded.
bool is_loaded(std::int32_t origin);

// Records a loaded object file and its declarations.
void add_loaded_file(std::int32_t origin, decl_list* declarations);

// Modification time of `name` as the current time (when checks are on).
void file_time(const std::string& name);
// The dependency check of the object file `origin` against the files that
// refer to it; fatal C0186 when one of them is older.
int check_time(std::int32_t origin);
// The current file refers to the object file `origin`.
void note_unit_time(std::int32_t origin);

// The code-unit index.
void clear_unit_index();
void hash_new_units();
void add_code_unit(elab_unit* unit);
elab_unit* new_code_unit(decl_node* node, stmt_record* statements);
elab_unit* find_unit(int kind, int name, std::int32_t origin);
elab_unit* find_next_unit(elab_unit* after, int kind, int name, std::int32_t origin);
elab_unit* find_unit_of_node(decl_node* node);
elab_unit* find_body(int name, std::int32_t origin, int unit, int profile);
elab_unit* find_body_unit(decl_node* node);
decl_node* resolve_unit_node(decl_node* node);
decl_node* find_global_foreign(int name, int profile);

// The pending list.
pending_unit* add_pending(decl_node* node);
bool is_pending(decl_node* node);
bool is_pending_instance(decl_node* node, decl_list* region, stmt_record* statements);
pending_unit* remove_pending(pending_unit* previous, pending_unit* entry);

// Puts `stmt` right after the list head.
void insert_stmt(stmt_record* head, stmt_record* stmt);

}  // namespace tarn::elab
