// The entry of tarnlink: the command line, start-up, the run and its
// outcome, clean-up and the abort path of fatal errors.
#pragma once

#include <string_view>

namespace tarn {
struct stmt_record;
}

namespace tarn::elab {

int tarnlink_main(int argc, char** argv);
// True when elaboration may start; otherwise its message is printed.
bool parse_options(int count, char** arguments);
void init_elaborator();
void run_elaboration();
void cleanup();
// The abort hook of fatal(): reports, cleans up, sets the abort flag.
void abort_compile();
// Removes the output file at once, without allocating (out of memory).
void remove_output_now();
// "%s(%d): Error %s" for a statement; counts no error.
void stmt_error(const stmt_record* stmt, std::string_view text);

}  // namespace tarn::elab
