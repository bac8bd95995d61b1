// Component instances turned into elaborated structure. add_components
// notes, for every instance of a region, the architecture it is bound to as
// pending; once that architecture is loaded, copy_local_insts elaborates the
// instances waiting for it by the elaboration level: at level 2 each becomes
// a block statement with its own copy of the entity and the architecture,
// at level 1 an instance of a sharable architecture becomes a statement
// naming the architecture, elaborated once, and at level 0 an instance
// becomes a block whose body keeps the instance.
#pragma once

namespace tarn {
struct decl_list;
struct decl_node;
struct stmt_record;
struct value_record;
}  // namespace tarn

namespace tarn::elab {

struct elab_unit;

// Block flags of the blocks made here.
constexpr unsigned block_for_instance = 0x1;
constexpr unsigned block_kept_instance = 0x2;
// A copy of an architecture for kept instances: accelerated when made,
// neither accelerated again nor flattened by the walker.
constexpr unsigned block_architecture_copy = 0x4;
constexpr unsigned block_level0 = 0x20;
// An entity or architecture whose region and statements were merged for
// sharing at level 1.
constexpr unsigned flag_merged = 0x10;

void add_components(decl_list* region, elab_unit* unit);
void bind_instances(decl_list* region, stmt_record* statements);
void bind_nested_instances(stmt_record* statements);
void copy_local_insts(decl_list* region, decl_node* architecture, stmt_record* statements);
// A generic whose actual (association `association`) is static becomes a
// constant of that value, so that everything depending on it folds; false
// when the actual is not static.
bool give_generic_value(decl_node* generic, decl_node* association);
// A generic left open becomes a constant of its default when that is static.
bool give_default_value(decl_node* generic);
// The value of an association's actual when it is static (its expression
// folded), else none.
value_record* static_actual_value(decl_node* association);

// The statements of a loaded unit's node.
stmt_record* statements_of(decl_node* node);
// The declarations a copy of an instance is made of: the architecture's, the
// entity's, then the entity's ports and generics, which a block keeps in
// its own lists; `own_count` receives the number before the interface.
decl_list* instance_region(decl_node* entity, decl_node* architecture, int* own_count);
// Cuts the interface cells off a copied instance region.
void keep_own_cells(decl_list* region, int count);
// A copy of the architecture's statements followed by the entity's.
stmt_record* copy_statements(decl_node* entity, decl_node* architecture);

}  // namespace tarn::elab
