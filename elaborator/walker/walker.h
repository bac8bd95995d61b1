// The statement walker and the rewriting of names, expressions and
// declarations that every elaboration pass applies (the pass code in
// ElabState::pass decides what each pass does).
//
// Rewriting operations take the slot that holds a name or expression so
// that they can put a replacement in it. Statement rewrites remove, replace
// or insert statements by changing the next link of prev_stmt (the
// statement before the one being walked); the walk goes on with whatever
// that link holds afterwards.
#pragma once

#include <functional>

namespace tarn {
struct choice_record;
struct decl_list;
struct decl_node;
struct expr_node;
struct item_cell;
struct range_record;
struct stmt_record;
}  // namespace tarn

namespace tarn::elab {

// Statement kinds that only the elaborator makes (the others are the code
// stream's, core/code_stream.h).
enum elab_statement_kind : int {
    op_dropped_assignment = 30,
    op_kept_instance = 34,    // an instance kept at elaboration level 0
    op_shared_instance = 35,  // an instance of a shared architecture at level 1
};

// Walks a statement list (its dummy head) in the current pass.
void scan(stmt_record* head);
// Walks a list calling `act` on each statement, with prev_stmt and the
// context text set; the continuation rule above decides what comes next.
void walk_list(stmt_record* head, const std::function<void(stmt_record*)>& act);

// A new statement with the source file and line of `model`.
stmt_record* new_statement_at(const stmt_record* model, int opcode, void* operands);

// Statement rewrites on prev_stmt, for the statement being walked.
// Unlinks it.
void remove_current(stmt_record* stmt);
// Puts the list first..last in its place.
void replace_current(stmt_record* stmt, stmt_record* first, stmt_record* last);
// Puts `first..last` in front of it; they are walked next.
void insert_before_current(stmt_record* first, stmt_record* last);

void scan_id(decl_node** slot);
void scan_decl(decl_node** slot);
void scan_region(decl_list* region);
void scan_expr(expr_node** slot);
void scan_range(range_record* range);
void scan_choices(choice_record* first);
void scan_name_list(item_cell* first);
item_cell* scan_signal_list(item_cell* first);
void scan_target(decl_node** slot);
bool is_open_target(decl_node* name);

// Indexes the global region for pass 4, which puts each package's own
// declaration in place of the copies other object files carry of it.
void index_global_declarations();

// The attribute specifications that name `node`, newest first (pass 4).
item_cell* attribute_list(decl_node* node);

// The pass code for the lifetime of the guard.
class PassGuard {
public:
    explicit PassGuard(int pass);
    ~PassGuard();
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;

private:
    int previous_;
};

}  // namespace tarn::elab
