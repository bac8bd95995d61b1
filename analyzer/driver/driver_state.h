// The driver's settings from the command line and the files of one run.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/staged_file.h"

namespace tarn {

struct AnalyzerSettings {
    bool toc_roc_handling = true;                   // cleared by -n (-noxilinx)
    bool verbose_binding = false;                   // -v: report every unbound component
    int working_library_id = -1;                    // base name of the -O file; -1: work
    int output_name_id = -1;                        // base name of the object file
    std::optional<std::string> library_index_path;  // -O
    std::vector<std::string> vl_texts;              // -vl names as given
    std::vector<int> vl_names;                      // their ids, after start-up
    int toc_id = 0, toc_v_id = 0, roc_id = 0, roc_v_id = 0;
};

struct AnalyzerFiles {
    std::string source_name;      // as typed, for the summary
    std::string source_absolute;  // stored in the object file
    std::string object_path;      // absolute
    std::FILE* source = nullptr;
    StagedFile object;  // replaces object_path after an error-free run
};

}  // namespace tarn
