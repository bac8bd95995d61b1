// Block flattening (-fn, -fb, -sim): in pass 9 a block statement whose
// block still has generics or ports becomes a plain block. Its generics
// become constants, its ports the signals they are mapped to (or signals of
// the block), every reference inside is substituted, and the block's
// generic and port lists and maps are emptied.
#pragma once

namespace tarn {
struct stmt_record;
}

namespace tarn::elab {

// Flattens the block statement being walked; the walker calls it in pass 9.
void flatten_block(stmt_record* block_statement);

}  // namespace tarn::elab
