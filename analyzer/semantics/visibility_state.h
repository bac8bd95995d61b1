// The table of configuration specifications used by component binding, and
// the declarations whose names are hidden within their own definitions.
#pragma once

#include <vector>

namespace tarn {

struct decl_node;

// Configuration specifications of the binding walk of one architecture, and
// the declarations hidden while they are defined.
struct VisibilityState {
    std::vector<const decl_node*> being_defined;  // see HiddenWhileDefined
    static constexpr int spec_bucket_count = 1024;
    // Each bucket in the order of a chain built at its front: the last
    // element is the head.
    std::vector<std::vector<decl_node*>> spec_table =
        std::vector<std::vector<decl_node*>>(spec_bucket_count);
    std::vector<int> spec_buckets_filled;  // so that emptying the table is cheap
};
VisibilityState& visibility();

}  // namespace tarn
