// A fresh elaborator per test: its name table registered, its scopes made
// and, when asked, STANDARD and TEXTIO built; fatal() becomes an exception.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "elaborator/elab_context.h"
#include "elaborator/names/scopes.h"

namespace tarn::elab::testing {

struct FatalExit : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The elaborator's host with the abort path turned into an exception.
class TestHost final : public ElabHost {
public:
    void abort_compile() override { throw FatalExit("fatal"); }
};

// An item list of the nodes, in order, and the nodes of an item list.
inline item_cell* item_list(const std::vector<decl_node*>& nodes) {
    item_cell* out = nullptr;
    for (auto n = nodes.rbegin(); n != nodes.rend(); ++n) {
        auto* c = alloc_record<item_cell>();
        c->node = *n;
        c->next = out;
        out = c;
    }
    return out;
}

inline std::vector<decl_node*> item_nodes(item_cell* list) {
    std::vector<decl_node*> out;
    for (; list; list = list->next) out.push_back(list->node);
    return out;
}

class ElabTest : public ::testing::Test {
protected:
    explicit ElabTest(bool with_standard = false) : install_(context_) {
        context_.core.host = &host_;
        init_pools();
        register_predefined_names();
        init_scopes();
        if (with_standard) init_standard();
    }

    ElabContext context_;
    TestHost host_;
    ElabInstall install_;
};

}  // namespace tarn::elab::testing
