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

}  // namespace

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

}  // namespace tarn
