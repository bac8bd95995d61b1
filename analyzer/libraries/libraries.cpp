/*
 * Keeps track of the libraries of a run, reads their units from object files on demand and turns
 * use clauses into use scopes. Libraries stand in two lists, the visible one, which can be
 * emptied, and the run-wide opened one; the entries of a library in both share one unit list and
 * the same groups. open_library must have put a library in the visible list before load_library or
 * load_unit can find it by name. A group is read once, and its units are appended to the shared
 * list, which is also the region of the library's node. Use items are kept on the current design
 * unit, or on a global list for library uses outside one.
 */
#include "analyzer/libraries/libraries.h"

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/libraries/library_index.h"
#include "analyzer/expressions/names.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/visibility.h"
#include "core/context.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/object_file.h"
#include "core/object_reader.h"

namespace tarn {

LibraryState& libraries() { return analyzer().libraries; }

// The group is owned by the run's library state through a unique_ptr, so the returned pointer
// stays valid while the vector of groups grows.
object_group* new_object_group(int name) {
    auto& groups = libraries().groups;
    groups.push_back(std::make_unique<object_group>());
    groups.back()->name = name;
    return groups.back().get();
}

namespace {

// A setting of -1 means that no working library was named, and the name work itself is used.
int working_library() {
    int working = analyzer().settings.working_library_id;
    return working == -1 ? id_work : working;
}

bool is_working_library(int name) {
    return name == id_work || name == analyzer().settings.working_library_id;
}

library_entry* find_entry(library_entry* list, int name) {
    for (library_entry* e = list; e; e = e->next)
        if (e->name == name) return e;
    return nullptr;
}

// The copy is shallow: both entries point to the same unit list and the same groups, so a group
// loaded through one counts as loaded in the other. The links differ, which lets each copy stand
// in its own list.
library_entry* copy_entry(const library_entry* entry, library_entry* next) {
    auto* copy = alloc_record<library_entry>();
    *copy = *entry;
    copy->next = next;
    return copy;
}

decl_node* declare_library_node(const library_entry* entry) {
    // A library that an earlier unit of the file named keeps its node, so
    // the region holds one node per library rather than one per unit (each
    // lookup of the name walks them all). The new node is still made, so
    // object ids stay as they were.
    decl_node* earlier = find_decl(current_decls(), entry->name);
    // Comparing the region as well as the name ensures that the earlier node stands for this very
    // unit list.
    if (earlier && earlier->kind == kind_library &&
        earlier->as<region_payload>()->region == entry->units) {
        new_named_node(entry->name, kind_library);
        return earlier;
    }
    decl_node* library = declare_new(entry->name, kind_library);
    // The node shares the entry's list instead of copying it, so units loaded later can be found
    // through a node declared now.
    library->as<region_payload>()->region = entry->units;
    return library;
}

[[noreturn]] void library_missing(const char* name) {
    fatal(format_message("C0142 : Library file %s could not be opened", name));
}

// Reads the units of one object file of a library into the library's list.
void load_group(library_entry* library, object_group* group) {
    std::string path = get_name(group->name);
    add_extension(path, "an");
    CoreContext& c = core();
    std::string source;
    std::FILE* file = open_object(path, source);
    if (!file) library_missing(get_name(group->name));
    {
        // The inner block ends the lifetime of both guards before the file is closed.
        CurrentObjectFile current(file);
        OriginMappingOff mapping_off;
        // The group's name is the origin while its units are read; library_of and
        // package_from_origin later compare a declaration's origin with group names to find the
        // way back.
        c.current_origin = group->name;
        decl_list* units = load_object();
        c.current_origin = 0;
        append_decls(library->units, units);
        free_maps();
    }
    std::fclose(file);
    // Set after the units are in the list, since callers test this flag to avoid reading a group
    // twice and appending its units again.
    group->loaded = true;
}

// The group of a library that holds `unit`, or none.
object_group* group_of(const library_entry* library, int unit) {
    object_group* first = library->groups;
    if (!first) return nullptr;
    // A group made without an index lists no units, so it is returned for any name. The caller
    // must still look the unit up after loading.
    if (first->every_unit) return first;
    for (object_group* g = first; g; g = g->next)
        for (int listed : g->units)
            if (listed == unit) return g;
    return nullptr;
}

// The library an entity belongs to: the working library for one of this
// file, else the one whose object file it was loaded from.
library_entry* library_of(const decl_node* entity) {
    LibraryState& s = libraries();
    // Origin 0 marks a declaration of the file being analysed, which no object file group could
    // match.
    if (entity->origin == 0) return find_entry(s.visible, working_library());
    for (library_entry* list : {s.visible, s.opened})
        for (library_entry* e = list; e; e = e->next)
            for (object_group* g = e->groups; g; g = g->next)
                if (g->name == entity->origin) return e;
    return nullptr;
}

// When the object file of a group was last written; its lines of the index
// are in the order of the source, so the last of them was analysed last.
timespec written_at(const object_group* group) {
    std::string path = get_name(group->name);
    add_extension(path, "an");
    struct stat st {};
    // A file whose status can't be read gets time zero and so loses to a group with a real, later
    // time.
    if (::stat(path.c_str(), &st) != 0) return timespec{};
    return st.st_mtim;
}

// Nanoseconds count when the seconds are equal: 10 s 5 ns is later than 10 s 3 ns. Equal times
// give false, so load_architectures keeps the group it met first.
bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The use list of the current design unit; none between units and in a
// configuration.
use_item** current_use_list() {
    decl_node* unit = design_units().current_unit;
    if (!unit || !unit->payload) return nullptr;
    switch (unit->kind) {
    case kind_entity: return &unit->as<entity_payload>()->uses;
    case kind_architecture: return &unit->as<architecture_payload>()->uses;
    case kind_package: return &unit->as<package_payload>()->uses;
    default: return nullptr;
    }
}

// Adds at the end to keep the order of the clauses. The item may itself head a chain, as it does
// from add_use_clause, and then the whole chain is attached.
void append_use(use_item** list, use_item* item) {
    while (*list) list = &(*list)->next;
    *list = item;
}

// Builds a selected name without source text. A suffix of -1 leaves has_suffix unset, which
// make_use_item reads as the whole region of the prefix, like `all`.
decl_node* reference(decl_node* prefix, int suffix) {
    decl_node* r = new_anon_node(kind_selected_name);
    auto* p = r->as<selected_name_payload>();
    p->prefix = prefix;
    if (suffix != -1) {
        p->suffix = suffix;
        r->flags |= selected_name_flag::has_suffix;
    }
    return r;
}

decl_list* region_or_none(decl_node* n) {
    switch (n->kind) {
    case kind_component:
    case kind_subprogram:
    case kind_architecture:
    case kind_entity:
    case kind_block:
    case kind_generate:
    case kind_package:
    case kind_loop:
    case kind_process:
    // A node without a payload has no region to give, which is the case for a package known just
    // by reference.
    case kind_library: return n->payload ? ident_scope(n) : nullptr;
    default: return nullptr;
    }
}

// The declaration a prefix of a use clause denotes; `package` receives the
// last package met on the way.
decl_node* resolve_prefix(decl_node* prefix, decl_node** package) {
    if (!prefix) return nullptr;
    decl_node* resolved = prefix;
    // Works from the left: for lib.pkg the inner call resolves lib to its library node, then pkg
    // is looked up in that region and stored in `package`. A selected name without a suffix stands
    // for its prefix. A failed lookup gives null, but a package met before it stays recorded.
    if (prefix->kind == kind_selected_name) {
        auto* p = prefix->as<selected_name_payload>();
        resolved = resolve_prefix(p->prefix, package);
        if (resolved && (prefix->flags & selected_name_flag::has_suffix)) {
            decl_list* region = region_or_none(resolved);
            resolved = region ? find_decl(region, p->suffix) : nullptr;
        }
    }
    if (resolved && resolved->kind == kind_package) *package = resolved;
    return resolved;
}

// The package `reference` denotes, read from the object file it came from:
// a package body continues the context of its package, whose libraries its
// own context clause need not name. The file's units are kept in a run-wide
// entry of their own, which no library name reaches.
decl_node* package_from_origin(const decl_node* reference) {
    const int origin = reference->origin;
    if (origin == 0) return nullptr;
    LibraryState& s = libraries();
    library_entry* entry = nullptr;
    object_group* group = nullptr;
    // An already known group is preferred, whichever library it belongs to, so its units are not
    // read a second time into another list.
    for (library_entry* list : {s.visible, s.opened})
        for (library_entry* e = list; e && !group; e = e->next)
            for (object_group* g = e->groups; g && !group; g = g->next)
                if (g->name == origin) {
                    entry = e;
                    group = g;
                }
    if (!group) {
        std::string path = get_name(origin);
        add_extension(path, "an");
        std::string source;
        // The file is opened here just to see that it exists: load_group ends the run when it
        // can't open a file, while this function answers null. It is closed again because
        // load_group opens it for itself.
        std::FILE* object = open_object(path, source);
        if (!object) return nullptr;
        std::fclose(object);
        entry = alloc_record<library_entry>();
        entry->name = origin;
        entry->units = new_decl_list();
        group = entry->groups = new_object_group(origin);
        group->every_unit = true;
        entry->next = s.opened;
        // Linked into the run-wide list so that the next reference with this origin finds the
        // group in the search above.
        s.opened = entry;
    }
    if (!group->loaded) load_group(entry, group);
    decl_node* found = find_decl(entry->units, reference->name);
    return found && found->kind == kind_package ? found : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- library lists

library_entry* get_libraries() { return libraries().visible; }

// The opened list is left alone, so a library used again later is copied from there without
// reading its index again.
void empty_visible_libraries() { libraries().visible = nullptr; }

// The argument may head a chain, which is linked whole. Meeting it in the list already ends the
// call, as linking it again would close the list into a ring.
void append_library(library_entry* list) {
    library_entry** tail = &libraries().visible;
    for (; *tail; tail = &(*tail)->next)
        if (*tail == list) return;  // already linked in
    *tail = list;
}

library_entry* open_library(int name) {
    LibraryState& s = libraries();
    library_entry* entry = find_entry(s.visible, name);
    if (!entry) {
        if (library_entry* run_wide = find_entry(s.opened, name)) {
            // The library was opened earlier in the run: its index is not read again, but the
            // current region still needs a node for the name.
            entry = s.visible = copy_entry(run_wide, s.visible);
            declare_library_node(entry);
        } else {
            entry = alloc_record<library_entry>();
            entry->name = name;
            entry->units = new_decl_list();
            entry->next = s.visible;
            // Linked in before anything is loaded, because load_library below searches the visible
            // list.
            s.visible = entry;
            decl_node* library = declare_library_node(entry);
            std::string index = lower_copy(get_name(name));
            add_extension(index, "lib");
            if (std::FILE* file = search_open(index, "rb", nullptr, opened_files::regular_only)) {
                entry->groups = read_library_index(file, library);
                std::fclose(file);
            } else {
                // The library named like the object file being written stays
                // empty without an index: that file is not read.
                bool own_output = name == analyzer().settings.output_name_id;
                bool opened = false;
                if (!own_output) {
                    std::string path = get_name(name);
                    add_extension(path, "an");
                    std::string source;
                    if (std::FILE* object = open_object(path, source)) {
                        std::fclose(object);
                        object_group* group = new_object_group(name);
                        // Without an index the object file of the library's own name is its single
                        // group, and its contents are unknown until it is read.
                        group->every_unit = true;
                        entry->groups = group;
                        opened = true;
                    }
                }
                // A library with neither index nor object file ends the run, unless it is the
                // working library or the one being written, which may still be empty.
                if (!opened && !own_output && !is_working_library(name))
                    library_missing(get_name(name));
            }
            // The run-wide copy is taken after the groups are set; a copy made earlier would hold
            // no groups, and later opens would find an empty library.
            s.opened = copy_entry(entry, s.opened);
        }
    }
    // Other libraries are loaded whole and used at once, so their units can be named directly. The
    // working library and ieee wait until load_unit or load_library asks for them.
    if (!is_working_library(name) && !NameTable::name_eq(get_name(name), "ieee")) {
        load_library(name);
        add_library_use(name, -1);
    }
    return entry;
}

// Gives 1 when the library is visible, even if there was nothing left to load, and 0 when it is
// not.
int load_library(int name) {
    library_entry* library = find_entry(libraries().visible, name);
    if (!library) return 0;
    for (object_group* g = library->groups; g; g = g->next)
        if (!g->loaded) load_group(library, g);
    return 1;
}

int load_library(decl_node* library) { return library ? load_library(library->name) : 0; }

// Searches one library, or all visible ones in list order when `name` is -1, and loads the first
// group that may hold the unit. The result is that library's name, or 0. With a group that takes
// every unit, a nonzero result does not prove that the unit exists.
int load_unit(int name, int unit) {
    for (library_entry* e = libraries().visible; e; e = e->next) {
        if (name != -1 && e->name != name) continue;
        if (object_group* group = group_of(e, unit)) {
            if (!group->loaded) load_group(e, group);
            return e->name;
        }
        if (name != -1) return 0;
    }
    return 0;
}

int load_unit(decl_node* library, int unit) { return library ? load_unit(library->name, unit) : 0; }

// Loads each group that lists a matching architecture of the entity and returns the one whose
// object file was written last, or -1. An `architecture` of -1 matches any. With a1 written at 10
// s and a2 at 12 s, both are loaded and a2 is returned.
int load_architectures(const decl_node* entity, int architecture) {
    library_entry* library = entity ? library_of(entity) : nullptr;
    if (!library) return -1;
    const char* entity_name = get_name(entity->name);
    int latest = -1;
    timespec latest_time{};
    for (object_group* g = library->groups; g; g = g->next) {
        // Such a group has no index lines to compare, so it is loaded but does not affect the
        // result.
        if (g->every_unit) {
            if (!g->loaded) load_group(library, g);
            continue;
        }
        int listed = -1;
        // Units and entities are parallel lists, read up to the shorter one. A later match
        // replaces an earlier one, which picks the architecture analysed last within the group.
        for (std::size_t i = 0; i < g->units.size() && i < g->entities.size(); ++i)
            if (!g->entities[i].empty() && NameTable::name_eq(g->entities[i], entity_name) &&
                (architecture == -1 || g->units[i] == architecture))
                listed = g->units[i];
        if (listed == -1) continue;
        if (!g->loaded) load_group(library, g);
        const timespec time = written_at(g);
        if (latest == -1 || later(time, latest_time)) {
            latest = listed;
            latest_time = time;
        }
    }
    return latest;
}

// ---------------------------------------------------------------- use clauses

use_item*& global_use_list() { return libraries().global_uses; }

use_item* use_clause(const token_set* stop) {
    LocalSet names;
    set_assign(names, stop);
    set_add(names, tok_semicolon);
    set_add(names, tok_comma);
    expect(kw_use, names);
    use_item* first = nullptr;
    use_item** tail = &first;
    for (;;) {
        decl_node* selected = selected_name(names);
        // Making the item also pushes its scope, so this happens before the next name of the
        // clause is read.
        use_item* item = make_use_item(selected);
        *tail = item;
        tail = &item->next;
        if (current_token().kind != tok_comma) break;
        expect(tok_comma, names);
    }
    expect(tok_semicolon, stop);
    check_follow(stop);
    return first;
}

void add_use_clause(const token_set* stop) {
    use_item* items = use_clause(stop);
    // Outside a unit with a use list the items are not recorded, though their scopes have already
    // been pushed by use_clause.
    if (use_item** list = current_use_list()) append_use(list, items);
}

use_item* make_use_item(decl_node* name) {
    auto* item = alloc_record<use_item>();
    // The name is already a declaration, or null, and not a selected name. Its region is then a
    // new list holding that one declaration, or an empty one, owned by the prefix left in the
    // expression state.
    if (!name || name->kind != kind_selected_name) {
        decl_node* owner = expressions().selection_prefix;
        if (!owner) fatal("C0140 : Undefined selected element");
        item->owner = owner;
        item->region = new_decl_list();
        if (name) {
            auto* cell = alloc_record<decl_cell>();
            cell->node = name;
            item->region->first = cell;
        }
        push_use_scope(item->region, item->owner);
        return item;
    }
    auto* p = name->as<selected_name_payload>();
    decl_node* package = nullptr;
    decl_node* prefix = resolve_prefix(p->prefix, &package);
    item->package = package;
    // The prefix could not be resolved, so the item gets an empty region and pushes no scope. The
    // package stays recorded, and apply_use_clauses can load it by name later.
    if (!prefix) {
        item->region = new_decl_list();
        return item;
    }
    if (prefix->kind == kind_entity || prefix->kind == kind_architecture)
        fatal("C0182 : Entities/architectures may not appear as the prefix of a selected name");
    decl_list* region = region_or_none(prefix);
    if (name->flags & selected_name_flag::has_suffix) {
        if (!region || !find_decl(region, p->suffix))
            fatal("C0139 : Undefined object in selected scope");
    } else {
        if (!region) fatal("C0138 : Undefined scope in selected element");
        // A package of this file keeps its body's declarations in its region.
        if (prefix->kind == kind_package) region = use_visible_decls(region, prefix->origin == 0);
    }
    item->region = region;
    item->owner = prefix;
    push_use_scope(region, prefix);
    return item;
}

// Opens the scopes of a stored use list again. An item without a package, or whose package has
// declarations, pushes what it holds; one whose package is an empty reference has to be loaded
// first.
void apply_use_clauses(use_item* uses) {
    for (use_item* u = uses; u; u = u->next) {
        decl_node* package = u->package;
        decl_list* region = package && package->payload && package->kind == kind_package
                                ? package->as<package_payload>()->region
                                : nullptr;
        if (!package || (region && region->first)) {
            push_use_scope(u->region, u->owner);
            continue;
        }
        // A package known only by a reference from another object file.
        decl_node* found = nullptr;
        if (int library = load_unit(-1, package->name)) {
            library_entry* entry = find_entry(libraries().visible, library);
            found = entry ? find_decl(entry->units, package->name) : nullptr;
        } else {
            // No visible library offers the package, so the object file the reference came from is
            // tried; if that fails too, the item is passed over.
            found = package_from_origin(package);
            if (!found) continue;
        }
        u->package = found;
        // Called for the scope it pushes; the new item itself is not kept.
        if (found) make_use_item(reference(found, -1));
    }
}

// Records the package on the current unit once, comparing by node, and pushes no scope. The
// package needs its payload, since the region is taken from it.
void add_unit_use(decl_node* package) {
    use_item** list = current_use_list();
    if (!list || !package) return;
    for (use_item* u = *list; u; u = u->next)
        if (u->package == package) return;
    auto* item = alloc_record<use_item>();
    item->region = package->as<package_payload>()->region;
    item->owner = reference(package, -1);
    item->package = package;
    append_use(list, item);
}

// The library's node must be visible from the current scope, or the result is 0. A `unit` of -1
// uses the whole library; any other must already be loaded, as make_use_item ends the run when the
// suffix is not found.
int add_library_use(int library, int unit) {
    decl_node* node = lookup_ident_kind(library, kind_library);
    if (!node) return 0;
    use_item* item = make_use_item(reference(node, unit));
    if (use_item** list = current_use_list())
        append_use(list, item);
    else
        append_use(&global_use_list(), item);
    return 1;
}

decl_node* find_work_unit(int unit) {
    int working = working_library();
    int library = load_unit(working, unit);
    if (!library) return nullptr;
    library_entry* entry = find_entry(libraries().visible, library);
    decl_node* found = entry ? find_decl(entry->units, unit) : nullptr;
    // Checked before add_library_use, which would otherwise end the run with C0139 for a unit that
    // the loaded group does not hold.
    if (!found) return nullptr;
    add_library_use(library, unit);
    return found;
}

}  // namespace tarn
