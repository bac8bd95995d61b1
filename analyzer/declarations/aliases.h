// Alias declarations: object aliases, and in VHDL'93 nonobject aliases with
// signatures and the implicit aliases of an aliased type's literals/units.
#pragma once

#include "core/token_set.h"

namespace tarn {

void alias_declaration(const token_set* stop);

}  // namespace tarn
