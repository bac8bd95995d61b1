/*
 * Elaborates one top design. The top object file is read, its architecture and entity are found,
 * the entity's generics become constants, and pass 1 runs over both units. Entries on the pending
 * list are then worked off one origin at a time, with another object file loaded for each new
 * origin, and once the list is empty the packages are ordered and unreached design units cut out.
 * Pass 4, pass 2 and the option passes follow. The steps share the unit list, the pending list,
 * the scope stack and the body lists through elab(), so they depend on the order that elaborate()
 * gives them.
 */
#include "elaborator/sequence/elaborate.h"

#include <cstdio>

#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/object_file.h"
#include "elaborator/annotation/sdf_annotation.h"
#include "elaborator/elab_context.h"
#include "elaborator/hierarchy/configurations.h"
#include "elaborator/hierarchy/instances.h"
#include "elaborator/lifting/lifting.h"
#include "elaborator/loading/units.h"
#include "elaborator/names/scopes.h"
#include "elaborator/outlining/outlining.h"
#include "elaborator/sequence/packages.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

ElabState& state() { return elab().state; }

// A node that is missing, has no payload or is of another kind gives null. Callers hand the result
// straight on, so scan_region and push_scope receive that null.
decl_list* region_of(decl_node* node) {
    if (!node || !node->payload) return nullptr;
    switch (node->kind) {
    case kind_entity: return node->as<entity_payload>()->region;
    case kind_architecture: return node->as<architecture_payload>()->region;
    case kind_subprogram: return node->as<subprogram_payload>()->region;
    case kind_package: return node->as<package_payload>()->region;
    default: return nullptr;
    }
}

// Steps 1 and 2: the index, the root unit, the body lists.
void start_units() {
    clear_unit_index();
    std::printf("Design elaboration:\n");
    // The root is an anonymous entity whose region serves as the global region: packages.cpp
    // reaches it through state.root and moves package declarations into it.
    decl_node* root = new_anon_node(kind_entity);
    root->as<entity_payload>()->region = new_decl_list();
    elab_unit* unit = new_code_unit(root, nullptr);
    // Without this flag drop_unreached_units would cut the root out, because its kind is an
    // entity.
    unit->flags = unit_reached;
    ElabUnits& u = elab().units;
    // The list starts with the root alone, so first and cursor agree. Later the cursor stands on
    // the last unit, which is also how drop_unreached_units leaves it.
    u.first = unit;
    u.cursor = unit;
    ElabState& s = state();
    s.root = unit;
    s.bodies_a.clear();
    s.bodies_b.clear();
}

// Step 4: the top object file, opened and checked by the command line.
decl_list* load_top_file() {
    ElabContext& e = elab();
    std::int32_t origin = lookup_name(e.driver.object_name);
    e.core.current_origin = origin;
    e.units.current_file = e.driver.object_name;
    file_time(e.driver.object_name);
    std::printf("loading %s\n", e.driver.object_name.c_str());
    std::fflush(stdout);
    // Origin 0 stands for the top file. It is set again before the read; load_entity_file takes 0
    // as already loaded, and load_pending answers it with the top declarations.
    e.core.current_origin = 0;
    // The stream is taken out of the driver before it is read, so the driver keeps no pointer to
    // it afterwards.
    std::FILE* file = e.driver.object;
    e.driver.object = nullptr;
    return read_object_file(file, e.driver.source_path);
}

