// The top rules of the parser: the design file as a sequence of design
// units, each a context clause followed by a library unit, and the library
// and use clauses of the context clause. Every design unit sees package
// STANDARD and the working library.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct use_item;

int design_file(const token_set* stop);
int design_unit(const token_set* stop);
// The use items of the unit: STANDARD first, then those of its use clauses.
use_item* context_clause(const token_set* stop);
use_item* context_item(const token_set* stop);
int library_clause(const token_set* stop);
int logical_name_list(const token_set* stop);
int logical_name(const token_set* stop);
int library_unit(use_item* uses, const token_set* stop);
int primary_unit(use_item* uses, const token_set* stop);
int secondary_unit(use_item* uses, const token_set* stop);

}  // namespace tarn
