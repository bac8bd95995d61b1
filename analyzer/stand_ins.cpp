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

namespace {

// State of the stand-ins, kept per analyzer context.
struct StandInState {
    const AnalyzerContext* owner = nullptr;
    library_entry* visible = nullptr;
    library_entry* opened = nullptr;
    use_item* global_uses = nullptr;
    int last_identifier = -1;
};

StandInState& state() {
    static StandInState s;
    const AnalyzerContext* current = &analyzer();
    if (s.owner != current) s = StandInState{current};
    return s;
}

}  // namespace


// Replaced by the library index (analyzer/library_index*).
void update_library_index(const std::string& index_name, const std::string& object_path,
                          decl_list* root) {}

// ---------------------------------------------------------------- design libraries
// Replaced by the design libraries and use clauses (analyzer/libraries*):
// `work` and the working library are empty libraries, any other library is
// missing; use clauses are parsed but make nothing visible.

library_entry* get_libraries() { return state().visible; }

void empty_visible_libraries() { state().visible = nullptr; }

void append_library(library_entry* list) {
    library_entry** tail = &state().visible;
    for (; *tail; tail = &(*tail)->next)
        if (*tail == list) return;      // already linked in
    *tail = list;
}

library_entry* open_library(int name) {
    StandInState& s = state();
    for (library_entry* e = s.visible; e; e = e->next)
        if (e->name == name) return e;
    library_entry* run_wide = nullptr;
    for (library_entry* e = s.opened; e; e = e->next)
        if (e->name == name) run_wide = e;
    if (!run_wide && name != id_work && name != analyzer().settings.working_library_id)
        fatal(format_message("C0142 : Library file %s could not be opened", get_name(name)));
    library_entry* entry = alloc_record<library_entry>();
    entry->name = name;
    entry->units = run_wide ? run_wide->units : new_decl_list();
    entry->next = s.visible;
    s.visible = entry;
    decl_node* library = declare_new(name, kind_library);
    library->as<region_payload>()->region = entry->units;
    if (!run_wide) {
        library_entry* copy = alloc_record<library_entry>();
        *copy = *entry;
        copy->next = s.opened;
        s.opened = copy;
    }
    return entry;
}

void apply_use_clauses(use_item* uses) {
    for (use_item* u = uses; u; u = u->next) push_use_scope(u->region, u->owner);
}

decl_node* find_work_unit(int unit) { return nullptr; }

use_item*& global_use_list() { return state().global_uses; }

use_item* use_clause(const token_set* stop) {
    LocalSet names;
    set_assign(names, stop);
    set_add(names, tok_semicolon);
    expect(kw_use, names);
    for (;;) {
        LocalSet suffixes;
        set_assign(suffixes, names);
        set_add(suffixes, tok_dot);
        set_add(suffixes, tok_comma);
        accept_identifier(suffixes);
        while (current_token().kind == tok_dot) {
            expect(tok_dot, suffixes);
            int kind = current_token().kind;
            if (kind == kw_all || kind == tok_string || kind == tok_char)
                next_token();
            else
                accept_identifier(suffixes);
        }
        if (current_token().kind != tok_comma) break;
        expect(tok_comma, suffixes);
    }
    expect(tok_semicolon, stop);
    check_follow(stop);
    return nullptr;
}

void add_use_clause(const token_set* stop) { use_clause(stop); }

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

// Replaced by the signature rule (analyzer/packages*): the type marks are
// skipped up to "]" and the signature is empty.
signature_record parse_signature(const token_set* stop) {
    while (current_token().kind != tok_rbracket && current_token().kind != tok_eof) next_token();
    if (current_token().kind == tok_rbracket) next_token();
    return {};
}

// Replaced by the design libraries (analyzer/libraries*): units are not
// loaded on demand and package uses are not recorded.
void add_unit_use(decl_node* package) {}
void load_unit(decl_node* library, int unit) {}
void load_library(decl_node* library) {}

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

// ---------------------------------------------------------------- packages
// Replaced by the packages (analyzer/packages*): no package is analyzed.
bool in_package_switch() { return false; }

// ---------------------------------------------------------------- component binding
// Replaced by the component binding (analyzer/binding*): every instance is
// bound.
bool bind_components(decl_node* architecture) { return true; }

// ---------------------------------------------------------------- configurations and packages
// Replaced by the configuration and package rules: the unit is skipped up
// to the semicolon after its first `end`.

namespace {

void skip_unit() {
    while (current_token().kind != kw_end && current_token().kind != tok_eof) next_token();
    skip_to_semicolon();
}

}  // namespace

void configuration_declaration(const token_set* stop) { skip_unit(); }
void package_declaration(use_item* uses, const token_set* stop) { skip_unit(); }
void package_body(use_item* uses, const token_set* stop) { skip_unit(); }

}  // namespace tarn
