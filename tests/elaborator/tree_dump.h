// A compact text of the elaborator's statement trees and declaration
// regions, for tests that check what a pass made of a design: one line per
// declaration and per statement, nested lists indented by two blanks.
//
//   procedure inner (x:1, v:3)       formals with their mode bits
//   constant k = 4                   a constant with its value or expression
//   call inner (a, b + 1)            calls with their actuals
//   v := (a + 1) * 2                 assignments; nested operations in ( )
//   if c / elsif d / else            branches, their statements indented
//   block b generic (g) generic map (g => 3)
//     decl signal s                  a nested region's declarations
//
// Names print by their text, anonymous constants by their value, so the text
// does not change with object ids or addresses.
#pragma once

#include <string>

namespace tarn {
struct decl_list;
struct decl_node;
struct expr_node;
struct stmt_record;
}  // namespace tarn

namespace tarn::elab::testing {

// A name, a literal or a name tree (selected, indexed, slice, attribute,
// association, aggregate, call).
std::string name_text(const decl_node* node);
std::string expr_text(const expr_node* expr);
// One declaration: its kind, its name and what matters to the passes
// (formals with mode bits, values, generics and ports of blocks).
std::string declaration_text(const decl_node* node);
// Every declaration of a region, one per line, in region order.
std::string region_text(const decl_list* region, int indent = 0);
// A statement list (its dummy head), one line per statement.
std::string body_text(const stmt_record* head, int indent = 0);
// The region of a subprogram, block, process or design unit, then its body.
std::string unit_text(const decl_node* owner, const stmt_record* body);

}  // namespace tarn::elab::testing
