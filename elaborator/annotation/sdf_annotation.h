// SDF back-annotation: reads an SDF file, finds for every CELL the blocks
// and instances it describes, and stores its delays and timing-check
// values into their VITAL generics.
//
// Targets are found among the block statements of a statement list (the
// block node, named by its label or by the instance it was made from) and
// the statements of instances left as references to their architecture
// (the instance node).
#pragma once

#include <string>

#include "sdf/sdf_records.h"

namespace tarn {
struct decl_node;
struct stmt_record;
}  // namespace tarn

namespace tarn::elab {

// The statements of the block that the -sdf instance path names (elements
// separated by '.', empty ones skipped); the given list for an empty path.
// A path element naming no block is the fatal C0195.
stmt_record* find_sdf_instance(stmt_record* statements, const std::string& path);

// Annotates the design below `statements` from the SDF file; selection 1
// -min, 2 -avg, 3 -max. Returns 1 when no error was counted meanwhile.
int annotate_sdf(stmt_record* statements, const std::string& file_name, int selection);

// The block or instance statement that an INSTANCE path names, or none.
stmt_record* find_cell_instance(stmt_record* statements, const sdf_hier_name& path);

// The node whose generics a block or instance statement's values go to:
// the block node, or the instance node; none for other statements.
decl_node* annotation_target(const stmt_record* statement);

// The name of the unit an instance statement, or a block statement made
// from an instance, instantiates; 0 for others.
int instantiated_unit(const stmt_record* statement);

}  // namespace tarn::elab
