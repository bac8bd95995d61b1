// The elaboration sequence: the top unit and everything it depends on are
// loaded and bound, then the statement walker runs its passes over them.
#pragma once

#include <optional>
#include <string>

namespace tarn {
struct decl_list;
struct stmt_record;
}  // namespace tarn

namespace tarn::elab {

// 1 when elaboration succeeded, 0 otherwise.
int elaborate(const std::string& entity, const std::optional<std::string>& architecture);
void scan_pass1(decl_list* region, stmt_record* statements);
void scan_pass2(decl_list* region, stmt_record* statements);

}  // namespace tarn::elab
