/*
 * Parses packages and subprograms and writes their code records while parsing. A package body
 * finds the node of its package and reopens the same region, so both parts share one set of
 * declarations. Subprogram items in a declarative part pass through a specification, which finds
 * or creates the node by profile, and then either end at the semicolon or continue into a body.
 * Shared state carries the nesting depth, the wait permission and the profile counter, and most
 * nested changes to it are scoped settings. Scopes, use scopes and code streams are opened and
 * closed by hand, so their calls must stay paired.
 */
#include "analyzer/units/packages.h"

#include <string>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/driver/code_files.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/libraries/libraries.h"
#include "analyzer/expressions/names.h"
#include "analyzer/declarations/object_declarations.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/statements/sequential_statements.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/declarations/subtype_indications.h"
#include "analyzer/semantics/visibility.h"
#include "core/code_stream.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {

SubprogramState& subprograms() { return analyzer().subprograms; }

bool in_package_switch() { return subprograms().in_package; }

namespace {

// Ends the statement list in a subprogram body's code record.
constexpr int end_marker = -1;

bool starts_subprogram(int token) {
    return token == kw_function || token == kw_procedure || token == kw_pure || token == kw_impure;
}

// `end` [words] [simple name] `;`: the words are accepted in VHDL'93 mode;
// a name that is not `name` reports `mismatch`.
void unit_end(std::initializer_list<int> words, int name, const char* mismatch,
              const token_set* stop) {
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_name, tok_semicolon});
        if (vhdl93_mode())
            for (int w : words) set_add(local, w);
        expect(kw_end, local);
    }
    // Once the first word is present, the remaining ones are required: a package body may end with
    // `end;` or `end package body;`, but `end package;` reaches expect(kw_body) with the semicolon
    // as current token.
    if (vhdl93_mode() && token_kind() == *words.begin()) {
        for (int w : words) {
            LocalSet local;
            stop_set(local, stop, {}, {tok_name, tok_semicolon});
            for (int later : words) set_add(local, later);
            expect(w, local);
        }
    }
    // The closing name is optional; only a name that is present is compared.
    if (token_kind() == tok_name) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        if (accept_identifier(local) != name) print_error(mismatch);
    }
    expect(tok_semicolon, stop);
}

// The region kinds whose declarative items are dispatched below.
enum class region_rule { package, package_body, subprogram };

// Subprogram bodies are refused only under the package rule, and variable declarations are taken
// here only under the subprogram rule. Everything else falls through to the shared item parser.
void declarative_item_of(region_rule rule, const token_set* stop) {
    if (starts_subprogram(token_kind()))
        subprogram_item(rule != region_rule::package, stop);
    else if (rule == region_rule::subprogram && token_kind() == kw_variable)
        variable_declaration(stop);
    else
        entity_declarative_item(stop);  // use clauses, group and the declarations
}

void declarative_part(const token_set* first, region_rule rule, const token_set* stop) {
    LocalSet local;
    // The starters of further items are added to the stop set, so a faulty item can give way to
    // the next one instead of ending the whole part.
    stop_set(local, stop, {first}, {});
    while (set_member(first, token_kind())) declarative_item_of(rule, local);
}

// The name of a subprogram: an operator symbol, another string literal
// (a name of its own), or an identifier.
int designator(const token_set* stop) {
    if (token_kind() == tok_string) {
        int id = operator_id(analyzer().scanner.current.value);
        // operator_id answers 500 for a literal that is no operator symbol. The literal then gets
        // a name id of its own, and this happens before accept_token moves past it.
        if (id == 500) id = define_string();
        accept_token();
        return id;
    }
    return accept_identifier(stop);
}

