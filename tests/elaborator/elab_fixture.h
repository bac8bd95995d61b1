// A fresh elaborator per test: its name table registered, its scopes made
// and, when asked, STANDARD and TEXTIO built; fatal() becomes an exception.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/memory.h"
#include "core/names.h"
#include "core/standard.h"
#include "elaborator/elab_context.h"
#include "elaborator/names/scopes.h"

namespace tarn::elab::testing {

struct FatalExit : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The elaborator's host with the abort path turned into an exception.
class TestHost final : public CoreHost {
public:
    void print_error(std::string_view text) override { elab::print_error(text); }
    void abort_compile() override { throw FatalExit("fatal"); }
    decl_list* ident_scope(decl_node* node) override { return elab::ident_scope(node); }
    decl_node* find_decl(decl_list* list, int name) override { return elab::find_decl(list, name); }
    void add_to_scope(decl_node* node) override { elab::add_to_scope(node); }
    decl_list* new_decl_list() override { return elab::new_decl_list(); }
    void push_scope(decl_list* list, decl_node* owner) override { elab::push_scope(list, owner); }
    void pop_scope() override { elab::pop_scope(); }
    decl_node* declare(int name, int kind) override { return elab::declare(name, kind); }
    decl_node* declare_new(int name, int kind) override { return elab::declare_new(name, kind); }
    decl_node* lookup_ident(int name) override { return elab::lookup_ident(name); }
    decl_node* lookup_ident_kind(int name, int kind) override {
        return elab::lookup_ident_kind(name, kind);
    }
    decl_node* lookup_subprogram(int name, int profile) override {
        return elab::lookup_subprogram(name, profile);
    }
    decl_node* lookup_defined(int name) override { return elab::lookup_defined(name); }
    decl_node* error_type() override { return elab().scopes.placeholders.error_type; }
    decl_node* error_interface() override { return elab().scopes.placeholders.error_object; }
};

class ElabTest : public ::testing::Test {
protected:
    explicit ElabTest(bool with_standard = false) : install_(context_) {
        context_.core.host = &host_;
        init_pools();
        register_predefined_names();
        init_scopes();
        if (with_standard) init_standard();
    }

    ElabContext context_;
    TestHost host_;
    ElabInstall install_;
};

}  // namespace tarn::elab::testing
