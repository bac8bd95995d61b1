// Type and subtype declarations: full and incomplete type declarations, the
// dispatch on the kind of type definition, record, access and file type
// definitions, and subtype declarations.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;
struct item_cell;

// A type declaration when the current token is `type`.
void optional_type_declaration(const token_set* stop);
void type_declaration(const token_set* stop);
void type_definition(decl_node* type, const token_set* stop);
void record_type_definition(decl_node* type, const token_set* stop);
// element_declaration: identifiers ":" subtype ";", appended to `*tail`.
item_cell** element_declaration(item_cell** tail, const token_set* stop);
void access_type_definition(decl_node* type, const token_set* stop);
void file_type_definition(decl_node* type, const token_set* stop);
void subtype_declaration(const token_set* stop);

}  // namespace tarn
