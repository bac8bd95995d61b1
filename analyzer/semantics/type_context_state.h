// The context type stack through which enclosing rules tell inner ones the
// type they expect.
#pragma once

namespace tarn {

struct decl_node;

// The context type stack: the innermost expected type on top. Empty at
// start; every push is paired with a pop. Popped cells are kept for reuse.
struct context_cell {
    decl_node* type;
    context_cell* next;
};
struct TypeContext {
    TypeContext() = default;
    ~TypeContext();
    TypeContext(const TypeContext&) = delete;
    TypeContext& operator=(const TypeContext&) = delete;
    context_cell* top = nullptr;
    context_cell* free_cells = nullptr;
};

}  // namespace tarn
