/*
 * Finds the object file of a package body or of an architecture through the *.lib indexes beside
 * the unit's own object file, and loads it. Both searches take the indexes in name order and stop
 * at the first one that lists the unit under this very object file and also names a companion for
 * it. Bodies are read directly by load_body_file, while a default architecture goes through
 * load_origin and its time checks. Either way the current origin is put back afterwards, because
 * the caller is still working on the unit that led here.
 */
#include "elaborator/loading/package_bodies.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/index_lines.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/object_file.h"
#include "elaborator/loading/units.h"

namespace tarn::elab {

std::vector<std::string> index_files_beside(const std::string& object) {
    std::vector<std::string> found;
    std::error_code error;
    std::filesystem::path directory = std::filesystem::path(object).parent_path();
    // A bare name such as "top.an" has an empty parent path, so the current directory is named
    // explicitly.
    if (directory.empty()) directory = ".";
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (entry.path().extension() == ".lib" && entry.is_regular_file(error))
            found.push_back(entry.path().string());
    }
    // Directory order is unspecified and the callers take the first index that answers, so sorting
    // keeps their choice repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

namespace {

bool same_unit_name(const std::string& a, const std::string& b) {
    return lower_copy(a) == lower_copy(b);
}

// The body's object file of package `package` of the object file `object`
// from one index: the index must list the package in that file and a B line
// of the same name.
std::optional<std::string> body_in_index(const std::string& index, const std::string& package,
                                         const std::string& object) {
    std::FILE* file = std::fopen(index.c_str(), "rb");
    if (!file) return std::nullopt;
    bool lists_package = false;
    std::optional<std::string> body;
    std::uint32_t count = 0;
    std::string line;
    if (read_index_count(file, count)) {
        // The decision waits until the whole index is read, since the B line may come before or
        // after the P line. For object "util.an", a B line of util with path "util_b" and a P line
        // with path "util" give "util_b.an"; if the P line names another file, the result is none.
        for (std::uint32_t i = 0; i < count && read_index_line(file, line); ++i) {
            index_line parsed = parse_index_line(line);
            if (!same_unit_name(parsed.unit, package)) continue;
            std::string path = parsed.path;
            add_extension(path, "an");
            if (parsed.kind == 'P' && path == object) lists_package = true;
            // The first B line of the package wins; later ones leave `body` alone.
            if (parsed.kind == index_kind_package_body && !body) body = path;
        }
    }
    std::fclose(file);
    return lists_package ? body : std::nullopt;
}

// The object file of the architecture analysed last for entity `entity` of
// the object file `object`, from one index that lists the entity there.
std::optional<std::string> architecture_in_index(const std::string& index, const std::string& entity,
                                                 const std::string& object) {
    std::FILE* file = std::fopen(index.c_str(), "rb");
    if (!file) return std::nullopt;
    bool lists_entity = false;
    std::optional<std::string> architecture;
    std::uint32_t count = 0;
    std::string line;
    if (read_index_count(file, count)) {
        for (std::uint32_t i = 0; i < count && read_index_line(file, line); ++i) {
            index_line parsed = parse_index_line(line);
            std::string path = parsed.path;
            add_extension(path, "an");
            if (parsed.kind == 'E' && same_unit_name(parsed.unit, entity) && path == object)
                lists_entity = true;
            // Each further A line of the entity overwrites the last, so the final one in the index
            // wins, unlike the B lines in body_in_index.
            if (parsed.kind == 'A' && same_unit_name(parsed.entity, entity)) architecture = path;
        }
    }
    std::fclose(file);
    return lists_entity ? architecture : std::nullopt;
}

// A body analysed before its package was analysed again is out of date.
void check_body_time(const std::string& body, const std::string& package) {
    if (!elab().units.time_checks) return;
    struct stat b, p;
    if (stat(body.c_str(), &b) != 0 || stat(package.c_str(), &p) != 0) return;
    // The comparison is in whole seconds and strict: a body dated 100 passes against a package
    // dated 100, and one dated 99 is fatal.
    if (b.st_mtime < p.st_mtime)
        fatal(format_message("C0186 : %s must be remade to be consistent with %s", body.c_str(),
                             package.c_str()));
}

void load_body_file(const std::string& path, const std::string& package_file) {
    ElabContext& e = elab();
    std::int32_t origin = lookup_name(path);
    if (is_loaded(origin)) return;
    std::string source_path;
    // A missing file is skipped as the analyzer skips index lines of files
    // it cannot find; a rejected one has been reported (counted).
    std::FILE* file = open_input_object(path, source_path);
    if (!file) return;
    check_body_time(path, package_file);
    std::int32_t previous = e.core.current_origin;
    // read_object_file stamps the units it appends with the current origin, so this must be set
    // before the read; the package's origin comes back after it.
    e.core.current_origin = origin;
    std::printf("loading %s\n", path.c_str());
    std::fflush(stdout);
    add_loaded_file(origin, read_object_file(file, source_path));
    e.core.current_origin = previous;
}

}  // namespace

void load_package_bodies(std::int32_t origin, decl_list* declarations) {
    std::string object = get_name(origin);
    add_extension(object, "an");
    std::vector<std::string> indexes;
    bool listed = false;
    for (decl_cell* c = declarations ? declarations->first : nullptr; c; c = c->next) {
        decl_node* package = c->node;
        if (!package || package->kind != kind_package) continue;
        // The directory is searched once, and only when the file declares at least one package.
        if (!listed) {
            indexes = index_files_beside(object);
            listed = true;
        }
        for (const std::string& index : indexes) {
            if (auto body = body_in_index(index, get_name(package->name), object)) {
                load_body_file(*body, object);
                // The first index that names a body ends the search, even when load_body_file then
                // skips the file.
                break;
            }
        }
    }
}

}  // namespace tarn::elab

namespace tarn::elab {

decl_node* load_default_architecture(decl_node* entity) {
    if (!entity || entity->origin == 0) return nullptr;
    std::string object = get_name(entity->origin);
    add_extension(object, "an");
    std::optional<std::string> found;
    for (const std::string& index : index_files_beside(object))
        if ((found = architecture_in_index(index, get_name(entity->name), object))) break;
    if (!found) return nullptr;
    ElabContext& e = elab();
    std::int32_t origin = lookup_name(*found);
    // The file is loaded in the middle of another one's processing.
    std::int32_t previous_origin = e.core.current_origin;
    std::string previous_file = e.units.current_file;
    std::time_t previous_time = e.units.current_time;
    // The entity's file is noted as the referrer while it is still the current file. load_origin
    // replaces the current file and time, and its check_time reads the record made here.
    note_unit_time(origin);
    decl_list* declarations = load_origin(origin);
    e.core.current_origin = previous_origin;
    e.units.current_file = previous_file;
    e.units.current_time = previous_time;
    decl_node* architecture = nullptr;
    for (decl_cell* c = declarations ? declarations->first : nullptr; c; c = c->next) {
        decl_node* n = c->node;
        if (!n || n->kind != kind_architecture || !n->payload) continue;
        decl_node* of = n->as<architecture_payload>()->entity;
        // The entity is matched by name id rather than by node, and the last match in the file is
        // kept.
        if (of && of->name == entity->name) architecture = n;
    }
    return architecture;
}

}  // namespace tarn::elab
