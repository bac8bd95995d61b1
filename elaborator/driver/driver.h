// The entry of tarnlink: the command line, start-up, the run and its
// outcome, clean-up and the abort path of fatal errors. The image is written
// beside the output and replaces it only after an error-free run; an output
// that names a file the run reads is refused.
#pragma once

#include <cstdio>
#include <string>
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
// True when the image would overwrite a file of the object file found at
// `path` and open as `object`: the object file itself, the source it was
// analysed from, or a library index beside it (one that exists, or one named
// so that the next run would read it).
bool output_overwrites(const std::string& path, std::FILE* object,
                       const std::string& source_path);
// The message that refuses an output this run reads.
std::string output_refused(const std::string& output);
// "%s(%d): Error %s" for a statement; counts no error.
void stmt_error(const stmt_record* stmt, std::string_view text);

}  // namespace tarn::elab
