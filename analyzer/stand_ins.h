// Stand-ins for operations whose real versions come with later work (scopes,
// the predefined packages, the design-file grammar, the library index). Each
// does the least that keeps tarnc right for a design file without design
// units; delete each one when its real version lands (and move its
// declaration to the real header).
#pragma once

#include <string>

#include "core/token_set.h"

namespace tarn {

struct decl_list;
struct decl_node;

// Scopes and declarative regions.
decl_list* new_decl_list();
void push_scope(decl_list* list, decl_node* owner);
decl_node* declare(int name, int kind);

// Predefined packages STANDARD and TEXTIO.
void init_standard();

// Default report and severity expressions of assertions.
void init_assertion_defaults();

// The design-file grammar.
int design_file(const token_set* stop);

// End-of-region check of entities, architectures and package bodies.
void check_region_end(decl_list* region);

// Library index update after an error-free analysis with -O.
void update_library_index(const std::string& index_name, const std::string& object_path,
                          decl_list* root);

}  // namespace tarn
