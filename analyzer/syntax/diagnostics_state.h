// The counts and the output of the diagnostics printers.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "analyzer/syntax/progress_flusher.h"

namespace tarn {

struct Diagnostics {
    int error_count = 0;
    int warning_count = 0;
    std::FILE* out = stdout;
    // The path under which the file search found the source; none before
    // the source is open.
    std::optional<std::string> source_path;
    // Shows progress lines soon after they are printed.
    ProgressFlusher progress;
};

}  // namespace tarn