// Step 6: the entity of an architecture analysed into another file.
bool load_entity_file(decl_node* architecture, int entity_name) {
    ElabContext& e = elab();
    auto* a = architecture->as<architecture_payload>();
    std::int32_t origin = a->entity ? a->entity->origin : 0;
    // Nothing to load: the entity came with the top file, or the architecture has no entity node.
    // The second case also returns true, and elaborate() catches it by testing the entity
    // afterwards.
    if (origin == 0) return true;
    std::string name = get_name(origin);
    // Only the local copy gets the extension. The messages and current_file use the bare name from
    // the name table.
    add_extension(name, "an");
    std::string source_path;
    std::FILE* file = open_input_object(name, source_path);
    if (!file) {
        std::printf("Error C0142 : Can not open file %s.\n", get_name(origin));
        return false;
    }
    // The architecture's file refers to the entity's file.
    note_unit_time(origin);
    // Unlike in load_top_file, the origin stays set during the read, as these declarations belong
    // to another file than the top one.
    e.core.current_origin = origin;
    e.units.current_file = get_name(origin);
    file_time(name);
    check_time(origin);
    std::printf("loading %s\n", get_name(origin));
    std::fflush(stdout);
    decl_list* declarations = read_object_file(file, source_path);
    // The scope is open just for this lookup. If the name is not found, the architecture keeps its
    // old entity node, and elaborate() rejects it when it has no payload.
    push_scope(declarations, nullptr);
    if (decl_node* entity = lookup_ident_kind(entity_name, kind_entity)) a->entity = entity;
    pop_scope();
    return true;
}

// Changes the nodes in place, so whatever already points at a generic sees a constant from now on.
// Flag bits 0 to 3 are cleared and the rest kept: 0x2B becomes 0x20. The entity must have a
// payload, and pass 1 must not have run yet.
void generics_to_constants(decl_node* entity) {
    for (item_cell* c = entity->as<entity_payload>()->generics; c; c = c->next) {
        if (c->node && c->node->kind == kind_generic_constant) {
            c->node->kind = kind_constant;
            c->node->flags &= ~0xFu;
        }
    }
}

// Walks the pending list with a trailing pointer and takes the subprograms and placeholders of the
// origin being loaded. Entries of other kinds or origins stay in place for the other handlers or a
// later round.
void bind_pending_bodies() {
    ElabUnits& u = elab().units;
    std::int32_t origin = state().loading_origin;
    pending_unit* previous = nullptr;
    for (pending_unit* p = u.pending; p;) {
        decl_node* n = p->node;
        bool body_kind = n && (n->kind == kind_subprogram || n->kind == kind_placeholder);
        if (!body_kind || n->origin != origin) {
            previous = p;
            p = p->next;
            continue;
        }
        // A placeholder carries its profile in object_id, a subprogram in its payload. A
        // subprogram without a payload is looked up with -1.
        int profile = n->kind == kind_placeholder
                          ? n->object_id
                          : (n->payload ? n->as<subprogram_payload>()->profile : -1);
        if (elab_unit* body = find_body(n->name, n->origin, n->unit, profile))
            scan_pass1(region_of(body->node), body->statements);
        // The entry goes whether or not a body was found. It is removed after the scan, so entries
        // that the scan adds at the end of the list are still met by this walk.
        p = remove_pending(previous, p);
    }
}

// Same walk as bind_pending_bodies, but for packages. One entry serves each unit with that name
// and origin, not just the first.
void bind_pending_packages() {
    ElabUnits& u = elab().units;
    std::int32_t origin = state().loading_origin;
    pending_unit* previous = nullptr;
    for (pending_unit* p = u.pending; p;) {
        decl_node* n = p->node;
        if (!n || n->kind != kind_package || n->origin != origin) {
            previous = p;
            p = p->next;
            continue;
        }
        for (elab_unit* unit = find_unit(kind_package, n->name, origin); unit;
             unit = find_next_unit(unit, kind_package, n->name, origin)) {
            if (unit->state != 0) continue;
            // The state is set before binding, because bind_package follows context clauses and
            // may come back to this package. With the state no longer 0 it is not bound twice.
            unit->state = 1;
            unit->flags |= unit_reached;
            bind_package(unit->node);
        }
        p = remove_pending(previous, p);
    }
}

