// Stand-ins; see stand_ins.h. Each comment names what replaces it.
#include "analyzer/stand_ins.h"

#include "analyzer/analyzer_context.h"
#include "analyzer/diagnostics.h"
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
    context_cell* context_top = nullptr;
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

// Replaced by the range and attribute queries (analyzer/range_queries*),
// which also put a new constant in the place of error_constant.
void init_assertion_defaults() {}

// Replaced by the library index (analyzer/library_index*).
void update_library_index(const std::string& index_name, const std::string& object_path,
                          decl_list* root) {}

// ---------------------------------------------------------------- type relations
// Replaced by the type relations (analyzer/type_relations*): the same rules
// without the reporting forms and the slice and attribute-name types.

namespace {

bool is_array_type(const decl_node* t) {
    return t && (t->kind == kind_constrained_array || t->kind == kind_unconstrained_array);
}

decl_node* base_of(decl_node* t) {
    while (t && t->kind == kind_subtype && t->as<subtype_payload>()->base)
        t = t->as<subtype_payload>()->base;
    return t;
}

bool is_error_type(const decl_node* t) { return t == error_nodes().error_type; }

bool access_match(decl_node* a, decl_node* b) {
    if (a->name == 330 || b->name == 330) return true;
    return is_compatible(a->as<access_type_payload>()->designated,
                         b->as<access_type_payload>()->designated);
}

bool shares_payload(const decl_node* a, const decl_node* b) {
    return a->kind != kind_universal_type && b->kind != kind_universal_type && a->payload &&
           a->payload == b->payload;
}

bool string_of_characters(decl_node* a, decl_node* b) {
    if (a->name != id_universal_string && a->name != id_string) return false;
    decl_node* e = is_array_type(b) ? element_base_type(b) : nullptr;
    return e && e->name == id_character;
}

decl_node* unconstrained_base(decl_node* t) {
    if (t && t->kind == kind_constrained_array && (t->flags & flag_0x100) &&
        t->as<array_type_payload>()->base_array)
        return t->as<array_type_payload>()->base_array;
    return t;
}

bool compatible(decl_node* a, decl_node* b) {
    a = unconstrained_base(base_of(a));
    b = unconstrained_base(base_of(b));
    if (a && b && a->name == id_anonymous && is_array_type(a) && is_array_type(b)) {
        a = element_base_type(a);
        b = element_base_type(b);
    }
    if (a && b && b->name == id_anonymous && is_array_type(a) && is_array_type(b)) {
        a = element_base_type(a);
        b = element_base_type(b);
    }
    a = base_of(a);
    b = base_of(b);
    if (!a || !b) return false;
    if (a->kind == kind_access_type && b->kind == kind_access_type) return access_match(a, b);
    return a->name == b->name || shares_payload(a, b) || is_error_type(a) || is_error_type(b) ||
           string_of_characters(a, b) || string_of_characters(b, a);
}

bool related(decl_node* a, decl_node* b) {
    a = base_of(a);
    b = base_of(b);
    if (!a || !b) return false;
    if (a->kind == kind_access_type && b->kind == kind_access_type) return access_match(a, b);
    decl_node* ea = element_base_type(a);
    decl_node* eb = element_base_type(b);
    if (is_array_type(a) == is_array_type(b) && ea && eb && (ea == eb || ea->name == eb->name))
        return true;
    const StandardCells& s = standard();
    if (shares_payload(a, b) || is_error_type(a) || is_error_type(b)) return true;
    if ((a->name == id_universal_integer || b->name == id_universal_integer) &&
        ea == s.universal_integer_type && eb == s.universal_integer_type)
        return true;
    if ((a->name == id_universal_real || b->name == id_universal_real) &&
        ea == s.universal_real_type && eb == s.universal_real_type)
        return true;
    return (a->name == id_universal_string && b->name == id_character) ||
           (b->name == id_universal_string && a->name == id_character);
}

bool is_unit_or_region(const decl_node* n) {
    switch (n ? n->kind : -1) {
        case kind_architecture: case kind_entity: case kind_configuration: case kind_block:
        case kind_package: case kind_loop: case kind_process: case kind_library:
            return true;
        default: return false;
    }
}

decl_list* region_of(decl_node* n) {
    if (n->kind == kind_configuration) return n->as<configuration_payload>()->region;
    return ident_scope(n);
}

}  // namespace

