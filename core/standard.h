// The predefined packages STANDARD and TEXTIO of library std, built in
// memory at start-up through the host's scope operations.
//
// The build is a contract with every program that reads object files: the
// same declarations, in the same order, with the same name ids, kinds and
// profile numbers, in both language modes; object files refer to them by
// MARK records instead of carrying them.
#pragma once

namespace tarn {

struct decl_node;
struct expr_node;

// The nodes and expressions of the build that other code reads.
struct StandardCells {
    decl_node* universal_integer_type = nullptr;  // 127
    decl_node* universal_real_type = nullptr;     // 128
    decl_node* universal_string_type = nullptr;   // 130
    decl_node* standard_package = nullptr;
    decl_node* textio_package = nullptr;
    decl_node* integer_subtype = nullptr;
    decl_node* real_subtype = nullptr;
    decl_node* boolean_type = nullptr;
    decl_node* bit_type = nullptr;
    decl_node* time_type = nullptr;
    decl_node* string_type = nullptr;
    expr_node* one_expr = nullptr;   // INTEGER 1: direction of `to` ranges
    expr_node* zero_expr = nullptr;  // INTEGER 0: direction of `downto` ranges
    int vital_level0_id = 0;
    int vital_level1_id = 0;
};

// The cells of the installed core context.
StandardCells& standard();

// Builds STANDARD and TEXTIO in the current (root) region; leaves the scope
// stacks as it found them.
void init_standard();

// declare() of the host, then the predefined flag.
decl_node* declare_predefined(int name, int kind);

}  // namespace tarn
