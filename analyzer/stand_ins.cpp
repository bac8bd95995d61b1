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

// ---------------------------------------------------------------- static evaluation
// Replaced by the static evaluation: nothing counts as static yet.
value_record* static_value_of(expr_node* expr) { return nullptr; }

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
