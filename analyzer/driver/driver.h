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

namespace tarn {

extern const char* const tarnc_usage;

// The whole program run; returns the exit status.
int tarnc_main(int argc, char** argv);
// One run of the analysis on the installed (fresh) analyzer context, for a
// command line whose first word is the program name; returns the exit
// status. A fatal error ends in the host's abort path.
int analyze_command_line(int argc, char** argv);

// Reads the command line (the arguments after the program name); true when
// the source is open and the object file created.
bool parse_options(int argc, char** argv);
void init_compile();
void compile();
void clean_up();
void abort_compile();

}  // namespace tarn
