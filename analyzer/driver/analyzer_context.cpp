/*
 * Connects the design library core to the analyzer and records which analyzer context is in use.
 * The host methods forward the core's calls to the analyzer's functions, which work on the
 * installed context, so one must be installed before the core calls back. AnalyzerInstall
 * remembers the context it replaces, so guards can nest and must end in reverse order.
 */
#include "analyzer/driver/analyzer_context.h"

#include <cstdlib>

#include "analyzer/expressions/constant_aggregates.h"
#include "analyzer/semantics/range_queries.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/driver/driver.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/visibility.h"
#include "analyzer/libraries/libraries.h"

namespace tarn {

namespace context_detail {
// Kept out of the unnamed namespace because the inline analyzer() in the header reads it. Null
// means that nothing is installed.
AnalyzerContext* installed_analyzer = nullptr;
}  // namespace context_detail

namespace {
AnalyzerContext*& installed = context_detail::installed_analyzer;
}  // namespace

// The tarn:: prefix selects the free function; without it the method would call itself. The same
// holds for the forwarders below that share their target's name.
void AnalyzerHost::print_error(std::string_view text) { tarn::print_error(text); }

void AnalyzerHost::abort_compile() { tarn::abort_compile(); }
// The program exits next: the progress thread must not flush beside it.
void AnalyzerHost::out_of_memory() { analyzer().diagnostics.progress.stop(); }

decl_list* AnalyzerHost::new_decl_list() { return tarn::new_decl_list(); }
void AnalyzerHost::push_scope(decl_list* list, decl_node* owner) { tarn::push_scope(list, owner); }
void AnalyzerHost::pop_scope() { tarn::pop_scope(); }
decl_node* AnalyzerHost::find_decl(decl_list* list, int name) {
    return tarn::find_decl(list, name);
}
void AnalyzerHost::add_to_scope(decl_node* node) { tarn::add_to_scope(node); }
decl_node* AnalyzerHost::declare(int name, int kind) { return tarn::declare(name, kind); }
decl_node* AnalyzerHost::declare_new(int name, int kind) { return tarn::declare_new(name, kind); }
decl_list* AnalyzerHost::ident_scope(decl_node* node) { return tarn::ident_scope(node); }
decl_node* AnalyzerHost::lookup_ident(int name) { return tarn::lookup_ident(name); }
decl_node* AnalyzerHost::lookup_ident_kind(int name, int kind) {
    return tarn::lookup_ident_kind(name, kind);
}
decl_node* AnalyzerHost::lookup_subprogram(int name, int profile) {
    return tarn::lookup_subprogram(name, profile);
}
decl_node* AnalyzerHost::lookup_defined(int name) { return tarn::lookup_defined(name); }
decl_node* AnalyzerHost::error_type() { return error_nodes().error_type; }
decl_node* AnalyzerHost::error_interface() { return error_nodes().error_interface; }
void AnalyzerHost::empty_library_lists() { empty_visible_libraries(); }
value_record* AnalyzerHost::attribute_value(int attribute, decl_node* prefix,
                                            expr_node* parameter) {
    return attribute_value_by_id(attribute, prefix, parameter);
}

value_record* AnalyzerHost::static_array_aggregate(decl_node* aggregate) {
    return tarn::static_array_aggregate(aggregate);
}

// The core points to a member of this same object, so a copied context would refer to the wrong
// host.
AnalyzerContext::AnalyzerContext() { core.host = &host; }

namespace context_detail {
void analyzer_not_installed() {
    // Goes straight to stderr, because print_error works on the very context that is absent here.
    std::fputs("internal error: analyzer used before start-up\n", stderr);
    std::abort();
}
}  // namespace context_detail

AnalyzerInstall::AnalyzerInstall(AnalyzerContext& context)
    : previous_(installed), core_(context.core) {
    installed = &context;
}

// The analyzer pointer is restored first; the core_ member is destroyed after this body.
AnalyzerInstall::~AnalyzerInstall() { installed = previous_; }

}  // namespace tarn
