// Configuration declarations: block configurations, component
// configurations and index specifications, kept as a tree of records below
// the configuration node.
#pragma once

#include "core/token_set.h"

namespace tarn {

void configuration_declaration(const token_set* stop);

}  // namespace tarn
