#include "analyzer/libraries/library_index.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/libraries/libraries.h"
#include "core/files.h"
#include "core/index_lines.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/staged_file.h"

namespace tarn {

namespace {

std::string absolute(std::string path) {
    make_absolute(path);
    return path;
}

// ---------------------------------------------------------------- the update's entries

// VHDL names are equal without regard to case, extended identifiers aside.
std::string fold(std::string_view name) {
    if (!name.empty() && name.front() == '\\') return std::string(name);
    return lower_copy(name);
}

struct index_entry {
    char kind;  // 'A', 'E', 'C', 'P', 'B', or NUL for an older line
    std::string path;
    std::string unit;
    std::optional<std::string> entity;
};

// The entries, first line first; an added entry replaces what the index
// said about the same design unit: same name and kind, and for an
// architecture the same entity. Older lines know no kind: they stand for
// every unit of their name.
class IndexEntries {
public:
    void add(index_entry entry) {
        std::string key = fold(entry.unit);
        auto& same_name = by_unit_[key];
        for (auto it = same_name.begin(); it != same_name.end();) {
            if (replaces(entry, **it)) {
                entries_.erase(*it);
                it = same_name.erase(it);
            } else {
                ++it;
            }
        }
        entries_.push_front(std::move(entry));
        same_name.push_back(entries_.begin());
    }

