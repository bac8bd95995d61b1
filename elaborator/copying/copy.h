// Private copies of a declaration region together with the statements that
// use it: every reference inside the copied statements and declarations to
// a declaration of the region is redirected to that declaration's copy,
// references to anything outside keep pointing to the shared source.
//
// Callers run the protocol in order:
//   1. copy_decl_list  the list structure (region owners duplicated at once)
//   2. mark_region or mark_locals  what is to be duplicated
//   3. copy_subtypes_list  types and initial values of the copies (optional)
//   4. copy_body  the statements; marked references yield copies
//   5. relink_region or copy_marked_list  the cells get the copies, the
//      sources lose their marks
// RegionCopy below runs the five steps for the common case.
#pragma once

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

// ---------------------------------------------------------------- regions
decl_list* copy_decl_list(decl_list* list, bool with_subprograms);
void mark_region(decl_list* list, bool with_subprograms);
// Interface objects, signals, instances, named constants and region owners.
void mark_locals(decl_list* list);
void copy_subtypes_list(decl_list* list);
stmt_record* copy_body(stmt_record* head);
void relink_region(decl_list* list);
decl_list* copy_marked_list(decl_list* list);

// ---------------------------------------------------------------- nodes and names
// The copy of a marked node (made on first use), an unmarked node itself.
decl_node* copy_node(decl_node* node);
// A new node with the source's words and its own payload, whatever the marks.
decl_node* fresh_node(decl_node* node);
// A name tree duplicated; its leaves through copy_node.
decl_node* copy_name(decl_node* node);
expr_node* copy_expr(expr_node* expr);
range_record* copy_range(range_record* range);
item_cell* copy_name_list(item_cell* first);
item_cell* copy_names(item_cell* first);
choice_record* copy_choice_list(choice_record* first);
decl_node* copy_instance_node(decl_node* instance);

// Clears a node's marks and copy word.
void clear_copy_marks(decl_node* node);

// The region of a region owner (block, generate, loop, process, kind 53).
decl_list* owned_region(decl_node* node);

// The whole protocol over one region and one statement list: the region
// copied with subprograms, marked, its types made its own, the body copied
// and the region relinked.
struct RegionCopy {
    decl_list* region;
    stmt_record* body;
};
RegionCopy copy_region_and_body(decl_list* region, stmt_record* body);

}  // namespace tarn::elab
