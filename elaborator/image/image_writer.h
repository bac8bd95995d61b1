// The design image: the name table, a unit table of the top architecture,
// the top entity and the package "global", the declaration records with
// every reference local to the file, and the code section.
#pragma once

namespace tarn {
struct stmt_record;
}

namespace tarn::elab {

void write_design();
void write_image();
// One statement list, ended by -1.
void dump_stmt(stmt_record* head);
// The line word of a statement: the file name id in the high half and the
// line in the low half, each clamped to 16 bits.
int line_word(int file, int line);

}  // namespace tarn::elab
