// The SDF reader: parses one SDF file into the records of sdf/sdf_records.h.
//
// Needs an installed CoreContext (core/context.h) with a host: names are
// entered into its name table, errors are counted through its print_error.
// Syntax errors are reported as "SDF syntax error on line N" followed by a
// line that names the unexpected token and where skipping stopped; parsing
// resumes at the next entry. The caller decides from its error count whether
// the records are worth using.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "sdf/sdf_records.h"

namespace tarn {

// Reads the SDF file `file_name`, found along the file search (search_open).
// A file that cannot be opened is the fatal "C0142 : Could not open SDF file".
// The second line of a syntax message goes to `messages`.
std::unique_ptr<sdf_delay_file> read_sdf(const std::string& file_name,
                                         std::FILE* messages = stdout);

// Parses SDF text; the text of an already opened file, or of a test.
std::unique_ptr<sdf_delay_file> parse_sdf(std::string text, std::FILE* messages = stdout);

// Expressions nested deeper than this are a syntax error, not a deeper stack.
constexpr int sdf_max_expression_depth = 200;

}  // namespace tarn
