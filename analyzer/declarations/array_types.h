// Array type definitions (constrained and unconstrained) and index
// constraints; composite type definitions dispatch here and to records.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;
struct item_cell;

void composite_type_definition(decl_node* type, const token_set* stop);
void array_type_definition(decl_node* type, const token_set* stop);
// ( discrete_range { , discrete_range } ): new index subtypes in source
// order; `index_list` holds the constrained array type's index items.
item_cell* index_constraint(const token_set* stop, item_cell* index_list);

}  // namespace tarn
