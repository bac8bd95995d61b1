// Symbolic difference of two linear integer expressions whose symbols
// (interface objects) cancel, such as the bounds of a range in a generic.
#pragma once

#include <cstdint>

namespace tarn {

struct decl_node;
struct expr_node;

// a - b when every symbol cancels; otherwise "Internal error: sym_diff" is
// counted through the host and the result is 0.
std::int32_t sym_diff(const expr_node* a, const expr_node* b);

}  // namespace tarn
