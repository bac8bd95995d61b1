// Visibility and overload resolution: which declaration a name denotes
// among those visible at a point (open regions innermost first, then the
// use-visible regions), with the preferences for the expected kind,
// attributes, enumeration literals by context type and subprograms by their
// actuals and context; undefined-name placeholders, signatures, the pure
// function check, resolution functions and the configuration-specification
// table of component binding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/semantics/scopes.h"

namespace tarn {

// Walks the visible declarations of one name through the frame indexes:
// open frames from the top down to the root, then use frames from the most
// recently pushed; within a frame, bucket order.
struct visible_iteration {
    int name = 0;
    const scope_frame* frame = nullptr;
    std::int32_t entry = -1;
    bool use_stack = false;  // frame belongs to the use-visibility stack
};
decl_node* visible_begin(visible_iteration& it, int name);
decl_node* visible_next(visible_iteration& it);

// The same in the order of the region lists (newest first), frame by frame:
// from a frame's index while it covers its list, else along the list.
struct visible_all_iteration {
    int name = 0;
    const scope_frame* frame = nullptr;
    const decl_cell* cell = nullptr;
    bool use_stack = false;
    bool indexed = false;                                      // `matches` holds the frame's nodes
    std::vector<std::pair<std::int32_t, decl_node*>> matches;  // rank, node
    std::size_t position = 0;
};
decl_node* visible_all_begin(visible_all_iteration& it, int name);
decl_node* visible_all_next(visible_all_iteration& it);

// While alive, the given declarations are not visible: a declaration's own
// name is not visible within its definition, so a lookup finds an outer
// homograph or nothing.
class HiddenWhileDefined {
public:
    explicit HiddenWhileDefined(const std::vector<decl_node*>& nodes);
    explicit HiddenWhileDefined(decl_node* node)
        : HiddenWhileDefined(std::vector<decl_node*>{node}) {}
    ~HiddenWhileDefined();
    HiddenWhileDefined(const HiddenWhileDefined&) = delete;
    HiddenWhileDefined& operator=(const HiddenWhileDefined&) = delete;

private:
    std::size_t count_;
};

// Declares `name` with `kind` in the current region so that an undefined
// name is reported once; within the declaration of that name itself the
// node stays undeclared.
decl_node* declare_undefined(int name, int kind);

decl_node* lookup_ident(int name);
decl_node* lookup_ident_kind(int name, int kind);
// As lookup_ident / lookup_ident_kind; when nothing is found, a placeholder
// declared in the current region and "C0044 : %s is an undefined identifier".
decl_node* lookup_defined(int name);
decl_node* lookup_kind_defined(int name, int kind);
// "C0044 : <name> is an undefined <word>".
void report_undefined_name(const char* name, const char* word = "identifier");
// Only the root region and the use-visible regions are searched.
decl_node* lookup_outermost(int name);
decl_node* lookup_subprogram(int name, int profile);
decl_node* resolve_enum_literal(int name);

// A nonobject alias replaced by what it denotes; other nodes unchanged.
decl_node* unalias(decl_node* node);

decl_node* resolve_subprogram(decl_node* prefix, int name, item_cell* associations,
                              bool function_wanted);
// Prints `message` followed by the types of the actuals: " [t1, t2]".
void report_candidates(std::string message, const item_cell* associations);
bool match_actuals(const item_cell* formals, const item_cell* associations, bool predefined);
bool same_count(const item_cell* a, const item_cell* b);
int context_position(decl_node* type);
decl_node* context_type(decl_node* type);
decl_node* find_same_profile(int name, const item_cell* formals, const decl_node* result);

// A signature: parameter type marks (none for an empty list) and result.
struct signature_record {
    item_cell* parameters = nullptr;
    decl_node* result = nullptr;
};
decl_node* resolve_signature(decl_node* declaration, const signature_record& signature);

void check_pure_access(decl_node* name);
decl_node* find_resolution_function(int name, decl_node* type);
decl_node* attribute_name(int name);
bool default_expr(const decl_node* formal);
decl_node* find_architecture(const decl_node* entity, int architecture);

void build_spec_table();
void add_spec(decl_node* spec);
decl_node* find_config_spec(int label, int component);
void free_spec_table();
decl_node* find_spec_in_regions(int label, int component);

}  // namespace tarn
