// The command line of tarnc: options, the source file and the object file.
#include <cstdio>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/driver/driver.h"
#include "analyzer/libraries/library_index.h"
#include "core/files.h"
#include "core/object_file.h"
#include "core/staged_file.h"

namespace tarn {

const char* const tarnc_usage = "usage: tarnc [options] <source> [output]";

namespace {

void print_banner() {
    print_line("Tarn VHDL Analyzer Version 4.0");
    print_line("Build Jul 25 2001.");
    print_line("");
}

// The output may be no file this run reads: the source and the library
// index (both the -O name and the file the update writes).
bool output_allowed(const AnalyzerFiles& files, const AnalyzerSettings& settings) {
    if (writes_to(files.object_path, files.source)) return false;
    if (!settings.library_index_path) return true;
    const std::string& index = *settings.library_index_path;
    return !writes_to(files.object_path, index) &&
           !writes_to(files.object_path, index_file_name(index));
}

}  // namespace

bool parse_options(int argc, char** argv) {
    AnalyzerContext& a = analyzer();
    AnalyzerSettings& settings = a.settings;
    if (argc == 0) {
        print_line(tarnc_usage);
        return false;
    }
    print_banner();
    settings.library_index_path.reset();
    settings.vl_texts.clear();

    // Options are judged by their first letter after the '-'.
    int i = 0;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const char* option = argv[i];
        switch (option[1]) {
        case 'O':
            if (option[2])
                settings.library_index_path = option + 2;
            else
                settings.library_index_path.reset();
            break;
        case 'n': settings.toc_roc_handling = false; break;
        case 'v':
            if (option[2] == 'l')
                settings.vl_texts.emplace_back(option + 3);
            else
                settings.verbose_binding = true;
            break;
        case '8':
            if (option[2] != '7') {
                print_line("Invalid option.");
                return false;
            }
            a.core.vhdl93_mode = false;
            break;
        case 'L': a.core.search_path = option + 2; break;
        default: print_line("Invalid option."); return false;
        }
    }
    if (i == argc) {
        print_line(tarnc_usage);
        return false;
    }

    // The source, then the object file name as given; further arguments
    // are ignored.
    AnalyzerFiles& files = a.files;
    files.source_name = argv[i];
    std::string name = files.source_name;
    add_extension(name, "vhd");
    std::string found;
    files.source = search_open(name, "r", &found);
    if (!files.source) {
        print_line(format_message("C0142 : Cannot open source file %s.", name.c_str()));
        return false;
    }
    a.diagnostics.source_path = found;

    if (i + 1 < argc) {
        files.object_path = argv[i + 1];
    } else {
        files.object_path = files.source_name;
        strip_extension(files.object_path);
        files.object_path += ".an";
    }
    make_absolute(files.object_path);
    files.source_absolute = found;
    make_absolute(files.source_absolute);

    // An object path that names an input is refused before anything is
    // written. The object is written beside its path and replaces it only
    // after an error-free run.
    bool created = output_allowed(files, settings) && files.object.open(files.object_path);
    // The object writer emits a few bytes per call; one large buffer keeps
    // the system calls few.
    created = created && std::setvbuf(files.object.stream(), nullptr, _IOFBF, 1 << 20) == 0 &&
              write_object_header(files.object.stream(), files.source_absolute);
    if (!created) {
        files.object.discard();
        print_line(
            format_message("C0145 : Cannot create object file %s.", files.object_path.c_str()));
        return false;
    }
    return true;
}

}  // namespace tarn
