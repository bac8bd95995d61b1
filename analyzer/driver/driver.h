// The analyzer driver (the program tarnc): command line, start-up in a fixed
// order, the one-pass analysis and its output, the summary, the clean-up and
// the abort path of fatal errors.
//
// How a source file flows through the analyzer (one folder per stage):
//   driver/        command line, start-up, temporary code files, the context
//   syntax/        scanner, first and stop sets, parser primitives, diagnostics
//   units/         the design file: entities, architectures, packages,
//                  configurations, components and their binding
//   declarations/  declarative items, types, subtypes, objects, aliases,
//                  attributes, disconnections
//   expressions/   names, expressions, literals, aggregates, calls and
//                  association lists
//   statements/    concurrent and sequential statements, processes,
//                  assignments, blocks, generates and instances
//   semantics/     scopes, visibility and overloads, type relations, range
//                  queries, the checks on calls, names and parameters
//   libraries/     library and use clauses, units loaded on demand, the
//                  library index
// Object files and code streams are written and read by core/.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

struct AnalyzerSettings {
    bool toc_roc_handling = true;   // cleared by -n (-noxilinx)
    bool verbose_binding = false;   // -v: report every unbound component
    int working_library_id = -1;    // base name of the -O file; -1: work
    int output_name_id = -1;        // base name of the object file
    std::optional<std::string> library_index_path;   // -O
    std::vector<std::string> vl_texts;               // -vl names as given
    std::vector<int> vl_names;                       // their ids, after start-up
    int toc_id = 0, toc_v_id = 0, roc_id = 0, roc_v_id = 0;
};

struct AnalyzerFiles {
    std::string source_name;        // as typed, for the summary
    std::string source_absolute;    // stored in the object file
    std::string object_path;        // absolute
    std::FILE* source = nullptr;
    std::FILE* object = nullptr;
    bool object_created = false;    // this run made the object file
};

extern const char* const tarnc_usage;

// The whole program run; returns the exit status.
int tarnc_main(int argc, char** argv);

// Reads the command line (the arguments after the program name); true when
// the source is open and the object file created.
bool parse_options(int argc, char** argv);
void init_compile();
void compile();
void clean_up();
void abort_compile();

}  // namespace tarn
