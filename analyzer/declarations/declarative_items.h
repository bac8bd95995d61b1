// The declarative items that no region rule handles itself: aliases,
// attributes, components, configuration specifications, disconnection
// specifications and subprograms.
#pragma once

#include "core/token_set.h"

namespace tarn {

void declarative_item(const token_set* stop);
// "group" declarations and templates are not supported: reported, then
// skipped up to the next ";" and past it.
void unsupported_group();

}  // namespace tarn
