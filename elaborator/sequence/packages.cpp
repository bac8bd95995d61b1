/*
 * Binds the packages named in context clauses and merges their declarations into the global
 * region. use_packages and bind_package call each other, so a package's own context clauses are
 * followed before it is recorded. Types and the like move into the region at once, while objects
 * wait in a list of records in the shared state. order_packages must run once after all binding:
 * it sorts those records by use and appends the objects.
 */
#include "elaborator/sequence/packages.h"

#include <unordered_map>

#include "core/memory.h"
#include "core/name_table.h"
#include "elaborator/elab_context.h"
#include "elaborator/loading/units.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/sequence/elaborate.h"
#include "elaborator/walker/node_marks.h"

namespace tarn::elab {

namespace {

// The two packages excluded by name are never bound, recorded or ordered here.
bool is_library_package(const decl_node* node) {
    return node && node->kind == kind_package && node->name != id_standard &&
           node->name != id_textio;
}

// Types, literals, attributes and subprograms without a body.
bool moves_at_once(const decl_node* node) {
    if (is_type_kind(node->kind)) return true;
    switch (node->kind) {
    case kind_enum_literal:
    case kind_attribute:
    case kind_attribute_name: return true;
    case kind_subprogram: return node->flags & flag_foreign;
    default: return false;
    }
}

bool is_object(const decl_node* node) {
    return node->kind == kind_variable || node->kind == kind_constant ||
           node->kind == kind_signal || node->kind == kind_file_object;
}

// Needs the root unit that start_units makes before any package is bound.
decl_list* global_region() { return elab().state.root->node->as<entity_payload>()->region; }

void record_package(decl_node* package) {
    auto* record = static_cast<used_package*>(zalloc(sizeof(used_package)));
    record->package = package;
    for (decl_cell* c = package->as<package_payload>()->region
                            ? package->as<package_payload>()->region->first
                            : nullptr;
         c; c = c->next) {
        if (!c->node || !is_object(c->node)) continue;
        // Each object gets a new cell, because its cell in the package region is already linked
        // into that list.
        auto* cell = alloc_record<decl_cell>();
        cell->node = c->node;
        cell->next = record->objects;
        record->objects = cell;
    }
    ElabState& s = elab().state;
    // Records go in at the head. A package used by this one is normally recorded earlier, during
    // bind_package, and so already stands behind it.
    record->next = s.packages;
    if (s.packages) s.packages->previous = record;
    s.packages = record;
}

void unlink(used_package* r) {
    ElabState& s = elab().state;
    if (r->previous)
        r->previous->next = r->next;
    else
        s.packages = r->next;
    if (r->next) r->next->previous = r->previous;
    r->previous = r->next = nullptr;
}

void insert_after(used_package* at, used_package* r) {
    r->previous = at;
    r->next = at->next;
    if (at->next) at->next->previous = r;
    at->next = r;
}

}  // namespace

// A package without a unit becomes a pending entry to be bound after its file is loaded. One in
// state 0 is bound now, and one in another state is left as it is.
void use_packages(use_item* context) {
    for (use_item* cell = context; cell; cell = cell->next) {
        decl_node* node = cell->package;
        if (!is_library_package(node)) continue;
        note_unit_time(node->origin);
        elab_unit* unit = find_unit(kind_package, node->name, node->origin);
        if (!unit) {
            add_pending(node);
        } else if (unit->state == 0) {
            // Set before the call, as the context clauses of this package may lead back to it.
            unit->state = 1;
            unit->flags |= unit_reached;
            bind_package(unit->node);
            cell->package = unit->node;
        }
    }
}

void bind_package(decl_node* package) {
    auto* p = package->as<package_payload>();
    scan_pass1(p->region, nullptr);
    use_packages(p->uses);
    decl_list* global = global_region();
    for (decl_cell* c = p->region ? p->region->first : nullptr; c; c = c->next)
        if (c->node && moves_at_once(c->node)) add_decl(global, c->node);
    record_package(package);
}

// Moves a used package behind its user until a sweep changes nothing. With the list P, Q where Q
// uses P, sweep 1 reaches Q, finds P marked 1 and moves it behind Q. Sweep 2 moves nothing and
// ends the loop with Q, P.
void order_packages() {
    ElabState& s = elab().state;
    std::unordered_map<decl_node*, used_package*> record_of;
    int count = 0;
    for (used_package* r = s.packages; r; r = r->next) {
        r->order = 0;
        record_of[r->package] = r;
        ++count;
    }
    // Context clauses name the nodes read with each package's own file.
    for (used_package* r = s.packages; r; r = r->next)
        for (use_item* u = r->package->as<package_payload>()->uses; u; u = u->next)
            if (is_library_package(u->package) && !record_of.count(u->package))
                if (elab_unit* unit = find_unit(kind_package, u->package->name, u->package->origin))
                    u->package = unit->node;
    // Sweeps until every package stands before the packages it uses.
    bool moved = true;
    // The sweeps are also bounded by number: for three packages the limit is 10.
    for (int n = 1; moved && n <= count * count + 1; ++n) {
        moved = false;
        for (used_package* r = s.packages; r; r = r->next) {
            r->order = n;
            for (use_item* u = r->package->as<package_payload>()->uses; u; u = u->next) {
                auto it =
                    is_library_package(u->package) ? record_of.find(u->package) : record_of.end();
                // An order equal to n means that the used package was already passed in this
                // sweep, so it stands before r and has to move.
                if (it == record_of.end() || it->second == r || it->second->order != n) continue;
                used_package* used = it->second;
                unlink(used);
                insert_after(r, used);
                // Takes the mark back, since the moved record now lies ahead and will be visited
                // again in this sweep.
                used->order = n - 1;
                moved = true;
            }
        }
    }
    decl_list* global = global_region();
    for (used_package* r = s.packages; r; r = r->next) {
        decl_list objects{0, r->objects};
        append_decls(global, &objects);
        // The appended cells now belong to the global region.
        r->objects = nullptr;
    }
}

}  // namespace tarn::elab
