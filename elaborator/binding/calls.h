// Calls bound to subprogram bodies: in pass 1 a called subprogram without a
// loaded body goes on the pending list so that its file is loaded; in pass
// 2 the call is bound to the body written into the design image, which is
// collected on a body list and walked once per pass; in pass 12 calls of
// the subprogram being lifted get their extra actuals.
#pragma once

namespace tarn {
struct decl_node;
struct item_cell;
}  // namespace tarn

namespace tarn::elab {

// `slot` holds the called subprogram (or its placeholder); `associations`
// its association list, none for conversion and resolution functions.
void bind_call(decl_node** slot, item_cell** associations, bool specialise);

}  // namespace tarn::elab
