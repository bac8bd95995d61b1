// The one interface through which the design library core calls back into
// the program that carries it (the analyzer tarnc, later the elaborator
// tarnlink). The core never includes a header of its host: the host derives
// from CoreHost and installs itself in the CoreContext (core/context.h).
#pragma once

#include <string_view>

namespace tarn {

struct decl_list;
struct decl_node;

class CoreHost {
public:
    virtual ~CoreHost() = default;

    // Counts an error and prints it the host's way (the analyzer prefixes
    // the source position). `text` is the complete message with its code.
    virtual void print_error(std::string_view text) = 0;

    // The abort path of a fatal error: runs after the fatal message was
    // printed; reports "Aborting compile" and removes partial output.
    // fatal() exits with status 1 when this returns.
    virtual void abort_compile() = 0;

    // Scope operations of the code-stream writer. The defaults serve hosts
    // without scopes and end the program as a broken invariant.
    // The region (declaration list) of a named entity, by its kind.
    virtual decl_list* ident_scope(decl_node* node);
    // The declaration of `list` named `name` (none when there is none).
    virtual decl_node* find_decl(decl_list* list, int name);
    // Enters `node` at the front of the current region.
    virtual void add_to_scope(decl_node* node);

    // The scope and lookup operations the core needs (push_scope, pop_scope,
    // new_decl_list, find_decl, add_to_scope, declare, declare_new,
    // ident_scope, lookup_ident, lookup_ident_kind, lookup_subprogram,
    // lookup_defined, resolve_selected, name_prefix, reverse_chain,
    // static_array_aggregate) are added here by the work that builds the
    // scopes, the predefined packages and the object-file reader.
};

}  // namespace tarn