// Reads the designator after `end`: true when it names the subprogram. A
// string literal that is no operator symbol names it by its text.
bool repeats_designator(int name, const token_set* stop) {
    if (token_kind() == tok_string) {
        // The literal is saved first because accept_token replaces the scanner's current token.
        int literal = analyzer().scanner.current.value;
        int id = operator_id(literal);
        accept_token();
        if (id != 500) return id == name;
        // The comparison is by text, so no new name has to be defined just to check the closing
        // designator.
        return std::string(get_string(literal)) == get_name(name);
    }
    return accept_identifier(stop) == name;
}

// Starts the code of a package or package body (`code`) and reads its
// declarative part up to `end`.
void package_part(int code, decl_node* package, const token_set* first, region_rule rule,
                  const token_set* stop) {
    // The record's code and name go out before push_code_file, so they land in the enclosing
    // stream while the declarative part is collected in the new one. The function returns with
    // that stream still pushed and the use scopes still saved: the caller must call pop_code_file
    // and restore_use_scopes.
    put_code_int(code);
    dump_name(package);
    push_code_file();
    save_use_scopes();
    LocalSet local;
    stop_set(local, stop, {}, {kw_end, tok_semicolon});
    declarative_part(first, rule, local);
}

}  // namespace

// ---------------------------------------------------------------- packages

void package_declaration(use_item* uses, const token_set* stop) {
    const ParserSets& s = sets();
    SubprogramState& state = subprograms();
    DesignUnitState& u = design_units();
    state.in_package = true;
    LocalSet body;
    stop_set(body, stop, {s.first_package_declarative_item}, {kw_is, kw_end, tok_semicolon});
    int name = accept_identifier(body);
    print_progress(std::string("Compiling package ") + get_name(name));
    core().current_unit = name;

    // The node is declared before its region is pushed, so the package name belongs to the
    // enclosing region and not to the package itself.
    decl_node* package = declare_new(name, kind_package);
    u.current_unit = package;
    {
        LocalSet local;
        stop_set(local, stop, {s.first_package_declarative_item}, {kw_end, tok_semicolon});
        expect(kw_is, local);
    }
    auto* p = package->as<package_payload>();
    p->region = new_decl_list();
    p->uses = uses;
    push_scope(p->region, package);

    package_part(code_package, package, s.first_package_declarative_item, region_rule::package,
                 stop);
    // A null region is passed where a package body passes its own, so subprograms that are only
    // declared here are not reported as lacking a body.
    pop_code_file(nullptr);  // bodies come with the package body
    put_code_int(code_package_end);

    unit_end({kw_package}, name, "C0056 : Simple name must be the name of the package", stop);

    state.in_package = false;
    restore_use_scopes();
    u.current_unit = nullptr;
    pop_scope();
    check_follow(stop);
}

void package_body(use_item* uses, const token_set* stop) {
    const ParserSets& s = sets();
    SubprogramState& state = subprograms();
    DesignUnitState& u = design_units();
    state.in_package = true;
    PackageBodyScope body_local;
    LocalSet rest;
    stop_set(rest, stop, {s.first_package_body_declarative_item}, {kw_is, kw_end, tok_semicolon});
    {
        LocalSet local;
        stop_set(local, rest, {}, {tok_name});
        expect(kw_body, local);
    }
    int name = accept_identifier(rest);
    print_progress(std::string("Compiling package body ") + get_name(name));

    // Visible declarations are tried first, then the working library. If neither yields a package,
    // the error package stands in, so the rest of the body is still parsed with a valid payload
    // and region.
    decl_node* package = lookup_ident_kind(name, kind_package);
    if (!package || package->kind != kind_package) {
        // A package analyzed earlier into the working library.
        decl_node* unit = find_work_unit(name);
        package = unit && unit->kind == kind_package ? unit : nullptr;
    }
    if (package) {
        // Use clauses given ahead of the package declaration also hold in its body, so they are
        // applied again before any body item is read.
        apply_use_clauses(package->as<package_payload>()->uses);
        if (package->origin != 0) state.bodies_apart.push_back(package);
    } else {
        report_undefined_name(get_name(name), "package");
        package = error_nodes().error_package;
    }
    // Declarations of the body belong to the package's unit.
    core().current_unit = package->name == id_anonymous ? name : package->name;
    u.current_unit = package;
    auto* p = package->as<package_payload>();
    p->body_uses = uses;
    // This is the region filled by the package declaration, not a new one. Names declared there
    // are therefore visible here, and a body can find the subprogram it completes.
    push_scope(p->region, package);

    {
        LocalSet local;
        stop_set(local, stop, {s.first_package_body_declarative_item}, {kw_end, tok_semicolon});
        expect(kw_is, local);
    }
    package_part(code_package_body, package, s.first_package_body_declarative_item,
                 region_rule::package_body, stop);

    unit_end({kw_package, kw_body}, name, "C0056 : Simple name must repeat package name", stop);

    // This must follow the whole declarative part: until then a missing body may still appear.
    pop_code_file(p->region);  // reports subprograms still without a body
    put_code_int(code_package_end);

    restore_use_scopes();
    u.current_unit = nullptr;
    pop_scope();
    state.in_package = false;
    check_follow(stop);
}