// Instances waiting for an architecture are elaborated with the hierarchy;
// here the units are reached and the entry taken.
void elaborate_pending_architectures() {
    ElabUnits& u = elab().units;
    std::int32_t origin = state().loading_origin;
    pending_unit* previous = nullptr;
    for (pending_unit* p = u.pending; p;) {
        decl_node* n = p->node;
        if (!n || n->kind != kind_architecture || n->origin != origin) {
            previous = p;
            p = p->next;
            continue;
        }
        // The pending node may stand for a unit that is now loaded, so flags are set on the unit
        // of the resolved node. The same is done for its entity, or drop_unreached_units would
        // remove both.
        decl_node* loaded = resolve_unit_node(n);
        if (elab_unit* a = find_unit_of_node(loaded)) a->flags |= unit_reached;
        decl_node* entity = loaded->payload ? loaded->as<architecture_payload>()->entity : nullptr;
        if (entity)
            if (elab_unit* e = find_unit_of_node(resolve_unit_node(entity)))
                e->flags |= unit_reached;
        // Read out before remove_pending takes the entry off the list, since the copying below
        // still needs them.
        decl_list* region = p->region;
        stmt_record* statements = p->statements;
        p = remove_pending(previous, p);
        // New entries go to the end of the list, behind the cursor.
        if (region) copy_local_insts(region, n, statements);
        // If the removed entry was the last, p is null although the copying may have added
        // entries. Say the list held only this entry and copying adds B: p is null, u.pending is
        // B, so the walk goes on at B.
        if (previous ? previous->next != p : u.pending != p) p = previous ? previous->next : u.pending;
    }
}

// Must match the kinds taken by the three functions above. A kind listed here that none of them
// removes would keep the inner loop of load_pending running forever.
bool handled_kind(const decl_node* n) {
    return kind_in(n->kind, {kind_subprogram, kind_placeholder, kind_package, kind_architecture});
}

bool has_entries_of(std::int32_t origin) {
    for (pending_unit* p = elab().units.pending; p; p = p->next)
        if (p->node && p->node->origin == origin) return true;
    return false;
}

// Unlike has_entries_of, this ignores kinds without a handler. Such entries would otherwise hold
// the inner loop of load_pending, as nothing in it removes them.
bool has_handled_entries_of(std::int32_t origin) {
    for (pending_unit* p = elab().units.pending; p; p = p->next)
        if (p->node && p->node->origin == origin && handled_kind(p->node)) return true;
    return false;
}

// Entries that no handler takes are dropped once their file is loaded, so
// the loop never loads the same file again.
void drop_loaded_entries() {
    ElabUnits& u = elab().units;
    pending_unit* previous = nullptr;
    for (pending_unit* p = u.pending; p;) {
        if (p->node && p->node->origin == state().loading_origin) {
            p = remove_pending(previous, p);
        } else {
            previous = p;
            p = p->next;
        }
    }
}

// Each round opens one file's declarations as a scope, works off its entries, then moves to the
// origin of the first entry left. With pending origins 0, 7, 7, 9 the rounds are 0, 7 and 9. The
// result is 1 only if no error has been counted so far, including errors from before the loop.
int load_pending(decl_list* top_declarations) {
    ElabContext& e = elab();
    decl_list* declarations = top_declarations;
    state().loading_origin = 0;
    while (e.units.pending) {
        push_scope(declarations, nullptr);
        // Elaborated instances may note more entries of the same file.
        while (has_entries_of(state().loading_origin)) {
            bind_pending_bodies();
            bind_pending_packages();
            elaborate_pending_architectures();
            if (!has_handled_entries_of(state().loading_origin)) break;
        }
        drop_loaded_entries();
        pop_scope();
        // Tested again because the handlers may have emptied the list, and the next line reads its
        // first entry.
        if (!e.units.pending) break;
        std::int32_t origin = e.units.pending->node->origin;
        state().loading_origin = origin;
        // Instances elaborated later may note more of the top file.
        declarations = origin == 0 ? top_declarations : load_origin(origin);
    }
    return e.diagnostics.error_count == 0 ? 1 : 0;
}

