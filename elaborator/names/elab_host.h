// tarnlink as the host of the design library core (core/host.h): scopes,
// lookups, the error printer and the abort path of the elaborator.
#pragma once

#include "core/host.h"

namespace tarn::elab {

class ElabHost : public CoreHost {
public:
    void print_error(std::string_view text) override;
    void abort_compile() override;
    decl_list* ident_scope(decl_node* node) override;
    decl_node* find_decl(decl_list* list, int name) override;
    void add_to_scope(decl_node* node) override;
    decl_list* new_decl_list() override;
    void push_scope(decl_list* list, decl_node* owner) override;
    void pop_scope() override;
    decl_node* declare(int name, int kind) override;
    decl_node* declare_new(int name, int kind) override;
    decl_node* lookup_ident(int name) override;
    decl_node* lookup_ident_kind(int name, int kind) override;
    decl_node* lookup_subprogram(int name, int profile) override;
    decl_node* lookup_defined(int name) override;
    decl_node* error_type() override;
    decl_node* error_interface() override;
    value_record* attribute_value(int attribute, decl_node* prefix, expr_node* parameter) override;
    value_record* static_array_aggregate(decl_node* aggregate) override;
};

}  // namespace tarn::elab
