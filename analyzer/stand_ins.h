// Stand-ins for operations whose real versions come with later work. Each
// does the least that keeps tarnc right for design files of entities and
// architectures without declarations or statements; delete each one when
// its real version lands (and move its declaration to the real header).
#pragma once

#include <string>

#include "analyzer/aggregate_syntax.h"
#include "analyzer/call_name_checks.h"
#include "analyzer/constant_aggregates.h"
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

// ------------------------------------------------ static evaluation
// The static value of an expression, or none when it is not static.
value_record* static_value_of(expr_node* expr);

}  // namespace tarn
