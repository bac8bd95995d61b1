/*
 * Brings object files into the run and keeps the lists through which the elaborator finds their
 * units. load_origin dates a file, checks it against the files that refer to it, has
 * read_object_file append its units to the loaded-unit list, records it as loaded and then fetches
 * the separate bodies of its packages. The units are also chained into hash buckets by name, with
 * a cursor marking how far the list has been indexed. All of this lives in ElabUnits, and reading
 * relies on core.current_origin being set beforehand. The pending list is a separate first-in,
 * first-out queue in the same structure.
 */
#include "elaborator/loading/units.h"

#include <sys/stat.h>

#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/object_file.h"
#include "core/object_reader.h"
#include "elaborator/driver/driver.h"
#include "elaborator/loading/package_bodies.h"
#include "elaborator/names/scopes.h"
#include "elaborator/outlining/outlining.h"
#include "elaborator/walker/node_marks.h"

namespace tarn::elab {

namespace {

ElabUnits& units() { return elab().units; }

// The mask works as a remainder only while bucket_count is a power of two: with 256 buckets, name
// 300 would fall in bucket 44.
int bucket_of(int name) { return name & (ElabUnits::bucket_count - 1); }

// A unit goes to the front of its chain, so a search meets the latest indexed one first. The
// bucket depends on the node's name at this moment; a node renamed later would no longer be found.
void index_unit(elab_unit* unit) {
    if (!unit->node) return;
    elab_unit*& head = units().buckets[bucket_of(unit->node->name)];
    unit->bucket_next = head;
    head = unit;
}

bool same_unit(const elab_unit* u, int kind, int name, std::int32_t origin) {
    return u->node && u->node->kind == kind && u->node->name == name && u->node->origin == origin;
}

// The object-file name of an origin: an operator-spelled id loses its
// "f_", and "an" is added when the name has no extension.
std::string origin_file(std::int32_t origin) {
    std::string name = get_name(origin);
    // rfind with position 0 tests the prefix alone. Id 46, spelled "f_and" in the name table,
    // yields "and", while a runtime name that happens to begin with "f_" keeps it.
    if (origin < first_runtime_id - 1 && name.rfind("f_", 0) == 0) name.erase(0, 2);
    return name;
}

}  // namespace

decl_list* read_object_file(std::FILE* file, const std::string& source_path) {
    ElabContext& e = elab();
    CurrentObjectFile current(file);
    OriginMappingOff mapping;
    ObjectReaderState& reader = e.core.reader;
    decl_list* declarations = load_object();
    e.units.statements_file = lookup_name(source_path);
    reader.source_file = e.units.statements_file;
    reader.object_name = e.core.current_origin;
    code_unit* read = nullptr;
    read_units(&read);
    // Units are appended at the end, behind the cursor, so that hash_new_units below indexes just
    // the new ones.
    elab_unit** tail = &e.units.first;
    while (*tail) tail = &(*tail)->next;
    for (code_unit* u = read; u; u = u->next) {
        elab_unit* unit = new_code_unit(u->node, u->statements);
        unit->origin = e.core.current_origin;
        *tail = unit;
        tail = &unit->next;
    }
    hash_new_units();
    // The limit is exclusive: 100 instances leave the level alone and 101 set it to 1.
    if (e.options.automatic_level && reader.instance_count > 100) e.options.level = 1;
    std::fclose(file);
    free_maps();
    return declarations;
}

// A null result is left to the caller: load_origin makes it fatal, load_body_file skips the file.
std::FILE* open_input_object(const std::string& name, std::string& source_path) {
    std::string found;
    std::FILE* file = open_object(name, source_path, &found);
    if (file && output_overwrites(found, file, source_path))
        fatal(output_refused(elab().driver.output_name));
    return file;
}

decl_list* load_origin(std::int32_t origin) {
    ElabContext& e = elab();
    // The origin stays set on return, so a caller in the middle of another file must save and
    // restore it, as load_default_architecture does.
    e.core.current_origin = origin;
    std::string text = origin_file(origin);
    std::string name = text;
    add_extension(name, "an");
    // A file already loaded is still dated and checked again, because a new referrer may have been
    // noted since the first load.
    for (loaded_file* f = e.units.files; f; f = f->next) {
        if (f->origin != origin) continue;
        e.units.current_file = text;
        file_time(name);
        check_time(origin);
        return f->declarations;
    }
    std::string source_path;
    std::FILE* file = open_input_object(name, source_path);
    if (!file) fatal(format_message("C0142 : Library file %s could not be opened", text.c_str()));
    e.units.current_file = text;
    file_time(name);
    check_time(origin);
    std::printf("loading %s\n", text.c_str());
    std::fflush(stdout);
    decl_list* declarations = read_object_file(file, source_path);
    // The file is recorded before its packages' bodies are loaded, so is_loaded already knows it
    // while they come in.
    add_loaded_file(origin, declarations);
    load_package_bodies(origin, declarations);
    return declarations;
}

bool is_loaded(std::int32_t origin) {
    for (loaded_file* f = elab().units.files; f; f = f->next)
        if (f->origin == origin) return true;
    return false;
}

void add_loaded_file(std::int32_t origin, decl_list* declarations) {
    ElabUnits& u = units();
    auto* loaded = static_cast<loaded_file*>(zalloc(sizeof(loaded_file)));
    loaded->origin = origin;
    loaded->declarations = declarations;
    loaded->next = u.files;
    u.files = loaded;
    // Outlining is handed the whole unit list and the origin, so the file's units must have been
    // appended before this call.
    if (elab().options.outline) outline_file(u.first, origin);
}

// ---------------------------------------------------------------- time checks

void file_time(const std::string& name) {
    ElabUnits& u = units();
    if (!u.time_checks) return;
    std::optional<std::string> path = search_path(name);
    if (!path) print_error(format_message("C0142 : Error opening file %s", name.c_str()));
    struct stat info;
    if (!path || stat(path->c_str(), &info) != 0) {
        std::printf("Warning C0008 : File inconsistencies will not be detected.\n");
        // One failure switches the checks off for the rest of the run, so the warning appears once
        // and check_time then accepts everything.
        u.time_checks = false;
        return;
    }
    u.current_time = info.st_mtime;
}

void note_unit_time(std::int32_t origin) {
    ElabUnits& u = units();
    bool found = false;
    for (unit_time* t = u.times; t; t = t->next) {
        if (t->origin != origin) continue;
        found = true;
        // One record per origin is enough, as it keeps the oldest referrer. With referrers dated
        // 100 and 80 the record holds 80, and an object dated 90 then fails in check_time, which
        // names the referrer dated 80. On equal times the later referrer replaces the earlier.
        if (t->time >= u.current_time) {
            t->referrer = u.current_file;
            t->time = u.current_time;
        }
    }
    if (found) return;
    auto* record = new unit_time{origin, u.current_time, u.current_file, u.times};
    u.times = record;
}

// A file that nothing refers to yet has nothing to be consistent with.
int check_time(std::int32_t origin) {
    ElabUnits& u = units();
    if (!u.time_checks) return 1;
    for (unit_time* t = u.times; t; t = t->next)
        if (t->origin == origin && t->time < u.current_time)
            fatal(format_message("C0186 : %s must be remade to be consistent with %s",
                                 t->referrer.c_str(), get_name(origin)));
    return 1;
}

// ---------------------------------------------------------------- index

void clear_unit_index() {
    // The units themselves stay in the list. With the cursor null, the next hash_new_units starts
    // at the first unit and rebuilds every chain, overwriting the old bucket_next links.
    ElabUnits& u = units();
    for (elab_unit*& b : u.buckets) b = nullptr;
    u.cursor = nullptr;
}

void hash_new_units() {
    ElabUnits& u = units();
    elab_unit* unit = u.cursor ? u.cursor->next : u.first;
    for (; unit; unit = unit->next) {
        index_unit(unit);
        // The cursor also moves past units without a node, which index_unit leaves out of the
        // buckets.
        u.cursor = unit;
    }
}

// The links and the origin are not set here; zalloc must deliver them as zero, since the list end
// is recognised by a null next.
elab_unit* new_code_unit(decl_node* node, stmt_record* statements) {
    auto* unit = static_cast<elab_unit*>(zalloc(sizeof(elab_unit)));
    unit->node = node;
    unit->statements = statements;
    return unit;
}

void add_code_unit(elab_unit* unit) {
    ElabUnits& u = units();
    unit->next = u.first;
    u.first = unit;
    // A unit put in front lies before an existing cursor and is not met again by hash_new_units.
    // When there is no cursor yet, it becomes the cursor, or it would be indexed twice and its
    // chain would loop.
    if (!u.cursor) u.cursor = unit;
    index_unit(unit);
}

elab_unit* find_unit(int kind, int name, std::int32_t origin) {
    for (elab_unit* u = units().buckets[bucket_of(name)]; u; u = u->bucket_next)
        if (same_unit(u, kind, name, origin)) return u;
    return nullptr;
}

// This walks the list order, not the bucket chain, so duplicates may come in another order than
// find_unit sees them. A null `after` finds nothing.
elab_unit* find_next_unit(elab_unit* after, int kind, int name, std::int32_t origin) {
    for (elab_unit* u = after ? after->next : nullptr; u; u = u->next)
        if (same_unit(u, kind, name, origin)) return u;
    return nullptr;
}

elab_unit* find_unit_of_node(decl_node* node) {
    if (!node) return nullptr;
    for (elab_unit* u = units().buckets[bucket_of(node->name)]; u; u = u->bucket_next)
        if (u->node == node) return u;
    return nullptr;
}

// Overloaded subprograms share name and origin, so the declaring unit and the profile must match
// as well.
elab_unit* find_body(int name, std::int32_t origin, int unit, int profile) {
    for (elab_unit* u = units().buckets[bucket_of(name)]; u; u = u->bucket_next) {
        decl_node* n = u->node;
        if (n && n->kind == kind_subprogram && n->name == name && n->origin == origin &&
            n->unit == unit && n->payload && n->as<subprogram_payload>()->profile == profile)
            return u;
    }
    return nullptr;
}

elab_unit* find_body_unit(decl_node* node) {
    ElabState& s = elab().state;
    for (auto* list : {&s.bodies_a, &s.bodies_b})
        for (elab_unit* u : *list)
            if (u->node == node) return u;
    return nullptr;
}

decl_node* resolve_unit_node(decl_node* node) {
    if (!node) return node;
    for (elab_unit* u = units().first; u; u = u->next) {
        if (!same_unit(u, node->kind, node->name, node->origin)) continue;
        // Architecture names are unique only within an entity: two entities may each have an
        // "rtl", so the entity names must agree too. An architecture without an entity on either
        // side matches nothing.
        if (node->kind == kind_architecture) {
            decl_node* a = u->node->payload ? u->node->as<architecture_payload>()->entity : nullptr;
            decl_node* b = node->payload ? node->as<architecture_payload>()->entity : nullptr;
            if (!a || !b || a->name != b->name) continue;
        }
        return u->node;
    }
    // With no loaded counterpart the caller gets its own node back, so the result is null only for
    // a null argument.
    return node;
}

// Only the root entity's own declarations are searched, and the result is the declaration, not a
// code unit.
decl_node* find_global_foreign(int name, int profile) {
    elab_unit* root = elab().state.root;
    decl_list* region = root && root->node ? root->node->as<entity_payload>()->region : nullptr;
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next) {
        decl_node* n = c->node;
        if (n && n->kind == kind_subprogram && (n->flags & flag_foreign) && n->name == name &&
            n->payload && n->as<subprogram_payload>()->profile == profile)
            return n;
    }
    return nullptr;
}

