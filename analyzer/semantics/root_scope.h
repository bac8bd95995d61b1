// The root region and the error placeholder nodes that parser rules use in
// place of a declaration that was not found, so that analysis goes on after
// the error has been reported.
#pragma once

namespace tarn {

void init_root_scope();

}  // namespace tarn
