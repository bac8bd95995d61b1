// Outlining of process bodies (-oa): the body of a process that waits only
// at its start or its end and holds more than six statements moves into a
// new procedure named "outline", and the process calls it between its
// boundary waits. The procedure is a body of its own, bound, walked and
// written like any other.
#pragma once

#include <cstdint>

namespace tarn {
struct stmt_record;
}

namespace tarn::elab {

struct elab_unit;

// Outlines the processes of every architecture of the loaded-unit list
// (from `first`) that came from the object file `origin`.
void outline_file(elab_unit* first, std::int32_t origin);
// Outlines each process statement of an architecture's statement list;
// nested blocks are not entered.
void outline_processes(stmt_record* head, elab_unit* architecture);
// The size of the statements from `first` to the end of its list: one per
// statement plus the sizes of the lists it holds.
int count_stmts(const stmt_record* first);
// The wait statements directly in a list (its dummy head).
int count_waits(const stmt_record* head);

}  // namespace tarn::elab