// ---------------------------------------------------------------- pending list

pending_unit* add_pending(decl_node* node) {
    ElabUnits& u = units();
    auto* entry = static_cast<pending_unit*>(zalloc(sizeof(pending_unit)));
    entry->node = node;
    // The tail pointer keeps entries in the order they were added without walking the list.
    if (u.pending_tail)
        u.pending_tail->next = entry;
    else
        u.pending = entry;
    u.pending_tail = entry;
    return entry;
}

namespace {
// Distinct placeholder nodes count as the same unit when name, origin and object id agree; other
// nodes must be identical.
bool same_pending(const decl_node* a, const decl_node* b) {
    if (a == b) return true;
    return a && b && a->kind == kind_placeholder && b->kind == kind_placeholder &&
           a->name == b->name && a->origin == b->origin && a->object_id == b->object_id;
}
}  // namespace

bool is_pending(decl_node* node) {
    for (pending_unit* p = units().pending; p; p = p->next)
        if (same_pending(p->node, node)) return true;
    return false;
}

// One node may wait several times with different regions or statements, so all three parts are
// compared.
bool is_pending_instance(decl_node* node, decl_list* region, stmt_record* statements) {
    for (pending_unit* p = units().pending; p; p = p->next)
        if (same_pending(p->node, node) && p->region == region && p->statements == statements)
            return true;
    return false;
}

// `previous` must be the entry directly before `entry`, or null for the first; anything else is
// fatal. The entry is freed, so a loop must go on from the returned successor and keep the same
// `previous`.
pending_unit* remove_pending(pending_unit* previous, pending_unit* entry) {
    ElabUnits& u = units();
    if (!entry || (previous ? previous->next != entry : u.pending != entry))
        fatal("C0034 : Internal error: remove_pending");
    pending_unit* next = entry->next;
    if (previous)
        previous->next = next;
    else
        u.pending = next;
    // Removing the last entry moves the tail back, to null when the list becomes empty, so that
    // add_pending does not link to freed memory.
    if (u.pending_tail == entry) u.pending_tail = previous;
    zfree(entry);
    return next;
}

void insert_stmt(stmt_record* head, stmt_record* stmt) {
    if (!head || !stmt) return;
    // Repeated inserts come out reversed: A and then B after the same head gives head, B, A.
    stmt->next = head->next;
    head->next = stmt;
}

}  // namespace tarn::elab
