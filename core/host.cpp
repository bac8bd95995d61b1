// Defaults of the host interface for hosts that lack an operation.
#include "core/host.h"

#include "core/files.h"

namespace tarn {

// No return statement is needed in these defaults because fatal() never returns. It reports
// through the installed host's print_error and abort_compile, which are pure virtual, so any
// concrete host has them.
decl_list* CoreHost::ident_scope(decl_node*) { fatal("C0034 : Internal error: ident_scope"); }

decl_node* CoreHost::find_decl(decl_list*, int) { fatal("C0034 : Internal error: find_decl"); }

void CoreHost::add_to_scope(decl_node*) { fatal("C0034 : Internal error: add_to_scope"); }

decl_list* CoreHost::new_decl_list() { fatal("C0034 : Internal error: new_decl_list"); }

void CoreHost::push_scope(decl_list*, decl_node*) { fatal("C0034 : Internal error: push_scope"); }

void CoreHost::pop_scope() { fatal("C0034 : Internal error: pop_scope"); }

decl_node* CoreHost::declare(int, int) { fatal("C0034 : Internal error: declare"); }

decl_node* CoreHost::declare_new(int, int) { fatal("C0034 : Internal error: declare_new"); }

decl_node* CoreHost::lookup_ident(int) { fatal("C0034 : Internal error: lookup_ident"); }

decl_node* CoreHost::lookup_ident_kind(int, int) {
    fatal("C0034 : Internal error: lookup_ident_kind");
}

decl_node* CoreHost::lookup_subprogram(int, int) {
    fatal("C0034 : Internal error: lookup_subprogram");
}

decl_node* CoreHost::lookup_defined(int) { fatal("C0034 : Internal error: lookup_defined"); }

// Ends the program like the scope defaults, so a caller never gets a null type back from here.
decl_node* CoreHost::error_type() { fatal("C0034 : Internal error: error_type"); }

decl_node* CoreHost::error_interface() { fatal("C0034 : Internal error: error_interface"); }

// Null is a regular answer here, meaning the value is not static, so a host without attribute
// evaluation can keep this default and the program goes on.
value_record* CoreHost::attribute_value(int, decl_node*, expr_node*) { return nullptr; }

// Null again means no constant value, not an error.
value_record* CoreHost::static_array_aggregate(decl_node*) { return nullptr; }

}  // namespace tarn