// Walks by the address of the link, so removing the first unit needs no special case. Units are
// unlinked, not freed. Subprogram units stay even when they are not marked as reached.
void drop_unreached_units() {
    elab_unit** link = &elab().units.first;
    while (*link) {
        elab_unit* u = *link;
        int kind = u->node ? u->node->kind : 0;
        bool design_unit = kind == kind_package || kind == kind_entity || kind == kind_architecture;
        if (design_unit && !(u->flags & unit_reached))
            *link = u->next;
        else
            link = &u->next;
    }
    ElabUnits& units = elab().units;
    // The old cursor may point at a unit just unlinked, so it is moved to the last one that is
    // left.
    units.cursor = units.first;
    while (units.cursor && units.cursor->next) units.cursor = units.cursor->next;
}

// Two loops on purpose: the regions of all units are scanned before the statements of any unit.
// Package regions are left out of the first loop.
void pass4() {
    PassGuard guard(4);
    index_global_declarations();
    for (elab_unit* u = elab().units.first; u; u = u->next) {
        int kind = u->node ? u->node->kind : 0;
        if (kind == kind_subprogram || kind == kind_entity || kind == kind_architecture)
            scan_region(region_of(u->node));
    }
    for (elab_unit* u = elab().units.first; u; u = u->next) scan(u->statements);
}

// Level 0 runs pass 2 over the entities and architectures left in the list, the root among them.
// Level 1 takes the architectures not marked flag_not_shareable and then the root and top units.
// Other levels take only those last three.
void pass2_by_level() {
    ElabState& s = state();
    int level = elab().options.level;
    auto pass2_unit = [](elab_unit* u) { scan_pass2(region_of(u->node), u->statements); };
    if (level == 0) {
        for (elab_unit* u = elab().units.first; u; u = u->next)
            if (u->node && (u->node->kind == kind_entity || u->node->kind == kind_architecture))
                pass2_unit(u);
        return;
    }
    if (level == 1)
        for (elab_unit* u = elab().units.first; u; u = u->next)
            if (u->node && u->node->kind == kind_architecture &&
                !(u->node->flags & flag_not_shareable))
                pass2_unit(u);
    for (elab_unit* u : {s.root, s.top_entity, s.top_architecture}) pass2_unit(u);
}

// One option pass over the top units and, until inlining has run, the
// collected bodies.
void option_pass(int pass) {
    ElabState& s = state();
    PassGuard guard(pass);
    for (elab_unit* u : {s.top_entity, s.top_architecture}) {
        decl_list* region = region_of(u->node);
        scan_region(region);
        push_scope(region, u->node);
        scan(u->statements);
        pop_scope();
    }
    // elaborate() sets inlined before it starts pass 6, so pass 6 itself and a later pass 5
    // already skip the collected bodies.
    if (s.inlined) return;
    for (auto* list : {&s.bodies_a, &s.bodies_b}) {
        for (elab_unit* u : *list) {
            if (!u->node) continue;
            decl_list* region = region_of(u->node);
            scan_region(region);
            push_scope(region, u->node);
            scan(u->statements);
            pop_scope();
        }
    }
}

}  // namespace

// Packages come through here with null statements, so scan must accept null. The guard lives until
// both scans are done.
void scan_pass1(decl_list* region, stmt_record* statements) {
    PassGuard guard(1);
    scan_region(region);
    scan(statements);
}

void scan_pass2(decl_list* region, stmt_record* statements) {
    PassGuard guard(2);
    scan_region(region);
    scan(statements);
}

