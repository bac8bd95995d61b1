// The one interface through which the design library core calls back into
// the program that carries it (the analyzer tarnc; the elaborator tarnlink
// is its other host). The core never includes a header of its host: the host derives
// from CoreHost and installs itself in the CoreContext (core/context.h).
#pragma once

#include <string_view>

namespace tarn {

struct decl_list;
struct decl_node;
struct expr_node;
struct value_record;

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

    // Memory is exhausted and the program ends at once: removes partial
    // output, best effort and without allocating; nothing by default.
    virtual void out_of_memory() {}

    // Scope operations of the code-stream writer. The defaults serve hosts
    // without scopes and end the program as a broken invariant.
    // The region (declaration list) of a named entity, by its kind.
    virtual decl_list* ident_scope(decl_node* node);
    // The declaration of `list` named `name` (none when there is none).
    virtual decl_node* find_decl(decl_list* list, int name);
    // Enters `node` at the front of the current region.
    virtual void add_to_scope(decl_node* node);

    // The other scope and lookup operations the core needs: the analyzer
    // supplies its scopes and visibility rules.
    virtual decl_list* new_decl_list();
    virtual void push_scope(decl_list* list, decl_node* owner);
    virtual void pop_scope();
    virtual decl_node* declare(int name, int kind);
    virtual decl_node* declare_new(int name, int kind);
    virtual decl_node* lookup_ident(int name);
    virtual decl_node* lookup_ident_kind(int name, int kind);
    virtual decl_node* lookup_subprogram(int name, int profile);
    virtual decl_node* lookup_defined(int name);

    // The type that matches every type, given to what has no proper type.
    virtual decl_node* error_type();
    // The placeholder interface object that stands for a name that denotes
    // no object.
    virtual decl_node* error_interface();
    // Empties the host's lists of visible and opened libraries (the build of
    // STANDARD starts with it); nothing by default.
    virtual void empty_library_lists() {}

    // Static values for the constant folder. The value of a predefined
    // attribute (LEFT, RIGHT, HIGH, LOW, LENGTH, the direction attribute,
    // BEHAVIOR, STRUCTURE: `attribute` is its name id) of `prefix` for the
    // dimension `parameter`; none when it is not static. None by default.
    virtual value_record* attribute_value(int attribute, decl_node* prefix, expr_node* parameter);
    // The constant value of a static array aggregate (kind 35) of a
    // constrained array type; none by default.
    virtual value_record* static_array_aggregate(decl_node* aggregate);
};

}  // namespace tarn
