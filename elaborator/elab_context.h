// The state of one elaborator run, in one explicit object: the core context
// it hosts, the options of the command line, the diagnostics, the scope
// stack, the loaded units and the state of the elaboration passes.
//
// Code reaches it through elab(); tarnlink makes one ElabContext and
// installs it (ElabInstall), tests install a fresh one per test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/context.h"
#include "core/staged_file.h"
#include "elaborator/evaluator/eval_state.h"
#include "elaborator/names/elab_host.h"
#include "elaborator/vital/vital_state.h"

namespace tarn {

struct code_unit;
struct decl_cell;
struct decl_list;
struct decl_node;
struct item_cell;
struct stmt_record;

namespace elab {

// ---------------------------------------------------------------- options
struct ElabOptions {
    bool specialise = false;         // -ss; -nss clears it
    bool lift = false;               // -fs, -sim
    bool flatten = false;            // -fn, -sim: pass 9
    bool flatten_generated = false;  // -fb: pass 9
    bool skip_resolution = false;    // -rr
    bool unroll_loops = false;       // -ul: pass 5
    bool inline_calls = false;       // -si: pass 6
    bool extra_sweep = false;        // -sr, -si: pass 7
    bool static_reduction = true;    // -nrs clears it
    bool outline = false;            // -oa
    bool sdf = false;                // -sdf
    bool optimise = true;            // -O0 clears it
    int level = 2;                   // -D
    bool automatic_level = true;     // -D clears it
    int sdf_choice = 2;              // -min 1, -avg 2, -max 3
};

// ---------------------------------------------------------------- driver
struct ElabDriver {
    std::string output_name;  // as given
    StagedFile output;        // replaces output_name after an error-free run
    std::string entity_name;
    std::optional<std::string> architecture_name;
    std::string sdf_file;
    std::string sdf_instance;     // empty: the top block
    std::string object_name;      // as given, with "an" added
    std::string object_path;      // where the file search found it
    std::FILE* object = nullptr;  // the checked top object file
    std::string source_path;      // from its header
};

// ---------------------------------------------------------------- diagnostics
struct ElabDiagnostics {
    int error_count = 0;
    int warning_count = 0;
    bool warnings = true;
    std::string context_text;  // "file(line)" of the statement walked
};

// ---------------------------------------------------------------- scopes
struct scope_frame {
    decl_list* list;
    decl_node* owner;   // none for the root frame
    scope_frame* next;  // the outer frame
};

// The anonymous nodes that stand for what cannot be determined.
struct PlaceholderNodes {
    decl_node* error_type = nullptr;
    decl_node* subprogram = nullptr;
    decl_node* component = nullptr;
    decl_node* signal = nullptr;
    decl_node* error_object = nullptr;
    decl_node* entity = nullptr;
    decl_node* package = nullptr;
    decl_node* unit = nullptr;
    decl_node* attribute = nullptr;
};

struct ElabScopes {
    scope_frame* top = nullptr;        // scope stack
    scope_frame* use_top = nullptr;    // use-visibility stack (stays empty)
    scope_frame* third_top = nullptr;  // third stack (stays empty)
    // The one visible-declaration iterator.
    scope_frame* frame = nullptr;
    decl_cell* cell = nullptr;
    int stack = 3;  // 0 .. 2, 3 finished
    PlaceholderNodes placeholders;
};

// ---------------------------------------------------------------- units
// One loaded unit or subprogram body.
struct elab_unit {
    std::int32_t origin;  // object file it came from; 0 for the files opened first
    std::int32_t state;   // package: 1 once bound; body: pass of its last walk
    std::uint32_t flags;  // unit_reached, unit_called_by_kernel
    decl_node* node;
    stmt_record* statements;  // list head, or none
    elab_unit* next;          // loaded-unit list
    elab_unit* bucket_next;   // code-unit index
};
constexpr std::uint32_t unit_reached = 1;
// A body the simulator calls itself (a resolution function): kept in the
// image even when every call in the design was inlined.
constexpr std::uint32_t unit_called_by_kernel = 2;

struct pending_unit {
    decl_node* node;
    decl_list* region;  // instances waiting for an architecture
    stmt_record* statements;
    pending_unit* next;
};

// The earliest time among the object files that refer to `origin`.
struct unit_time {
    std::int32_t origin;
    std::time_t time;
    std::string referrer;
    unit_time* next;
};

struct loaded_file {
    std::int32_t origin;
    decl_list* declarations;
    loaded_file* next;
};

struct ElabUnits {
    static constexpr int bucket_count = 2048;
    elab_unit* buckets[bucket_count] = {};
    elab_unit* first = nullptr;   // loaded-unit list
    elab_unit* cursor = nullptr;  // last indexed unit
    pending_unit* pending = nullptr;
    pending_unit* pending_tail = nullptr;
    unit_time* times = nullptr;
    loaded_file* files = nullptr;
    bool time_checks = true;
    std::string current_file;  // object file being processed
    std::time_t current_time = 0;
    std::int32_t statements_file = 0;  // source path id of its statements
};

// ---------------------------------------------------------------- passes
// Record of one bound package (the global region's order).
struct used_package {
    std::int32_t order;
    decl_node* package;
    decl_cell* objects;  // constants, signals, variables, interface objects
    used_package* previous;
    used_package* next;
};

// A per-instance architecture copy: the generic map of the instance it was
// made for, and the copy's block statement.
struct instance_copy {
    item_cell* key;
    stmt_record* block_statement;
};

struct ElabState {
    elab_unit* root = nullptr;
    elab_unit* top_entity = nullptr;
    elab_unit* top_architecture = nullptr;
    std::list<elab_unit*> bodies_a;  // bodies read from code sections, newest first
    std::list<elab_unit*> bodies_b;  // other bodies, newest first
    std::int32_t loading_origin = 0;
    int pass = 0;
    used_package* packages = nullptr;
    // The statement walker.
    stmt_record* prev_stmt = nullptr;
    decl_node* last_return_type = nullptr;
    bool walking_called_body = false;
    bool descend_called_bodies = true;  // off while a specialised copy is folded
    bool in_declarations = false;       // a region's declarations are rewritten
    // Specialised copies: each subprogram's next copy on its chain.
    std::unordered_map<const decl_node*, decl_node*> specialisations;
    // The subprograms whose calls are being inlined, innermost last.
    std::vector<decl_node*> inlining;
    bool inline_expressions_only = false;  // the outer call gives no room for statements
    bool inlined = false;  // pass 6 has run: the option passes skip the bodies
    // Pass 6 left a call of a collected body in place.
    bool calls_left = false;
    decl_node* open_node = nullptr;  // stands for an open actual
    // The entity whose instance is being copied: an architecture of another
    // object file names its generics and ports by outside references.
    decl_node* copied_entity = nullptr;
    // The attribute specifications naming each declaration, newest first
    // (collected in pass 4).
    std::unordered_map<decl_node*, item_cell*> attribute_lists;
    // The declarations of the global region by name, unit, origin and kind,
    // for the copies other object files carry of them (pass 4).
    std::unordered_map<std::uint64_t, decl_node*> global_declarations;
    int file_open_id = 0;
    int file_close_id = 0;
    VitalState vital;  // the VITAL rewrites
    int outline_count = 0;  // profile of the next "outline" procedure
    // Lifting of up-level references: the objects collected in pass 11, the
    // subprogram whose calls pass 12 extends, the actuals it adds and the
    // calls already extended for it.
    std::vector<decl_node*> uplevel_refs;
    decl_node* lift_target = nullptr;
    std::vector<decl_node*> lifted_actuals;
    std::unordered_set<const void*> extended_calls;
    // The architecture copies of kept instances, by architecture, newest first.
    std::unordered_map<decl_node*, std::list<instance_copy>> instance_copies;
    // Copies whose generics with static actuals are constants of the copy:
    // its generates read them. Those actuals are no ports of the copy.
    std::unordered_set<const decl_node*> copies_with_generic_values;
};

class ElabContext {
public:
    ElabContext();
    ElabContext(const ElabContext&) = delete;
    ElabContext& operator=(const ElabContext&) = delete;

    CoreContext core;
    ElabHost host;
    ElabOptions options;
    ElabDriver driver;
    ElabDiagnostics diagnostics;
    ElabScopes scopes;
    ElabUnits units;
    ElabState state;
    EvalState evaluation;
};

ElabContext& elab();

// Installs a context (and its core context) for the lifetime of the guard.
class ElabInstall {
public:
    explicit ElabInstall(ElabContext& context);
    ~ElabInstall();
    ElabInstall(const ElabInstall&) = delete;
    ElabInstall& operator=(const ElabInstall&) = delete;

private:
    ElabContext* previous_;
    CoreInstall core_;
};

}  // namespace elab
}  // namespace tarn