int elaborate(const std::string& entity, const std::optional<std::string>& architecture) {
    ElabContext& e = elab();
    ElabState& s = e.state;
    start_units();
    int entity_id = lookup_name(entity);
    // An architecture that was not named is passed on as -1.
    int architecture_id = architecture ? lookup_name(*architecture) : -1;

    decl_list* top_declarations = load_top_file();
    push_scope(top_declarations, nullptr);
    decl_node* top = find_architecture(entity_id, architecture_id);
    if (!top) {
        pop_scope();
        std::printf("Error C0187 : The architecture was not found.\n");
        return 0;
    }
    // A configuration is turned into an architecture node first. The entity name is then taken
    // from that node, because load_entity_file looks the entity up by it; the requested name stays
    // only if there is no entity node.
    bool configured = top->kind == kind_configuration;
    if (configured) {
        top = make_extern_block_config(top);
        if (!top) {
            pop_scope();
            std::printf("Error C0187 : The architecture was not found.\n");
            return 0;
        }
        decl_node* configured_entity = top->as<architecture_payload>()->entity;
        entity_id = configured_entity ? configured_entity->name : entity_id;
    }
    // This test is for an architecture named directly; one made from a configuration skips it.
    if (!configured && top->payload && top->as<architecture_payload>()->top_flag == 0) {
        pop_scope();
        std::printf("Error C0188 : The architecture has unbound generics or instantiations.\n");
        return 0;
    }
    if (!load_entity_file(top, entity_id)) {
        pop_scope();
        return 0;
    }
    pop_scope();
    if (e.options.outline) outline_file(e.units.first, 0);
    // Read only now, because load_entity_file may have put another node in its place.
    decl_node* entity_node = top->as<architecture_payload>()->entity;
    if (!entity_node || !entity_node->payload) {
        std::printf("Error C0187 : The architecture was not found.\n");
        return 0;
    }
    generics_to_constants(entity_node);

    // This scope stays open until the option passes and lifting are done, so they all run inside
    // the entity's region. The entity's context clause is handled before the architecture's.
    push_scope(entity_node->as<entity_payload>()->region, entity_node);
    use_packages(entity_node->as<entity_payload>()->uses);
    use_packages(top->as<architecture_payload>()->uses);

    s.top_entity = find_unit_of_node(entity_node);
    s.top_architecture = find_unit_of_node(top);
    if (!s.top_entity || !s.top_architecture) fatal("C0034 : Internal error: elaborate");
    s.top_entity->flags |= unit_reached;
    s.top_architecture->flags |= unit_reached;
    scan_pass1(region_of(entity_node), s.top_entity->statements);
    scan_pass1(region_of(top), s.top_architecture->statements);
    add_components(region_of(entity_node), s.top_entity);
    add_components(region_of(top), s.top_architecture);

    // The result is settled here, from the errors counted up to the end of loading. The steps
    // below do not change it.
    int result = load_pending(top_declarations);
    // Ordering needs the record of every bound package, so it waits until nothing is pending.
    order_packages();
    drop_unreached_units();
    pass4();
    pass2_by_level();
    if (e.options.sdf)
        annotate_sdf(find_sdf_instance(s.top_architecture->statements, e.driver.sdf_instance),
                     e.driver.sdf_file, e.options.sdf_choice);
    if (e.options.flatten || e.options.flatten_generated) option_pass(9);
    option_pass(3);
    if (e.options.extra_sweep) option_pass(7);
    if (e.options.inline_calls) {
        // Set before pass 6 so that option_pass leaves the collected bodies alone. Lifting is
        // skipped as well when calls are inlined.
        s.inlined = true;
        option_pass(6);
    }
    if (e.options.unroll_loops) option_pass(5);
    if (e.options.lift && !e.options.inline_calls) lift_collected_bodies();
    pop_scope();
    // The bodies are written only while calls of them are left; resolution
    // functions are called by the simulator.
    if (e.options.inline_calls && !s.calls_left) {
        auto inlined_away = [](elab_unit* u) { return !(u->flags & unit_called_by_kernel); };
        s.bodies_a.remove_if(inlined_away);
        s.bodies_b.remove_if(inlined_away);
    }
    return result;
}

}  // namespace tarn::elab
