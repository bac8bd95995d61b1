// Stand-ins; see stand_ins.h. Each comment names what replaces it.
#include "analyzer/stand_ins.h"

#include "analyzer/analyzer_context.h"
#include "analyzer/diagnostics.h"
#include "analyzer/entity_architecture.h"
#include "analyzer/parser_primitives.h"
#include "analyzer/scopes.h"
#include "analyzer/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/names.h"
#include "core/standard.h"

namespace tarn {

// ---------------------------------------------------------------- declarations
// Replaced by the declaration rules of later work: one item is skipped up
// to and including its semicolon.

namespace {

void skip_to_semicolon() {
    for (;;) {
        int kind = current_token().kind;
        if (kind == tok_eof) return;
        next_token();
        if (kind == tok_semicolon) return;
    }
}

// Skips up to and including "end" `word` ";".
void skip_to_end_of(int word) {
    for (;;) {
        int kind = current_token().kind;
        if (kind == tok_eof) return;
        next_token();
        if (kind == kw_end && current_token().kind == word) {
            next_token();
            skip_to_semicolon();
            return;
        }
    }
}

}  // namespace

void declarative_item(const token_set* stop) { skip_to_semicolon(); }

// ---------------------------------------------------------------- blocks, generate statements, instances
// Replaced by the block, generate and instance rules (analyzer/blocks*):
// the statement is skipped; an instance clears the no-instance flag.
void block_statement(int label, const token_set* stop) { skip_to_end_of(kw_block); }
void generate_statement(int label, const token_set* stop) { skip_to_end_of(kw_generate); }
void component_instantiation_statement(int label, const token_set* stop) {
    design_units().no_instances = false;
    skip_to_semicolon();
}
void component_instance(int label, decl_node* component, const token_set* stop) {
    design_units().no_instances = false;
    skip_to_semicolon();
}

// ---------------------------------------------------------------- aggregates and choices
// Replaced by the aggregate and choice rules (analyzer/aggregates*): the
// choices and the aggregate are skipped and stand for nothing.
choice_record* choices(decl_node* selector_type, const token_set* stop) {
    int depth = 0;
    for (;;) {
        int kind = current_token().kind;
        if (kind == tok_eof) break;
        if (depth == 0 && (kind == tok_arrow || kind == tok_comma || kind == tok_semicolon)) break;
        if (kind == tok_lparen) ++depth;
        if (kind == tok_rparen && --depth < 0) break;
        next_token();
    }
    return nullptr;
}

decl_node* aggregate_target(const token_set* stop) {
    int depth = 0;
    do {
        int kind = current_token().kind;
        if (kind == tok_eof) break;
        if (kind == tok_lparen) ++depth;
        if (kind == tok_rparen) --depth;
        next_token();
    } while (depth > 0);
    return error_nodes().error_signal;
}

// ---------------------------------------------------------------- aggregates
// Replaced by the aggregate and choice syntax (analyzer/aggregates*): the
// aggregate is skipped up to its closing parenthesis and stands for an
// aggregate of error_type without elements.

namespace {

decl_node* skipped_aggregate() {
    for (int depth = 0;;) {
        int kind = current_token().kind;
        if (kind == tok_eof) break;
        if (kind == tok_lparen) ++depth;
        if (kind == tok_rparen && depth-- == 0) {
            next_token();
            break;
        }
        next_token();
    }
    decl_node* aggregate = new_anon_node(kind_aggregate);
    aggregate->as<aggregate_payload>()->type = error_nodes().error_type;
    return aggregate;
}

}  // namespace

decl_node* aggregate(const token_set* stop) { return skipped_aggregate(); }

decl_node* aggregate_after_first(expr_node* first, decl_node* first_type, const token_set* stop) {
    return skipped_aggregate();
}

// ---------------------------------------------------------------- names
// Replaced by the static name checks (analyzer/call_name_checks*): no check.
decl_node* check_name(decl_node* name) { return name; }


// ---------------------------------------------------------------- static evaluation
// Replaced by the static evaluation: nothing counts as static yet.
value_record* static_value_of(expr_node* expr) { return nullptr; }

// ---------------------------------------------------------------- attributes
// Replaced by the attribute checks (analyzer/call_name_checks*): no check.
decl_node* check_attribute(decl_node* name, decl_node* parameter_type) { return name; }

// Replaced by the attribute result types (analyzer/constant_aggregates*):
// the declared type of the attribute.
decl_node* attrib_type(decl_node* name) {
    decl_node* attribute = name->as<attribute_name_payload>()->attribute;
    if (!attribute || attribute->kind != kind_attribute) return nullptr;
    return attribute->as<attribute_payload>()->attribute_type;
}

// ---------------------------------------------------------------- component binding
// Replaced by the component binding (analyzer/binding*): every instance is
// bound.
bool bind_components(decl_node* architecture) { return true; }

// ---------------------------------------------------------------- configurations
// Replaced by the configuration rule: the unit is skipped up to the
// semicolon after its first `end`.

namespace {

void skip_unit() {
    while (current_token().kind != kw_end && current_token().kind != tok_eof) next_token();
    skip_to_semicolon();
}

}  // namespace

void configuration_declaration(const token_set* stop) { skip_unit(); }

}  // namespace tarn
