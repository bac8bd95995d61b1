// Defaults of the host interface for hosts that lack an operation.
#include "core/host.h"

#include "core/files.h"

namespace tarn {

decl_list* CoreHost::ident_scope(decl_node*) { fatal("C0034 : Internal error: ident_scope"); }

decl_node* CoreHost::find_decl(decl_list*, int) { fatal("C0034 : Internal error: find_decl"); }

void CoreHost::add_to_scope(decl_node*) { fatal("C0034 : Internal error: add_to_scope"); }

}  // namespace tarn
