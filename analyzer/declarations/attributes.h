// User-defined attribute declarations and attribute specifications, with
// the effects of VITAL_LEVEL0, VITAL_LEVEL1 and FOREIGN.
#pragma once

#include "core/token_set.h"

namespace tarn {

// attribute identifier ( ":" type_mark | of entity_specification is expression ) ";"
void attribute_item(const token_set* stop);

}  // namespace tarn
