// Association lists: the actual parameter parts of subprogram calls and the
// generic and port map aspects. Each element becomes an association node
// (kind 34) recording its actual and, for named association, its formal;
// the named associations of the parts of one formal are combined into one
// association of the whole formal.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;
struct item_cell;

// Actual kinds of association nodes.
enum actual_kind_value : int {
    actual_name = 0,
    actual_conversion = 1,  // only while the formal part is analyzed
    actual_expression = 2,
    actual_open = 3,
};

// Elements separated by ","; `formals` (or none) gives each positional
// element its formal's type. With `declare_undefined`, an actual that names
// no visible declaration declares a signal of that name.
item_cell* association_list(const token_set* stop, bool declare_undefined, item_cell* formals);
decl_node* association_element(const token_set* stop, decl_node* formal, bool declare_undefined);

// generic map ( association_list )
item_cell* generic_map_aspect(const token_set* stop, bool declare_undefined, item_cell* formals);
// port map ( association_list )
// `ports` (or none): the instantiated unit's ports, so that a part of a port
// is taken as the formal even where a declaration of its name is visible.
item_cell* port_map_aspect(const token_set* stop, bool declare_undefined,
                           item_cell* ports = nullptr);

}  // namespace tarn