decl_node* element_base_type(decl_node* t) {
    t = base_of(t);
    while (is_array_type(t)) t = t->as<array_type_payload>()->element_type;
    return base_of(t);
}

bool is_compatible(decl_node* a, decl_node* b) {
    if (!a || !b) return false;
    if (is_error_type(a)) return true;
    return compatible(a, b);
}

bool is_related(decl_node* a, decl_node* b) {
    if (!a || !b) return false;
    if (is_error_type(a)) return true;
    return related(a, b);
}

bool type_accepts(decl_node* context, decl_node* type) {
    decl_node* e = element_base_type(context);
    if (is_compatible(e, type)) return true;
    if (!e || e->kind != kind_record_type) return false;
    for (const item_cell* c = e->as<record_type_payload>()->elements; c; c = c->next)
        if (type_accepts(ident_type(c->node), type)) return true;
    return false;
}

decl_node* ident_type(decl_node* n) {
    if (!n) return nullptr;
    decl_node* t = nullptr;
    switch (n->kind) {
        case kind_universal_type: case kind_enum_type: case kind_subtype:
        case kind_physical_type: case kind_record_type: case kind_access_type:
        case kind_file_type: case kind_constrained_array: case kind_incomplete_type:
        case kind_unconstrained_array:
            return n;
        case kind_enum_literal: case kind_constant: case kind_generic_constant:
            t = n->as<value_record>()->type;
            break;
        case kind_secondary_unit: case kind_primary_unit:
            t = n->as<unit_payload>()->unit_type;
            break;
        case kind_variable: case kind_allocated_object: case kind_record_element:
            t = n->as<object_payload>()->object_type;
            break;
        case kind_signal: t = n->as<signal_payload>()->signal_type; break;
        case kind_alias: t = n->as<alias_payload>()->alias_subtype; break;
        case kind_attribute: t = n->as<attribute_payload>()->attribute_type; break;
        case kind_file_object: t = n->as<file_object_payload>()->file_type; break;
        case kind_subprogram: t = n->as<subprogram_payload>()->result_type; break;
        case kind_association: {
            const association_payload* a = n->as<association_payload>();
            if (a->actual_kind == 2) t = a->actual_type;
            else if (a->actual_kind == 0) t = ident_type(a->actual_name);
            break;
        }
        case kind_call: t = ident_type(n->as<call_payload>()->subprogram); break;
        case kind_selected_name: t = ident_type(resolve_selected(n)); break;
        default: break;
    }
    return t ? t : error_nodes().error_type;
}

decl_node* resolve_selected(decl_node* n) {
    if (!n || n->kind != kind_selected_name) return n;
    const selected_name_payload* s = n->as<selected_name_payload>();
    decl_node* prefix = resolve_selected(s->prefix);
    if (is_unit_or_region(prefix)) return find_decl(region_of(prefix), s->suffix);
    return prefix;
}

decl_node* name_prefix(decl_node* n) {
    while (n && n->kind == kind_selected_name) n = n->as<selected_name_payload>()->prefix;
    return n;
}

void push_context_type(decl_node* type) {
    context_cell* cell = alloc_record<context_cell>();
    cell->type = type;
    cell->next = state().context_top;
    state().context_top = cell;
}

decl_node* pop_context_type() {
    context_cell* cell = state().context_top;
    if (!cell) return nullptr;
    state().context_top = cell->next;
    decl_node* type = cell->type;
    zfree(cell);
    return type;
}

