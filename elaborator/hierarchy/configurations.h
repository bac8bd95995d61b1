// Configurations: a configured copy of the configured architecture whose
// component configurations replace or complete the architecture's own
// configuration specifications; nested configurations are elaborated the
// same way, and every instance of the copy takes the specification that
// now applies to it.
#pragma once

namespace tarn {
struct config_item;
struct decl_node;
struct item_cell;
}  // namespace tarn

namespace tarn::elab {

// The configured copy of a configuration declaration's architecture; none
// when the architecture cannot be found.
decl_node* make_extern_block_config(decl_node* configuration);
// The same for a block configuration (`name` the configuration's for
// messages, or the anonymous id).
decl_node* configure_architecture(int name, config_item* block);
// One positional association per declaration, whose actual is the
// declaration.
item_cell* make_assocs(item_cell* declarations);
// The same, each association naming its formal after the declaration.
item_cell* make_named_assocs(item_cell* declarations);

}  // namespace tarn::elab
