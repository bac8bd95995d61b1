// The table of configuration specifications used by component binding.
#pragma once

#include <vector>

namespace tarn {

struct decl_node;

// Configuration specifications of the binding walk of one architecture.
struct VisibilityState {
    static constexpr int spec_bucket_count = 1024;
    // Each bucket in the order of a chain built at its front: the last
    // element is the head.
    std::vector<std::vector<decl_node*>> spec_table =
        std::vector<std::vector<decl_node*>>(spec_bucket_count);
};
VisibilityState& visibility();

}  // namespace tarn