const context_cell* context_types() { return state().context_top; }

// ---------------------------------------------------------------- signals read
// Replaced by the signals read by expressions and statements.
decl_node* name_object(decl_node* n) {
    while (n) {
        switch (n->kind) {
            case kind_selected_name: n = n->as<selected_name_payload>()->prefix; continue;
            case kind_indexed_name: n = n->as<indexed_name_payload>()->prefix; continue;
            case kind_slice_name: n = n->as<slice_name_payload>()->prefix; continue;
            case kind_attribute_name: n = n->as<attribute_name_payload>()->prefix; continue;
            default: return n;
        }
    }
    return nullptr;
}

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

// ---------------------------------------------------------------- names
// Replaced by the names (analyzer/names*): a simple name, or a unit selected
// from a library or another unit.

decl_node* name(const token_set* stop) {
    LocalSet local;
    set_assign(local, stop);
    set_add(local, tok_dot);
    StandInState& s = state();
    s.last_identifier = accept_identifier(local);
    decl_node* n = lookup_ident(s.last_identifier);
    if (expected_kind() == kind_entity && current_token().kind != tok_dot &&
        (!n || n->kind != kind_entity)) {
        if (decl_node* unit = find_work_unit(s.last_identifier)) n = unit;
    }
    while (current_token().kind == tok_dot) {
        expect(tok_dot, local);
        int suffix = accept_identifier(local);
        if (!n || !is_unit_or_region(n)) continue;
        s.last_identifier = suffix;
        decl_node* found = nullptr;
        if (n->kind == kind_library &&
            (n->name == id_work || n->name == id_std ||
             n->name == analyzer().settings.working_library_id)) {
            found = lookup_outermost(suffix);
            if (found == n) found = nullptr;
        }
        if (!found) found = find_decl(region_of(n), suffix);
        if (!found) {
            print_error(format_message("C0044 : Undefined suffix in selected name: %s",
                                       get_name(suffix)));
            found = error_nodes().error_interface;
        }
        n = found;
    }
    check_follow(stop);
    return n;
}

void report_undefined(const char* word) {
    const char* text = get_name(state().last_identifier);
    if (word)
        print_error(format_message("C0044 : %s is an undefined %s", text, word));
    else
        print_error(format_message("C0044 : %s is an undefined identifier", text));
}

// ---------------------------------------------------------------- interface lists
// Replaced by the interface lists (analyzer/interface_lists*): the list is
// skipped up to its closing parenthesis and declares nothing.
item_cell* interface_list(int default_kind, const token_set* stop) {
    int depth = 0;
    for (;;) {
        int kind = current_token().kind;
        if (kind == tok_eof || (depth == 0 && (kind == tok_rparen || set_member(stop, kind))))
            break;
        if (kind == tok_lparen) ++depth;
        if (kind == tok_rparen) --depth;
        next_token();
    }
    check_follow(stop);
    return nullptr;
}

// ---------------------------------------------------------------- declarations and statements
// Replaced by the declaration and statement rules of later work: one item
// or statement is skipped up to and including its semicolon.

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

void declarative_item(const token_set* stop) { skip_to_semicolon(); }
void concurrent_statement(const token_set* stop) { skip_to_semicolon(); }
bool process_statement(int label, const token_set* stop) {
    skip_to_semicolon();
    return true;
}
void concurrent_assertion(int label, const token_set* stop) { skip_to_semicolon(); }
void concurrent_procedure_call(int label, const token_set* stop) { skip_to_semicolon(); }
void procedure_call_rest(int name, const token_set* stop) { skip_to_semicolon(); }

// ---------------------------------------------------------------- static evaluation
// Replaced by the static evaluation and the type predicates: nothing counts
// as static yet.
value_record* static_value_of(expr_node* expr) { return nullptr; }
bool contains_unconstrained(decl_node* type) { return false; }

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
