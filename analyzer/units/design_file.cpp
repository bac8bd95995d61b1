/*
 * Parses a source file as a sequence of design units by recursive descent. For each unit,
 * design_unit first runs context_clause, which rebuilds the list of visible libraries and returns
 * a chain of use items, then hands that chain to library_unit, which picks the rule for the unit
 * from its first token. Every rule takes a set of tokens at which error recovery may stop, widens
 * it in a local copy for the parts it parses, and checks at its end that an allowed token follows.
 * Scopes are cleared after each library unit, so units share only what the libraries hold.
 */
#include "analyzer/units/design_file.h"

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/units/configurations.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/semantics/scopes.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/pool.h"
#include "core/standard.h"
#include "analyzer/libraries/libraries.h"
#include "analyzer/units/packages.h"
#include "analyzer/syntax/rule_support.h"

namespace tarn {

namespace {

constexpr int max_debug_lines = 65535;

// dst := a | b.
void unite(token_set* dst, const token_set* a, const token_set* b) { set_union(a, b, dst); }

// Returns the address of the null link that ends the chain. For an empty chain that is the head
// pointer itself, so appending is one assignment in either case.
use_item** chain_end(use_item** link) {
    while (*link) link = &(*link)->next;
    return link;
}

// With -O the working library can also be named `work`: a second entry of
// that name sharing its units goes to the head of the visible list.
void name_working_library_work(library_entry* working) {
    library_entry* work = alloc_record<library_entry>();
    work->name = id_work;
    work->groups = working->groups;
    work->units = working->units;
    // The current list must be fetched before the next line empties it; it then follows behind the
    // new entry, which becomes the head.
    work->next = get_libraries();
    empty_visible_libraries();
    append_library(work);
    // The entry alone serves the library list; the declared node lets a selected name such as
    // work.pkg be resolved, with the units of the working library as its region.
    decl_node* library = declare_new(id_work, kind_library);
    library->as<region_payload>()->region = working->units;
}

}  // namespace

int design_file(const token_set* stop) {
    const ParserSets& s = sets();
    LocalSet units;
    // The start tokens of a design unit join the stop set, so after an error in one unit the
    // parser can resume at the next.
    unite(units, s.first_design_unit, stop);
    design_unit(units);
    while (set_member(s.first_design_unit, token_kind())) {
        // What the finished unit no longer needs is reused by the next.
        collect_pool_when_due();
        design_unit(units);
    }
    if (analyzer().scanner.last_token_line > max_debug_lines)
        print_warning("C0149 : Source-level debugging limited to files less than 65535 lines");
    check_follow(stop);
    return 1;
}

int design_unit(const token_set* stop) {
    LocalSet context;
    unite(context, sets().first_library_unit, stop);
    // Cleared before parsing so that nothing from the previous unit is appended behind this unit's
    // own use items below.
    global_use_list() = nullptr;
    use_item* uses = context_clause(context);
    *chain_end(&uses) = global_use_list();
    core().current_origin = 0;
    library_unit(uses, stop);
    check_follow(stop);
    return 1;
}

use_item* context_clause(const token_set* stop) {
    empty_visible_libraries();

    const StandardCells& standard_cells = standard();
    // The STANDARD item heads the chain, so the returned list is never empty, and pushing its use
    // scope here makes its names visible before the first context item is parsed.
    use_item* uses = alloc_record<use_item>();
    uses->region = standard_cells.standard_package->as<package_payload>()->region;
    uses->owner = standard_cells.standard_package;
    push_use_scope(uses->region, uses->owner);

    int working = analyzer().settings.working_library_id;
    // -1 means that no working library was named, and `work` itself is opened. Any other library
    // also gets the alias `work`, unless that is already its name.
    if (working == -1) {
        open_library(id_work);
    } else {
        library_entry* library = open_library(working);
        if (working != id_work) name_working_library_work(library);
    }

    const token_set* items = sets().first_context_item;
    while (set_member(items, token_kind())) {
        LocalSet local;
        unite(local, items, stop);
        // Null for a library clause, which adds nothing to the chain; what a use clause returns is
        // linked at the end, keeping source order.
        use_item* made = context_item(local);
        *chain_end(&uses) = made;
    }
    check_follow(stop);
    return uses;
}

use_item* context_item(const token_set* stop) {
    use_item* made = nullptr;
    if (token_kind() == kw_library)
        library_clause(stop);
    else if (token_kind() == kw_use)
        made = use_clause(stop);
    check_follow(stop);
    return made;
}

int library_clause(const token_set* stop) {
    {
        LocalSet local;
        set_assign(local, stop);
        set_add(local, tok_name);
        set_add(local, tok_semicolon);
        expect(kw_library, local);
    }
    {
        LocalSet local;
        set_assign(local, stop);
        set_add(local, tok_semicolon);
        logical_name_list(local);
    }
    expect(tok_semicolon, stop);
    check_follow(stop);
    return 1;
}

int logical_name_list(const token_set* stop) {
    LocalSet names;
    set_assign(names, stop);
    set_add(names, tok_comma);
    // Handles one name of the list: for `library ieee, std;` it opens ieee and passes over std.
    auto open = [&names] {
        int library = logical_name(names);
        if (library != id_std) open_library(library);  // STD is built in
    };
    open();
    while (token_kind() == tok_comma) {
        LocalSet local;
        set_assign(local, stop);
        set_add(local, tok_name);
        expect(tok_comma, local);
        open();
    }
    check_follow(stop);
    return 1;
}

int logical_name(const token_set* stop) {
    int name = accept_identifier(stop);
    check_follow(stop);
    return name;
}

int library_unit(use_item* uses, const token_set* stop) {
    const ParserSets& s = sets();
    int kind = token_kind();
    if (kind == kw_package) {
        // `package` starts both a declaration and a body, and only the token behind it decides. It
        // is therefore consumed here with a stop set that covers both forms, and the chosen rule
        // starts after it.
        LocalSet local;
        set_assign(local, stop);
        set_add(local, tok_name);
        set_add(local, kw_is);
        set_union(local, s.first_package_declarative_item, local);
        set_add(local, kw_end);
        set_add(local, tok_semicolon);
        set_add(local, kw_body);
        set_union(local, s.first_package_body_declarative_item, local);
        expect(kw_package, local);
        if (token_kind() != kw_body)
            package_declaration(uses, stop);
        else
            package_body(uses, stop);
    } else if (set_member(s.first_primary_unit, kind)) {
        primary_unit(uses, stop);
    } else if (set_member(s.first_secondary_unit, kind)) {
        secondary_unit(uses, stop);
    }
    clear_scopes();
    check_follow(stop);
    return 1;
}

int primary_unit(use_item* uses, const token_set* stop) {
    if (token_kind() == kw_entity)
        entity_declaration(uses, stop);
    else if (token_kind() == kw_configuration)
        configuration_declaration(stop);  // configurations apply no use items
    check_follow(stop);
    return 1;
}

int secondary_unit(use_item* uses, const token_set* stop) {
    if (token_kind() == kw_architecture)
        architecture_body(uses, stop);
    else if (token_kind() == kw_package)
        package_body(uses, stop);
    check_follow(stop);
    return 1;
}

}  // namespace tarn
