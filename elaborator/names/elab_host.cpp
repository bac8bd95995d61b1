/*
 * Lets the design library core work on the elaborator's scopes, lookups and error handling by
 * forwarding the CoreHost calls to the free functions of this namespace. The class adds no state
 * of its own; what it hands out, such as the error placeholders, lives in the context behind
 * elab().
 */
#include "elaborator/names/elab_host.h"

#include "elaborator/driver/driver.h"
#include "elaborator/elab_context.h"
#include "elaborator/evaluator/evaluator.h"
#include "elaborator/names/scopes.h"

namespace tarn::elab {

// The elab:: qualifier is needed here and in the forwards below: an unqualified name would find
// the member function first and call itself without end.
void ElabHost::print_error(std::string_view text) { elab::print_error(text); }
void ElabHost::abort_compile() { elab::abort_compile(); }
decl_list* ElabHost::ident_scope(decl_node* node) { return elab::ident_scope(node); }
decl_node* ElabHost::find_decl(decl_list* list, int name) { return elab::find_decl(list, name); }
void ElabHost::add_to_scope(decl_node* node) { elab::add_to_scope(node); }
decl_list* ElabHost::new_decl_list() { return elab::new_decl_list(); }
void ElabHost::push_scope(decl_list* list, decl_node* owner) { elab::push_scope(list, owner); }
void ElabHost::pop_scope() { elab::pop_scope(); }
decl_node* ElabHost::declare(int name, int kind) { return elab::declare(name, kind); }
decl_node* ElabHost::declare_new(int name, int kind) { return elab::declare_new(name, kind); }
decl_node* ElabHost::lookup_ident(int name) { return elab::lookup_ident(name); }
decl_node* ElabHost::lookup_ident_kind(int name, int kind) {
    return elab::lookup_ident_kind(name, kind);
}
decl_node* ElabHost::lookup_subprogram(int name, int profile) {
    return elab::lookup_subprogram(name, profile);
}
decl_node* ElabHost::lookup_defined(int name) { return elab::lookup_defined(name); }
decl_node* ElabHost::error_type() { return elab().scopes.placeholders.error_type; }
// The core's error interface is the scopes' error_object, a different placeholder from the error
// type above.
decl_node* ElabHost::error_interface() { return elab().scopes.placeholders.error_object; }
value_record* ElabHost::attribute_value(int attribute, decl_node* prefix, expr_node* parameter) {
    // No qualifier is needed, as the free function has another name.
    return static_attribute_value(attribute, prefix, parameter);
}
value_record* ElabHost::static_array_aggregate(decl_node* aggregate) {
    return elab::static_array_aggregate(aggregate);
}

}  // namespace tarn::elab
