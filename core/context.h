// The state of the design library core, in one explicit object.
//
// Code reaches it through core(): the host program makes one CoreContext at
// start-up and installs it (CoreInstall, or install_core); the core's free
// functions (lookup_name, get_set, new_node, fatal, search_open, bscanf ...)
// all work on the installed context. Tests install a fresh context per test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/name_table.h"
#include "core/object_reader.h"
#include "core/pool.h"
#include "core/standard.h"
#include "core/token_set.h"

namespace tarn {

class CoreHost;

class CoreContext {
public:
    CoreContext();
    ~CoreContext();
    CoreContext(const CoreContext&) = delete;
    CoreContext& operator=(const CoreContext&) = delete;

    // ------------------------------------------------ host and settings
    CoreHost* host = nullptr;
    bool vhdl93_mode = true;                 // language byte, STANDARD, ...
    std::optional<std::string> search_path;  // -L setting; none: VHDLPATH
    std::optional<std::string> program_dir;  // set by find_program_dir
    // Set by the host's abort path; the object-file reader and writer then
    // stop at the next record with "User requested abort".
    bool user_abort = false;

    // ------------------------------------------------ names
    // The name table; a host may replace it with its own variant.
    NameTable& names() { return *names_; }
    void set_name_table(std::unique_ptr<NameTable> table) { names_ = std::move(table); }
    StringLiterals literals;

    // ------------------------------------------------ memory and nodes
    std::int32_t object_counter = 1;  // next object id
    std::int32_t current_origin = 0;  // name id of the file being loaded
    std::int32_t current_unit = 0;    // name id of the current design unit
    bool pool_switch = false;         // mem_alloc from the chunk pool
    pool_chunk pool{};                // the chunk records are cut from
    pool_chunk cell_pool{};           // the chunk declaration cells are cut from
    ChunkSource chunk_source;         // memory of the pool's chunks
    PoolCollector collector;          // reclaimed runs, collection figures

    // ------------------------------------------------ STANDARD and TEXTIO
    StandardCells standard;

    // ------------------------------------------------ token sets
    TokenSetPool token_sets;

    // ------------------------------------------------ static evaluation
    // On: the globally static test (operators and generic constants count
    // as static); off only inside locally_static.
    bool global_static_mode = true;

    // ------------------------------------------------ object files
    std::FILE* current_object = nullptr;  // read by bscanf
    ObjectReaderState reader;             // object-file and code-stream readers

    // ------------------------------------------------ code stream and object writer
    std::FILE* code_stream = nullptr;  // where the code-stream writers write
    bool local_references = false;     // every reference as a local object id
    // Declarations the code stream named by object id (local references
    // written while local_references is off); the object writer gives each
    // a record. A design names hundreds of thousands: a deque grows without
    // copying them, and without holding two copies at once.
    std::deque<decl_node*> code_references;
    // One bit per object id: the node is in code_references already.
    std::vector<std::uint64_t> code_referenced;
    bool renumbering = false;          // object ids from 1 in each written file
    std::int32_t default_library = 0;  // origin given to written nodes of origin 0
    bool header_only = false;          // units written without their regions

private:
    std::unique_ptr<NameTable> names_;
};

namespace context_detail {
extern CoreContext* installed_core;
[[noreturn]] void core_not_installed();
}  // namespace context_detail

// The installed context. Using the core without one is a programming error
// (checked with an assertion-like abort). Inline: nearly every core function
// reaches it.
inline CoreContext& core() {
    if (!context_detail::installed_core) [[unlikely]]
        context_detail::core_not_installed();
    return *context_detail::installed_core;
}
// The installed context, or nullptr before start-up.
CoreContext* installed_core();
void install_core(CoreContext* context);

// Installs a context for the lifetime of the guard and restores the one
// installed before.
class CoreInstall {
public:
    explicit CoreInstall(CoreContext& context);
    ~CoreInstall();
    CoreInstall(const CoreInstall&) = delete;
    CoreInstall& operator=(const CoreInstall&) = delete;

private:
    CoreContext* previous_;
};

// Points the code-stream writers at `stream` for the lifetime of the guard
// and restores the previous stream.
class CodeStreamSwitch {
public:
    explicit CodeStreamSwitch(std::FILE* stream);
    ~CodeStreamSwitch();
    CodeStreamSwitch(const CodeStreamSwitch&) = delete;
    CodeStreamSwitch& operator=(const CodeStreamSwitch&) = delete;

private:
    std::FILE* previous_;
};

// Sets the current object file for the lifetime of the guard (nested
// reads of other object files) and restores the previous one.
class CurrentObjectFile {
public:
    explicit CurrentObjectFile(std::FILE* file);
    ~CurrentObjectFile();
    CurrentObjectFile(const CurrentObjectFile&) = delete;
    CurrentObjectFile& operator=(const CurrentObjectFile&) = delete;

private:
    std::FILE* previous_;
};

}  // namespace tarn
