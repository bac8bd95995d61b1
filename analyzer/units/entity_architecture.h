// Entity declarations and architecture bodies: the unit rules that declare
// the unit in the root region, open its regions, print the progress line,
// parse the header, declarative part and statement part, and write the
// unit's code record; and the check run when a unit's statement part ends.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_list;
struct decl_node;
struct item_cell;
struct use_item;

void entity_declaration(use_item* uses, const token_set* stop);
void architecture_body(use_item* uses, const token_set* stop);
void entity_header(decl_node* entity, const token_set* stop);
item_cell* generic_clause(decl_node* entity, const token_set* stop);
item_cell* port_clause(decl_node* entity, const token_set* stop);
void entity_declarative_item(const token_set* stop);
void block_declarative_item(const token_set* stop);
void entity_statement(const token_set* stop);

// Run when the temporary code stream of a unit is popped.
void check_region_end(decl_list* region);

}  // namespace tarn