// ---------------------------------------------------------------- subprograms

decl_node* subprogram_specification(const token_set* stop, decl_list* region) {
    SubprogramState& state = subprograms();
    bool impure = false;
    if (vhdl93_mode() && (token_kind() == kw_pure || token_kind() == kw_impure)) {
        impure = token_kind() == kw_impure;
        accept_token();
        if (token_kind() == kw_procedure)
            print_error("C0049 : Syntax error, NOT expecting PURE or IMPURE");
    }
    bool function = token_kind() == kw_function;
    // Nothing is declared when neither keyword is found, and callers must handle the null result.
    if (!function && token_kind() != kw_procedure) return nullptr;
    accept_token();

    int name;
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_lparen, kw_return, kw_is, tok_semicolon});
        name = designator(local);
    }
    item_cell* parameters = nullptr;
    if (token_kind() == tok_lparen) {
        // The parameters need an open region before the subprogram's node is known, since the node
        // is looked up by the profile they form. The interface error node serves as owner
        // meanwhile, and a body later pushes the same region with its real owner.
        push_scope(region, error_nodes().error_interface);
        {
            LocalSet local;
            stop_set(local, stop, {sets().first_interface_declaration},
                     {tok_rparen, kw_return, kw_is, tok_semicolon});
            expect(tok_lparen, local);
        }
        {
            LocalSet local;
            stop_set(local, stop, {}, {tok_rparen, kw_return, kw_is, tok_semicolon});
            parameters = interface_list(kind_variable, local);
        }
        {
            LocalSet local;
            stop_set(local, stop, {}, {kw_return, kw_is, tok_semicolon});
            expect(tok_rparen, local);
        }
        pop_scope();
        bool reported = false;
        for (item_cell* c = parameters; c; c = c->next) {
            decl_node* parameter = c->node;
            if (!parameter) continue;
            // A signal parameter of any mode but out is marked as read. For functions, the first
            // parameter whose mode is not in is reported and later ones stay silent, so a function
            // with two out parameters gives one message.
            int mode = parameter->flags & object_flag::mode_mask;
            if (parameter->kind == kind_signal && mode != mode_out)
                parameter->flags |= object_flag::signal_read;
            if (function && mode != mode_in && !reported) {
                print_error("C0064 : Function parameters must be mode IN");
                reported = true;
            }
        }
    }
    decl_node* result = nullptr;
    if (function) {
        {
            LocalSet local;
            stop_set(local, stop, {}, {tok_name});
            expect(kw_return, local);
        }
        result = type_mark(stop);
    }

    // The lookup waits until parameters and result type are both known, because overloads may
    // share a name. A match keeps its profile number: with the counter at 1, declaring f and then
    // g gives 1 and 2, and the later body of f takes no number.
    decl_node* subprogram = find_same_profile(name, parameters, result);
    if (subprogram) {
        // The node switches to the newly parsed parameters, which live in the region that the
        // caller is about to attach.
        subprogram->as<subprogram_payload>()->parameters = parameters;
    } else {
        subprogram = declare_new(name, kind_subprogram);
        auto* p = subprogram->as<subprogram_payload>();
        p->parameters = parameters;
        p->result_type = result;
        p->profile = state.next_profile++;
    }
    // Procedures always get the flag, functions only when written with `impure`. It is only ever
    // added here, so a flag set by an earlier declaration survives.
    if (!function || impure) subprogram->flags |= subprogram_flag::impure;
    return subprogram;
}

