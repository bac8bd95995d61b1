/*
 * Keeps the nested declaration regions as linked stacks of frames, each frame pairing a
 * declaration list with the node that owns it. Declaring puts a node into the top frame's list,
 * and general lookups walk three stacks in a fixed order through one cursor held in the shared
 * ElabScopes. init_scopes has to run first, because it makes the root frame and the placeholder
 * nodes that later code uses after a failed lookup. Errors and warnings found on the way are
 * counted in the shared diagnostics and printed to stdout.
 */
#include "elaborator/names/scopes.h"

#include <cstdio>
#include <string>

#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "elaborator/elab_context.h"

namespace tarn::elab {

namespace {

ElabScopes& scopes() { return elab().scopes; }

decl_node* declare_placeholder(int kind) {
    decl_node* node = declare_new(id_anonymous, kind);
    return node;
}

// ------------------------------------------------ visible-declaration iterator
void start_iteration() {
    // The cursor (stack, frame, cell) is part of the shared state, so one search can be under way
    // at a time. A lookup started inside another's accept test would reset the outer one.
    ElabScopes& s = scopes();
    s.stack = 0;
    s.frame = s.top;
    s.cell = s.frame && s.frame->list ? s.frame->list->first : nullptr;
}

// The stack number is also the search order: open regions hide what use_top offers, and that hides
// third_top.
scope_frame* stack_top(int stack) {
    ElabScopes& s = scopes();
    return stack == 0 ? s.top : stack == 1 ? s.use_top : s.third_top;
}

// The next visible node named `name`, or none when every stack is done.
decl_node* next_visible(int name) {
    ElabScopes& s = scopes();
    while (s.stack < 3) {
        while (s.frame) {
            while (s.cell) {
                decl_node* node = s.cell->node;
                // The cursor moves on before the test, so after a rejected hit the next call
                // resumes behind it instead of returning the same node again.
                s.cell = s.cell->next;
                if (node && node->name == name) return node;
            }
            s.frame = s.frame->next;
            // A frame without a list gives no cell, and the loop passes straight to the next
            // frame.
            s.cell = s.frame && s.frame->list ? s.frame->list->first : nullptr;
        }
        // Once the count reaches 3 it stays there, so further calls keep returning none until
        // start_iteration.
        if (++s.stack < 3) {
            s.frame = stack_top(s.stack);
            s.cell = s.frame && s.frame->list ? s.frame->list->first : nullptr;
        }
    }
    return nullptr;
}

// Restarts at the innermost frame and returns the first node that accept takes. A rejected node
// does not hide a later one of the same name.
template <class Accept>
decl_node* first_visible(int name, Accept accept) {
    start_iteration();
    for (decl_node* node = next_visible(name); node; node = next_visible(name))
        if (accept(node)) return node;
    return nullptr;
}

void print_line(const char* severity, std::string_view message) {
    const std::string& context = elab().diagnostics.context_text;
    std::string line;
    if (!context.empty()) line.append(context).append(" : ");
    line.append(severity).append(" ").append(message).append(".\n");
    // Written by length rather than as a format, so a percent sign in a message is printed as it
    // stands.
    std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

void init_scopes() {
    ElabContext& e = elab();
    e.diagnostics.context_text.clear();
    e.scopes = ElabScopes{};
    // The placeholders below go through add_to_scope, which is fatal without a top frame, so the
    // root frame comes first.
    push_scope(new_decl_list(), nullptr);
    PlaceholderNodes& p = e.scopes.placeholders;
    // One list serves as the region of four placeholders, so ident_scope finds a list for them. A
    // declaration added through one of them shows in the others too.
    decl_list* shared = new_decl_list();
    // Made before the others because error_object and attribute take it as their type.
    p.error_type = declare_placeholder(kind_universal_type);
    p.subprogram = declare_placeholder(kind_subprogram);
    p.subprogram->as<subprogram_payload>()->region = shared;
    p.component = declare_placeholder(kind_component);
    p.component->as<component_payload>()->component_scope = shared;
    p.signal = declare_placeholder(kind_signal);
    p.error_object = declare_placeholder(kind_variable);
    p.error_object->as<object_payload>()->object_type = p.error_type;
    p.entity = declare_placeholder(kind_entity);
    p.entity->as<entity_payload>()->region = shared;
    p.package = declare_placeholder(kind_package);
    p.package->as<package_payload>()->region = shared;
    p.unit = declare_placeholder(kind_secondary_unit);
    p.attribute = declare_placeholder(kind_attribute);
    p.attribute->as<attribute_payload>()->attribute_type = p.error_type;
}

// The list may be null; add_to_scope then makes one at the first declaration.
void push_scope(decl_list* list, decl_node* owner) {
    auto* frame = static_cast<scope_frame*>(zalloc(sizeof(scope_frame)));
    frame->list = list;
    frame->owner = owner;
    frame->next = scopes().top;
    scopes().top = frame;
}

// Unlinks the frame but frees neither it nor its list, which a node's payload may still hold as
// its region.
void pop_scope() {
    ElabScopes& s = scopes();
    if (!s.top) fatal("C0034 : Internal error: pop_scope");
    s.top = s.top->next;
}

void merge_scope() {
    ElabScopes& s = scopes();
    if (!s.top || !s.top->next) fatal("C0034 : Internal error: merge_scope");
    // The inner list has to be taken before the pop. Its cells go behind the outer ones: outer c,
    // b and inner a become c, b, a, so find_decl prefers the outer declaration of a shared name.
    decl_list* inner = s.top->list;
    pop_scope();
    if (!s.top->list) s.top->list = new_decl_list();
    if (inner) append_decls(s.top->list, inner);
}

decl_list* ident_scope(decl_node* node) {
    if (!node) return nullptr;
    // Tested before the kind, so a node without a payload gives none even where its kind would be
    // fatal.
    if (!node->payload) return nullptr;
    switch (node->kind) {
    case kind_component: return node->as<component_payload>()->component_scope;
    case kind_entity: return node->as<entity_payload>()->region;
    case kind_generate: return node->as<generate_payload>()->region;
    case kind_loop: return node->as<loop_payload>()->region;
    case kind_package: return node->as<package_payload>()->region;
    case kind_process: return node->as<process_payload>()->region;
    case kind_library: return node->as<region_payload>()->region;
    case kind_subprogram: return node->as<subprogram_payload>()->region;
    case kind_architecture: return node->as<architecture_payload>()->region;
    case kind_block: return node->as<block_payload>()->region;
    default: fatal("C0034 : Internal error: ident_scope");
    }
}

// Searches the open regions and then use_top; third_top is left out.
decl_list* scope_of(decl_node* owner) {
    for (int stack : {0, 1})
        for (scope_frame* f = stack_top(stack); f; f = f->next)
            if (f->owner == owner) return f->list;
    return nullptr;
}

decl_list* root_list() {
    scope_frame* f = scopes().top;
    while (f && f->next) f = f->next;
    return f ? f->list : nullptr;
}

decl_list* new_decl_list() { return alloc_record<decl_list>(); }

// Adding at the front makes a search find the newest declaration first. Duplicates are not checked
// here; declare does that.
void add_decl(decl_list* list, decl_node* node) {
    auto* cell = alloc_record<decl_cell>();
    cell->node = node;
    cell->next = list->first;
    list->first = cell;
}

void add_to_scope(decl_node* node) {
    scope_frame* top = scopes().top;
    if (!top) fatal("C0034 : Internal error: add_to_scope");
    // The new list is known to the frame alone: whoever pushed the frame with a null list has to
    // fetch it from there.
    if (!top->list) top->list = new_decl_list();
    add_decl(top->list, node);
}

// The cells are linked, not copied, so b still heads its own cells inside a. The two lists must
// not share cells beforehand, or the chain would close into a ring.
decl_list* append_decls(decl_list* a, decl_list* b) {
    decl_cell** tail = &a->first;
    while (*tail) tail = &(*tail)->next;
    *tail = b ? b->first : nullptr;
    return a;
}

decl_node* find_decl(decl_list* list, int name) {
    for (decl_cell* c = list ? list->first : nullptr; c; c = c->next)
        if (c->node && c->node->name == name) return c->node;
    return nullptr;
}

// The duplicate test covers the innermost list alone, so a name may hide one from an outer region.
// On a duplicate the existing node comes back, and its kind may differ from the one asked for.
decl_node* declare(int name, int kind) {
    scope_frame* top = scopes().top;
    if (name != id_anonymous && top) {
        if (decl_node* old = find_decl(top->list, name)) {
            // A physical unit meeting an older declaration of another kind gets that node back
            // without an error; the same unit kind twice is reported.
            bool unit_kind = kind == kind_secondary_unit || kind == kind_primary_unit;
            if (!unit_kind || old->kind == kind) print_error("Error duplicate definition.");
            return old;
        }
    }
    return declare_new(name, kind);
}

// Declares without a duplicate test. The kind is set before alloc_payload, which is given nothing
// but the node to go by.
decl_node* declare_new(int name, int kind) {
    decl_node* node = new_node();
    node->name = name;
    node->kind = kind;
    alloc_payload(node);
    add_to_scope(node);
    return node;
}

decl_node* lookup_ident(int name) {
    return first_visible(name, [](decl_node*) { return true; });
}

decl_node* lookup_ident_kind(int name, int kind) {
    return first_visible(name, [kind](decl_node* n) { return n->kind == kind; });
}

// Overloads share a name, so the profile number picks the one meant.
decl_node* lookup_subprogram(int name, int profile) {
    return first_visible(name, [profile](decl_node* n) {
        return n->kind == kind_subprogram && n->payload &&
               n->as<subprogram_payload>()->profile == profile;
    });
}

decl_node* lookup_defined(int name) {
    if (decl_node* node = lookup_ident(name)) return node;
    // The placeholder enters the innermost region under the missing name, so later uses found
    // through that region do not report it again.
    decl_node* placeholder = declare(name, kind_unresolved);
    print_error(std::string(get_name(name)) + " is an undefined identifier");
    return placeholder;
}

// Works from the left: for a.b.c it resolves a.b to a node, finds the frame that node owns, and
// looks up c there. A prefix that owns no open frame is returned itself, while a missing suffix in
// a found frame gives none.
decl_node* resolve_selected(decl_node* node) {
    if (!node || node->kind != kind_selected_name) return node;
    auto* p = node->as<selected_name_payload>();
    decl_node* prefix = resolve_selected(p->prefix);
    for (int stack : {0, 1})
        for (scope_frame* f = stack_top(stack); f; f = f->next)
            if (f->owner == prefix) return find_decl(f->list, p->suffix);
    return prefix;
}

decl_node* find_architecture(int entity, int architecture) {
    if (architecture != -1) {
        return first_visible(architecture, [entity](decl_node* n) {
            if (n->kind != kind_architecture || !n->payload) return false;
            decl_node* e = n->as<architecture_payload>()->entity;
            return e && e->name == entity;
        });
    }
    // An entity that is found settles the result, even when it has no architecture yet; a
    // configuration is tried when no such entity is visible.
    if (decl_node* e = lookup_ident_kind(entity, kind_entity))
        return e->payload ? e->as<entity_payload>()->last_architecture : nullptr;
    return lookup_ident_kind(entity, kind_configuration);
}

// Visits each open frame instead of stopping at the first match, because conflicting
// specifications may lie in different regions. Conflicts are reported, but a result is still
// chosen: named before all, all before others.
decl_node* find_config_spec(int label, int component) {
    decl_node* named = nullptr;
    decl_node* all = nullptr;
    decl_node* others = nullptr;
    bool named_seen = false;
    for (scope_frame* f = scopes().top; f; f = f->next) {
        for (decl_cell* c = f->list ? f->list->first : nullptr; c; c = c->next) {
            decl_node* n = c->node;
            if (!n || n->name != id_anonymous || n->kind != kind_config_spec || !n->payload)
                continue;
            auto* p = n->as<config_spec_payload>();
            if (!p->component || p->component->name != component) continue;
            if (!p->binding || !p->binding->entity) continue;
            // The low two flag bits give the form: 0 and 3 carry a label list, 1 is others, 2 is
            // all. Form 3 can match a label but does not count as named in the C0042 test.
            int form = static_cast<int>(n->flags & 3);
            if (form == 0 || form == 3) {
                if (form == 0) named_seen = true;
                for (label_cell* l = p->instances; l; l = l->next)
                    if (l->name == label) named = n;
            } else if (form == 1) {
                if (others)
                    print_error("C0040 : Multiple occurrences of an others specification");
                else
                    others = n;
            } else {
                if (all)
                    print_error("C0041 : Multiple occurrences of an all specification");
                else
                    all = n;
            }
        }
    }
    // named_seen is set by a named specification for this component even if it does not list this
    // label.
    if (named_seen && all)
        print_error("C0042 : Named and all specifications can not be used together");
    if (all && others)
        print_error("C0043 : Others and all specifications can not be used together");
    return named ? named : all ? all : others;
}

void print_error(std::string_view message) {
    ++elab().diagnostics.error_count;
    print_line("Error", message);
}

void print_warning(std::string_view message) {
    ElabDiagnostics& d = elab().diagnostics;
    // With warnings off, a warning is neither counted nor printed; errors have no such switch.
    if (!d.warnings) return;
    ++d.warning_count;
    print_line("Warning", message);
}

}  // namespace tarn::elab
