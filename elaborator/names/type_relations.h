// Types of declarations and names, the scalar base of a type, and the
// compatibility test of types.
#pragma once

namespace tarn {
struct decl_node;
}

namespace tarn::elab {

// The innermost prefix of a chain of selected names.
decl_node* name_prefix(decl_node* node);
// The type of a declaration or name; none for none.
decl_node* ident_type(decl_node* node);
// Subtypes to their base, arrays to their element type, subtypes again.
decl_node* elem_base_type(decl_node* type);
// a (through its subtypes) when a and b are compatible, else error_type.
decl_node* compatible_type(decl_node* a, decl_node* b);
bool types_compatible(decl_node* a, decl_node* b);

}  // namespace tarn::elab