// The new region receives the parameters and, for a body, the local declarations as well. It
// replaces the region of an earlier declaration, in step with the parameter list that the
// specification has just replaced.
void subprogram_item(bool body_allowed, const token_set* stop) {
    decl_list* region = new_decl_list();
    decl_node* subprogram;
    {
        LocalSet local;
        stop_set(local, stop, {}, {kw_is, tok_semicolon});
        subprogram = subprogram_specification(local, region);
    }
    if (!subprogram) {
        check_follow(stop);
        return;
    }
    auto* p = subprogram->as<subprogram_payload>();
    // Where bodies are not allowed, this branch is taken even if `is` follows, and expect then
    // deals with the missing semicolon.
    if (token_kind() == tok_semicolon || !body_allowed) {
        // A region already attached means that this profile was declared or given a body before.
        // The owner of the current scope only selects the wording of the message.
        if (p->region) {
            decl_node* owner = nullptr;
            top_scope(nullptr, &owner);
            print_error(owner && owner->kind == kind_entity
                            ? "C0059 : Duplicate declaration of subprogram"
                            : "C0059 : Duplicate subprogram declaration");
        }
        p->region = region;
        expect(tok_semicolon, stop);
        return;
    }
    p->region = region;
    push_scope(region, subprogram);
    subprogram_body(subprograms().wait_allowed, subprogram, stop);
    pop_scope();
}

