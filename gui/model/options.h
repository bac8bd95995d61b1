// The command line of orvwin.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct GuiOptions {
    bool help_only = false;  // "-helponly" first: the help viewer alone
    bool timing_checks_off = false;
    std::optional<int> debug_number;
    std::optional<int> severity_threshold;
    // Absolute paths, or empty when not given.
    std::string executable;
    std::string setup_file;
};

// Reads the arguments after the program's name.  Relative paths are made
// absolute against `working_dir`.  An unknown option letter gives no result.
// "-helponly" as the first argument asks for the help viewer alone; nothing
// after it is read.
std::optional<GuiOptions> parse_gui_options(const std::vector<std::string>& args,
                                            const std::string& working_dir);
