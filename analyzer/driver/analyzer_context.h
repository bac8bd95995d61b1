// The state of the analyzer, in one explicit object.
//
// tarnc makes one AnalyzerContext (which carries the design library core's
// context and is its host) and installs it with AnalyzerInstall; the
// analyzer's free functions (next_token, print_error, expect, sets() ...)
// work on the installed context. Tests install a fresh one per test.
#pragma once

#include "analyzer/driver/code_files.h"
#include "analyzer/driver/driver_state.h"
#include "analyzer/expressions/association_state.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/libraries/library_state.h"
#include "analyzer/semantics/root_scope_state.h"
#include "analyzer/semantics/scope_state.h"
#include "analyzer/semantics/type_context_state.h"
#include "analyzer/semantics/visibility_state.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/syntax/diagnostics_state.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/syntax/scanner.h"
#include "analyzer/units/binding_state.h"
#include "analyzer/units/design_unit_state.h"
#include "analyzer/units/subprogram_state.h"
#include "core/context.h"
#include "core/host.h"

namespace tarn {

// The analyzer's side of the core's host interface. A test driver may
// derive from it to watch messages or to leave the abort path its own way.
class AnalyzerHost : public CoreHost {
public:
    void print_error(std::string_view text) override;
    void abort_compile() override;
    void out_of_memory() override;

    decl_list* new_decl_list() override;
    void push_scope(decl_list* list, decl_node* owner) override;
    void pop_scope() override;
    decl_node* find_decl(decl_list* list, int name) override;
    void add_to_scope(decl_node* node) override;
    decl_node* declare(int name, int kind) override;
    decl_node* declare_new(int name, int kind) override;
    decl_list* ident_scope(decl_node* node) override;
    decl_node* lookup_ident(int name) override;
    decl_node* lookup_ident_kind(int name, int kind) override;
    decl_node* lookup_subprogram(int name, int profile) override;
    decl_node* lookup_defined(int name) override;
    decl_node* error_type() override;
    decl_node* error_interface() override;
    void empty_library_lists() override;
    value_record* attribute_value(int attribute, decl_node* prefix, expr_node* parameter) override;
    value_record* static_array_aggregate(decl_node* aggregate) override;
};

class AnalyzerContext {
public:
    AnalyzerContext();
    AnalyzerContext(const AnalyzerContext&) = delete;
    AnalyzerContext& operator=(const AnalyzerContext&) = delete;

    AnalyzerHost host;
    CoreContext core;  // its host is `host`

    AnalyzerSettings settings;
    AnalyzerFiles files;
    Diagnostics diagnostics;
    Scanner scanner;
    ParserSets parser_sets;
    ErrorNodes error_nodes;
    CodeFiles code_files;
    ScopeState scopes;
    VisibilityState visibility;
    DesignUnitState units;
    LibraryState libraries;
    SubprogramState subprograms;
    TypeContext type_context;
    ExpressionState expressions;
    StatementState statements;
    AssociationState associations;
    BindingState binding;
    bool aborting = false;  // the abort path has started
};

namespace context_detail {
extern AnalyzerContext* installed_analyzer;
[[noreturn]] void analyzer_not_installed();
}  // namespace context_detail

// The installed analyzer context; inline, as the core's.
inline AnalyzerContext& analyzer() {
    if (!context_detail::installed_analyzer) [[unlikely]]
        context_detail::analyzer_not_installed();
    return *context_detail::installed_analyzer;
}

// Installs an analyzer context and its core context for the lifetime of the
// guard, restoring the ones installed before.
class AnalyzerInstall {
public:
    explicit AnalyzerInstall(AnalyzerContext& context);
    ~AnalyzerInstall();
    AnalyzerInstall(const AnalyzerInstall&) = delete;
    AnalyzerInstall& operator=(const AnalyzerInstall&) = delete;

private:
    AnalyzerContext* previous_;
    CoreInstall core_;
};

inline bool vhdl93_mode() { return core().vhdl93_mode; }

}  // namespace tarn