void subprogram_body(bool wait_allowed, decl_node* subprogram, const token_set* stop) {
    SubprogramState& state = subprograms();
    StatementState& statement = statements();
    const ParserSets& s = sets();
    // Purity comes from the node's flag, so an `impure` given only in the declaration counts for
    // the body too.
    ScopedSetting<bool> pure(expressions().pure_function,
                             !(subprogram->flags & subprogram_flag::impure));
    // A repeated body draws only a warning and is parsed like the first.
    if (subprogram->flags & subprogram_flag::has_body)
        print_warning("C0003 : Subprogram with identical signature already defined");
    subprogram->flags |= subprogram_flag::has_body;
    if (subprogram->origin != 0) state.completed_outside.push_back(subprogram);
    auto* p = subprogram->as<subprogram_payload>();
    bool function = p->result_type != nullptr;
    // The result type is null for a procedure, which is also how functions and procedures are told
    // apart below.
    ScopedSetting<decl_node*> result(statement.current_return_type, p->result_type);
    // A function never permits wait. The value is handed down while the declarative part is
    // parsed, so a procedure nested in a function may not wait either.
    bool body_wait = function ? false : wait_allowed;

    // The level is taken before the depth is raised. With the initial depth of 1, an outermost
    // body gets level 1 and a body nested directly in it gets level 2.
    p->level = state.depth;
    ScopedSetting<int> depth(state.depth, state.depth + 1);
    UseScopeMark uses;
    {
        LocalSet local;
        stop_set(local, stop, {s.first_subprogram_declarative_item, s.first_sequential_statement},
                 {kw_begin, kw_end, tok_semicolon});
        expect(kw_is, local);
    }
    {
        ScopedSetting<bool> nested_wait(state.wait_allowed, body_wait);
        LocalSet local;
        stop_set(local, stop, {s.first_sequential_statement}, {kw_begin, kw_end, tok_semicolon});
        declarative_part(s.first_subprogram_declarative_item, region_rule::subprogram, local);
    }
    {
        LocalSet local;
        stop_set(local, stop, {s.first_sequential_statement}, {kw_end, tok_semicolon});
        expect(kw_begin, local);
    }

    // The record starts only after the declarative part, so records of nested bodies are already
    // complete and do not land inside this one.
    put_code_int(op_subprogram_body);
    put_code_int(0);
    {
        // A subprogram of another file completed here is written into this
        // file (write_completed): its body names that record.
        ScopedSetting<bool> local(core().local_references,
                                  core().local_references || subprogram->origin != 0);
        dump_name(subprogram);
    }
    {
        ScopedSetting<bool> in_body(statement.in_subprogram_body, true);
        ScopedSetting<bool> in_loop(statement.in_loop, false);
        // The reset must come after the declarative part, since a nested function sets the same
        // flag; otherwise its return statement could satisfy the check for the enclosing function.
        statement.return_seen = false;
        LocalSet local;
        stop_set(local, stop, {}, {kw_end, tok_semicolon});
        sequence_of_statements(body_wait, local);
    }
    put_code_int(end_marker);

    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_name, tok_string, tok_semicolon});
        if (vhdl93_mode()) {
            set_add(local, kw_procedure);
            set_add(local, kw_function);
        }
        expect(kw_end, local);
    }
    if (vhdl93_mode() && (token_kind() == kw_procedure || token_kind() == kw_function)) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_name, tok_string, tok_semicolon});
        // The word must match the kind of the subprogram: `end procedure` after a function body
        // does not satisfy this expect.
        expect(function ? kw_function : kw_procedure, local);
    }
    if (token_kind() == tok_name || token_kind() == tok_string) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        if (!repeats_designator(subprogram->name, local))
            print_error("C0056 : Simple name must be the name of the subprogam");
    }
    // This depends on the flag that the statement part above has left; procedures need no return
    // statement.
    if (function && !statement.return_seen)
        print_error("C0065 : Functions must contain a return statement");
    expect(tok_semicolon, stop);
}

// ---------------------------------------------------------------- signatures

signature_record signature(const token_set* stop) {
    // Both parts are optional. `[integer, bit return boolean]` gives two parameter cells and a
    // result, `[return bit]` only a result, and `[]` leaves both at their initial values.
    signature_record result;
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_name, tok_comma, kw_return, tok_rbracket});
        expect(tok_lbracket, local);
    }
    if (token_kind() == tok_name) {
        // The tail points at the link to fill next, first the list head and then each cell's next
        // field, so the types stay in source order without a special case for the first.
        item_cell** tail = &result.parameters;
        for (;;) {
            LocalSet local;
            stop_set(local, stop, {}, {tok_comma, kw_return, tok_rbracket});
            auto* cell = alloc_record<item_cell>();
            cell->node = type_mark(local);
            *tail = cell;
            tail = &cell->next;
            if (token_kind() != tok_comma) break;
            accept_token();
        }
    }
    if (token_kind() == kw_return) {
        accept_token();
        LocalSet local;
        stop_set(local, stop, {}, {tok_rbracket});
        result.result = type_mark(local);
    }
    expect(tok_rbracket, stop);
    check_follow(stop);
    return result;
}

// ---------------------------------------------------------------- declarative items

void package_declarative_item(const token_set* stop) {
    // Under this rule a subprogram can only be declared, not given a body.
    declarative_item_of(region_rule::package, stop);
}

// Here subprogram bodies are accepted as well as declarations.
void package_body_declarative_item(const token_set* stop) {
    declarative_item_of(region_rule::package_body, stop);
}

// Accepts bodies too, and adds variable declarations to what the package rules take.
void subprogram_declarative_item(const token_set* stop) {
    declarative_item_of(region_rule::subprogram, stop);
}

}  // namespace tarn
