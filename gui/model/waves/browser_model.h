// The signal browsers' model of the design hierarchy: blocks with their
// sub-blocks and signal entries, each entry with a watch and a trace mark.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct interface_t;

enum BrowserColumn { COLUMN_WATCH = 0, COLUMN_TRACE = 1 };

struct BrowserSignal {
    std::string name;  // after the last '.'
    int marks[2] = {0, 0};
    interface_t* node = nullptr;
};

struct BrowserBlock {
    bool expanded = false;
    bool selected = false;
    std::string name;
    std::vector<std::unique_ptr<BrowserBlock>> blocks;
    std::vector<BrowserSignal> signals;
};

// The design's block (named by the executable's header text, expanded)
// over the hierarchy's list; blocks named "unknown" are left out with
// everything below them.
std::unique_ptr<BrowserBlock> build_browser_model(interface_t* hierarchy,
                                                  const std::string& design_name);
// The entry of a dotted hierarchical name, or null.
BrowserSignal* find_model_entry(BrowserBlock* top, const std::string& dotted);
void for_each_signal(BrowserBlock& block, const std::function<void(BrowserSignal&)>& visit);
// Sets the marks of the entries whose names are watched or traced.
void mark_names(BrowserBlock* top, const std::vector<std::string>& names, BrowserColumn column);
