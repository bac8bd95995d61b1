// Building and searching the browser model.
#include "gui/model/waves/browser_model.h"

#include "kernel/loader/hierarchy.h"

namespace {

// A null name gives an empty string, a name without a dot is returned whole.
std::string short_name(const char* full) {
    std::string name = full ? full : "";
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Siblings are followed through next, sub-blocks by recursion into children. Nodes of other kinds
// are skipped together with their children. Each signal keeps a raw pointer to its node, so the
// hierarchy must outlive any use of that pointer.
void fill_block(BrowserBlock& block, interface_t* list) {
    for (interface_t* n = list; n; n = n->next) {
        if (n->kind == NODE_BLOCK) {
            auto sub = std::make_unique<BrowserBlock>();
            sub->name = short_name(n->name);
            // Skipping before the recursion is what drops the whole subtree.
            if (sub->name == "unknown") continue;
            fill_block(*sub, n->children);
            block.blocks.push_back(std::move(sub));
        } else if (n->kind == NODE_SIGNAL) {
            BrowserSignal s;
            s.name = short_name(n->name);
            s.node = n;
            block.signals.push_back(std::move(s));
        }
    }
}

}  // namespace

// A null hierarchy gives the design's block with nothing in it.
std::unique_ptr<BrowserBlock> build_browser_model(interface_t* hierarchy,
                                                  const std::string& design_name) {
    auto top = std::make_unique<BrowserBlock>();
    top->expanded = true;
    top->name = design_name;
    fill_block(*top, hierarchy);
    return top;
}

// The name is relative to top, whose own name is not part of it: "a.b.c" goes through blocks a and
// b to signal c. The result points into a block's signals vector and is valid only while that
// vector is unchanged.
BrowserSignal* find_model_entry(BrowserBlock* top, const std::string& dotted) {
    BrowserBlock* block = top;
    size_t start = 0;
    for (size_t dot; block && (dot = dotted.find('.', start)) != std::string::npos; start = dot + 1) {
        const std::string component = dotted.substr(start, dot - start);
        BrowserBlock* next = nullptr;
        for (auto& sub : block->blocks)
            if (sub->name == component) next = sub.get();
        block = next;
    }
    // An unknown component, or a null top, ends the walk here.
    if (!block) return nullptr;
    const std::string last = dotted.substr(start);
    for (BrowserSignal& s : block->signals)
        if (s.name == last) return &s;
    return nullptr;
}

void for_each_signal(BrowserBlock& block, const std::function<void(BrowserSignal&)>& visit) {
    for (BrowserSignal& s : block.signals) visit(s);
    for (auto& sub : block.blocks) for_each_signal(*sub, visit);
}

void mark_names(BrowserBlock* top, const std::vector<std::string>& names, BrowserColumn column) {
    // Names without an entry are passed over; marks are set here but not cleared.
    for (const std::string& name : names)
        if (BrowserSignal* s = find_model_entry(top, name)) s->marks[column] = 1;
}
