/*
 * Reads options first, then up to two paths, the executable before the setup file. The first
 * argument without a leading '-' ends the options, so a "-d5" after it is taken as a path.
 * Arguments after the second path are ignored.
 */
#include "gui/model/options.h"

#include <cstdlib>
#include <filesystem>

namespace {

// The decimal number of an option's tail; 0 when there is none.
int option_number(const std::string& arg) { return std::atoi(arg.c_str() + 2); }

std::string absolute_path(const std::string& path, const std::string& working_dir) {
    std::filesystem::path p(path);
    if (p.is_absolute()) return path;
    // Normalising resolves dots by text alone: "../a" against "/w/x" gives "/w/a".
    return (std::filesystem::path(working_dir) / p).lexically_normal().string();
}

}  // namespace

std::optional<GuiOptions> parse_gui_options(const std::vector<std::string>& args,
                                            const std::string& working_dir) {
    GuiOptions options;
    if (!args.empty() && args[0] == "-helponly") {
        options.help_only = true;
        return options;
    }
    size_t i = 0;
    for (; i < args.size() && !args[i].empty() && args[i][0] == '-'; ++i) {
        // Only the letter counts: "-Ixyz" acts as "-I".
        switch (args[i].size() > 1 ? args[i][1] : '\0') {
        case 'I': options.timing_checks_off = true; break;
        // "-d12" gives 12; a bare "-d" leaves an empty tail and gives 0, which still differs from
        // an option not given.
        case 'd': options.debug_number = option_number(args[i]); break;
        case 'v': options.severity_threshold = option_number(args[i]); break;
        default: return std::nullopt;
        }
    }
    if (i < args.size()) options.executable = absolute_path(args[i++], working_dir);
    if (i < args.size()) options.setup_file = absolute_path(args[i], working_dir);
    return options;
}
