// The packages named by reached context clauses: bound once when their
// object file is loaded, their types, literals, attributes and body-less
// subprograms moved into the global region at once, and their objects
// appended at the end in dependency order.
#pragma once

namespace tarn {
struct decl_node;
struct use_item;
}  // namespace tarn

namespace tarn::elab {

void use_packages(use_item* context);
void bind_package(decl_node* package);
// Orders the bound packages and appends their objects to the global region.
void order_packages();

}  // namespace tarn::elab
