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

// ------------------------------------------------ declarations
// Subprograms, aliases, attributes and the other items without their rule.
void declarative_item(const token_set* stop);

// ------------------------------------------------ blocks, generate statements, instances
void block_statement(int label, const token_set* stop);
void generate_statement(int label, const token_set* stop);
void component_instantiation_statement(int label, const token_set* stop);
// An instance of `component` named by `label` (126 for none), at the
// token after the component's name.
void component_instance(int label, decl_node* component, const token_set* stop);

// ------------------------------------------------ static evaluation
// The static value of an expression, or none when it is not static.
value_record* static_value_of(expr_node* expr);

// ------------------------------------------------ component binding
// Binds the component instances of an architecture; false when one stays
// unbound.
bool bind_components(decl_node* architecture);

// ------------------------------------------------ configurations
void configuration_declaration(const token_set* stop);

}  // namespace tarn
