// Disconnection specifications, checked and kept in the current region.
#pragma once

#include "core/token_set.h"

namespace tarn {

void disconnection_specification(const token_set* stop);

}  // namespace tarn