    void drop_object(const std::string& path) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (absolute(it->path) == path) {
                auto& same_name = by_unit_[fold(it->unit)];
                std::erase(same_name, it);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

    const std::list<index_entry>& entries() const { return entries_; }

private:
    static bool replaces(const index_entry& added, const index_entry& old) {
        if (added.kind == '\0' || old.kind == '\0') return true;
        if (added.kind != old.kind) return false;
        if (added.kind != 'A') return true;
        return fold(added.entity.value_or("")) == fold(old.entity.value_or(""));
    }

    std::list<index_entry> entries_;
    std::unordered_map<std::string, std::vector<std::list<index_entry>::iterator>> by_unit_;
};

void read_previous(std::FILE* file, IndexEntries& entries) {
    std::uint32_t count;
    if (!read_index_count(file, count)) return;
    std::string line;
    for (std::uint32_t i = 0; i < count && read_index_line(file, line); ++i) {
        index_line parsed = parse_index_line(line);
        if (parsed.path.empty() || parsed.unit.empty()) continue;
        // A carried-over line keeps an entity field, empty or not.
        entries.add({parsed.kind, std::move(parsed.path), std::move(parsed.unit),
                     std::optional<std::string>(std::move(parsed.entity))});
    }
}

char kind_letter(int kind) {
    switch (kind) {
    case kind_architecture: return 'A';
    case kind_entity: return 'E';
    case kind_configuration: return 'C';
    case kind_package: return 'P';
    default: return 0;
    }
}

[[noreturn]] void write_failed() { fatal("writing library file"); }

bool put(std::FILE* file, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

void write_entries(std::FILE* file, const IndexEntries& entries) {
    auto count = static_cast<std::uint32_t>(entries.entries().size());
    unsigned char bytes[4] = {
        static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
        static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 24)};
    if (std::fwrite(bytes, 1, 4, file) != 4) write_failed();
    std::string line;
    for (const index_entry& e : entries.entries()) {
        line = e.path;
        line.push_back(static_cast<char>(index_unit_mark));
        line += e.unit;
        line.push_back(static_cast<char>(index_kind_mark));
        line.push_back(e.kind);
        if (e.entity) {
            line.push_back(' ');
            line += *e.entity;
        }
        line += "\r\n";
        if (!put(file, line)) write_failed();
    }
}

// The index file opened and locked exclusively for an update. The lock is
// taken on the file the path names right now: when another run replaced it
// while this one waited, the new file is locked instead. A missing index is
// created empty, which reads as no entries. Closing releases the lock.
class LockedIndex {
public:
    explicit LockedIndex(const std::string& path) {
        for (;;) {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
            if (fd_ < 0) write_failed();
            struct stat held, named;
            if (::fstat(fd_, &held) != 0 || !S_ISREG(held.st_mode)) write_failed();
            int locked;
            while ((locked = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {}
            if (locked != 0) write_failed();
            if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
                named.st_ino == held.st_ino)
                break;
            ::close(fd_);
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    ~LockedIndex() { ::close(fd_); }
    LockedIndex(const LockedIndex&) = delete;
    LockedIndex& operator=(const LockedIndex&) = delete;

    // The entries the file holds now.
    void read(IndexEntries& entries) const {
        int copy = ::dup(fd_);
        std::FILE* file = copy < 0 ? nullptr : ::fdopen(copy, "rb");
        if (!file) {
            if (copy >= 0) ::close(copy);
            write_failed();
        }
        read_previous(file, entries);
        std::fclose(file);
    }

private:
    int fd_ = -1;
};

}  // namespace

object_group* read_library_index(std::FILE* index, decl_node* library) {
    object_group* groups = nullptr;
    const std::string output = absolute(analyzer().files.object_path);
    std::uint32_t count = 0;
    read_index_count(index, count);
    std::unordered_map<int, object_group*> by_name;
    std::string line;
    for (std::uint32_t i = 0; i < count && read_index_line(index, line); ++i) {
        index_line parsed = parse_index_line(line);
        if (parsed.path.empty() || parsed.unit.empty()) continue;
        // A package body's file holds no unit of its own to load.
        if (parsed.kind == index_kind_package_body) continue;
        int unit = lookup_name(parsed.unit);
        std::string file = parsed.path;
        add_extension(file, "an");
        // The object file being written replaces what the index says of it.
        if (!output.empty() && absolute(file) == output) continue;
        std::optional<std::string> found = search_path(file);
        if (!found) continue;
        int name = lookup_name(*found);
        object_group*& group = by_name[name];
        if (!group) {
            group = new_object_group(name);
            group->next = groups;
            groups = group;
        }
        group->units.push_back(unit);
        group->entities.push_back(parsed.kind == 'A' ? parsed.entity : std::string());
    }
    library->flags |= library_flag::index_read;
    return groups;
}

void update_library_index(const std::string& index_name, const std::string& object_path,
                          decl_list* root, const std::vector<decl_node*>& bodies_apart,
                          StagedFile& object) {
    // Through a symbolic link to its target, so that the link stays.
    std::string target = write_target(index_file_name(index_name));
    std::string object_absolute = absolute(object_path);
    // Held from the read to the rename: parallel runs into one library
    // each see the entries of the runs before them.
    LockedIndex locked(target);
    IndexEntries entries;
    locked.read(entries);
    entries.drop_object(object_absolute);
    for (decl_cell* cell = root ? root->first : nullptr; cell; cell = cell->next) {
        decl_node* unit = cell->node;
        if (!unit) continue;
        char kind = kind_letter(unit->kind);
        if (!kind || unit->name == id_anonymous || unit->name == id_standard ||
            unit->name == id_textio)
            continue;
        index_entry entry{kind, object_path, get_name(unit->name), std::nullopt};
        if (unit->kind == kind_architecture) {
            decl_node* entity = unit->payload ? unit->as<architecture_payload>()->entity : nullptr;
            entry.entity = entity ? get_name(entity->name) : "";
        }
        entries.add(std::move(entry));
    }
    for (decl_node* package : bodies_apart)
        entries.add({index_kind_package_body, object_path, get_name(package->name), std::nullopt});
    StagedFile staged;
    if (!staged.open(target)) write_failed();
    write_entries(staged.stream(), entries);
    if (std::fflush(staged.stream()) != 0) write_failed();
    if (!object.commit()) fatal("C0144 : Error writing object file");
    if (!staged.commit()) write_failed();
}

std::string index_file_name(const std::string& name) {
    std::size_t slash = name.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return name.substr(0, start) + lower_copy(std::string_view(name).substr(start));
}

}  // namespace tarn
