// Stand-ins for operations whose real versions come with later work. Each
// does the least that keeps tarnc right for design files of entities and
// architectures without declarations or statements; delete each one when
// its real version lands (and move its declaration to the real header).
#pragma once

#include <string>

#include "analyzer/libraries.h"
#include "analyzer/library_index.h"
#include "analyzer/names.h"
#include "analyzer/packages.h"
#include "analyzer/visibility.h"
#include "core/signals_read.h"
#include "core/token_set.h"

namespace tarn {

struct decl_list;
struct decl_node;
struct expr_node;
struct item_cell;
struct use_item;
struct value_record;

// ------------------------------------------------ names
// name and report_undefined: analyzer/names.h.
// The static name checks: the name, or what replaces it.
decl_node* check_name(decl_node* name);

// ------------------------------------------------ aggregates and choices
struct choice_record;
// choice { | choice } of a case alternative or selected waveform.
choice_record* choices(decl_node* selector_type, const token_set* stop);
// "(" already consumed: an aggregate at `others` or a named association.
decl_node* aggregate(const token_set* stop);
// The rest of an aggregate whose first expression is parsed.
decl_node* aggregate_after_first(expr_node* first, decl_node* first_type, const token_set* stop);
// An aggregate used as an assignment target, at its "(".
decl_node* aggregate_target(const token_set* stop);

// ------------------------------------------------ static evaluation
// The static value of an expression, or none when it is not static.
value_record* static_value_of(expr_node* expr);

// ------------------------------------------------ attributes
// The checks of a predefined attribute name; the node, or what replaces it.
decl_node* check_attribute(decl_node* name, decl_node* parameter_type);
// The result type of an attribute name.
decl_node* attrib_type(decl_node* name);

}  // namespace tarn
