// Stand-ins; see stand_ins.h. Each comment names what replaces it.
#include "analyzer/stand_ins.h"

#include "analyzer/analyzer_context.h"
#include "analyzer/diagnostics.h"
#include "analyzer/parser_primitives.h"
#include "core/memory.h"
#include "core/names.h"

namespace tarn {

namespace {
// The one open region of the stand-in scopes: the root region.
decl_list* current_region = nullptr;
}  // namespace

// Replaced by the scopes and declarative regions (analyzer/scopes*).
decl_list* new_decl_list() { return alloc_record<decl_list>(); }

// Replaced by the scopes: pushes a frame with a hash index. The stand-in
// only remembers the list as the current region.
void push_scope(decl_list* list, decl_node* owner) { current_region = list; }

// Replaced by the scopes: declare with the duplicate check (C0039). The
// stand-in enters the node at the front of the current region unchecked.
decl_node* declare(int name, int kind) {
    decl_node* node = new_node();
    node->name = name;
    node->kind = kind;
    alloc_payload(node);
    if (current_region) {
        decl_cell* cell = alloc_record<decl_cell>();
        cell->node = node;
        cell->next = current_region->first;
        current_region->first = cell;
    }
    return node;
}

// Replaced by the builder of STANDARD and TEXTIO (core/standard*). The
// stand-in declares nothing but interns the run-time names of the two
// packages in the builder's order, so that every later name gets the id the
// real build gives it and the object file's name table is the same.
void init_standard() {
    if (vhdl93_mode()) {
        for (const char* text : {"FILE_OPEN_KIND", "READ_MODE", "WRITE_MODE", "APPEND_MODE",
                                 "FILE_OPEN_STATUS", "OPEN_OK", "STATUS_ERROR", "NAME_ERROR",
                                 "MODE_ERROR", "FILE_OPEN", "External_Name", "Open_Kind",
                                 "Status", "FILE_CLOSE"})
            get_name_id(text);
    }
    get_name_id("VITAL_LEVEL0");
    get_name_id("VITAL_LEVEL1");
}

// Replaced by the range and attribute queries (analyzer/range_queries*),
// which also put a new constant in the place of error_constant.
void init_assertion_defaults() {}

// Replaced by the design-file grammar (analyzer/design_file*). Without the
// unit rules every token before the end of the file is reported and skipped
// as the real rules do for a file that holds no design unit: one syntax
// error "Not expecting" the first token, skipping to END OF FILE.
int design_file(const token_set* stop) {
    check_follow(stop);
    if (analyzer().scanner.last_token_line > 65535)
        print_warning("C0149 : Source-level debugging limited to files less than 65535 lines");
    return 1;
}

// Replaced by the entity and architecture rules (analyzer/entity*).
void check_region_end(decl_list* region) {}

// Replaced by the library index (analyzer/library_index*).
void update_library_index(const std::string& index_name, const std::string& object_path,
                          decl_list* root) {}

}  // namespace tarn
