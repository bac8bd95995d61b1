/*
 * Builds the token sets that tell the parser what may start each construct, which operators belong
 * to one group, and which single tokens can serve as a ready-made set. init_sets fills the
 * ParserSets of the analyzer context, and sets() gives read access to them, so init_sets has to
 * run before any lookup. The language mode must be settled even earlier: it is consulted only
 * while a set is being built, and a later change of mode would leave the sets as they are.
 */
#include "analyzer/syntax/parser_sets.h"

#include <initializer_list>

#include "analyzer/driver/analyzer_context.h"
#include "core/files.h"
#include "core/name_table.h"

namespace tarn {

namespace {

// Token groups that recur in the tables below.
constexpr int bit_strings[] = {tok_bit_string_b, tok_bit_string_o, tok_bit_string_x};
constexpr int abstract_literals[] = {tok_real, tok_integer};

// Collects one set through chained calls: every add returns the builder itself, and the closing
// `.set` takes out the pointer. The builder is a temporary with no destructor, so the set is not
// released when the chain ends.
struct set_builder {
    token_set* set = get_set(parser_set_size);

    set_builder& add(std::initializer_list<int> tokens) {
        for (int t : tokens) set_add(set, t);
        return *this;
    }
    template <std::size_t N>
    set_builder& add(const int (&tokens)[N]) {
        for (int t : tokens) set_add(set, t);
        return *this;
    }
    // Members of the VHDL-93 language only.
    set_builder& add93(std::initializer_list<int> tokens) {
        if (vhdl93_mode()) add(tokens);
        return *this;
    }
};

// Each call obtains its own set from get_set, so adding to one table entry does not touch another.
set_builder make() { return set_builder{}; }

}  // namespace

void init_sets() {
    ParserSets& s = analyzer().parser_sets;

    s.first_abstract_literal = make().add(abstract_literals).set;
    s.first_actual_part = make()
                              .add({tok_lparen, tok_plus, tok_minus, tok_name, kw_abs, kw_new,
                                    kw_not, kw_null, kw_open, tok_char})
                              .add(abstract_literals)
                              .add(bit_strings)
                              .set;
    // The mode swaps the whole set here instead of extending it. In VHDL-93 the entity aspect
    // comes after `use`, so `use`, `generic` or `port` starts the indication; otherwise the
    // aspect's own first word does, as in first_entity_aspect.
    s.first_binding_indication = vhdl93_mode()
                                     ? make().add({kw_generic, kw_port, kw_use}).set
                                     : make().add({kw_configuration, kw_entity, kw_open}).set;
    // `for` starts a configuration specification, which the entity and package sets below leave
    // out. Plain `variable` is missing because only shared variables may be declared outside
    // processes and subprograms; `shared` stands for them in VHDL-93.
    s.first_block_declarative_item =
        make()
            .add({kw_alias, kw_attribute, kw_component, kw_constant, kw_disconnect, kw_file, kw_for,
                  kw_function, kw_procedure, kw_signal, kw_subtype, kw_type, kw_use, kw_group})
            .add93({kw_pure, kw_impure, kw_shared})
            .set;
    s.first_choice = make()
                         .add({tok_lparen, tok_plus, tok_minus, tok_name, kw_abs, kw_new, kw_not,
                               kw_null, kw_others, tok_char})
                         .add(abstract_literals)
                         .add(bit_strings)
                         .set;
    s.first_composite_type_definition = make().add({kw_array, kw_record}).set;
    s.first_concurrent_assertion = make().add({tok_name, kw_assert}).add93({kw_postponed}).set;
    s.first_concurrent_procedure_call = make().add({tok_name, kw_postponed}).set;
    s.first_concurrent_signal_assignment =
        make().add({tok_lparen, tok_name, kw_with}).add93({kw_postponed}).set;
    s.first_concurrent_statement =
        make().add({tok_lparen, tok_name, kw_assert, kw_process, kw_with, kw_postponed}).set;
    s.first_configuration_declarative_item = make().add({kw_attribute, kw_use, kw_group}).set;
    s.first_constraint = make().add({tok_lparen, kw_range}).set;
    s.first_context_item = make().add({kw_library, kw_use}).set;
    s.first_design_unit =
        make()
            .add({kw_architecture, kw_configuration, kw_entity, kw_library, kw_package, kw_use})
            .set;
    s.first_entity_aspect = make().add({kw_configuration, kw_entity, kw_open}).set;
    s.first_entity_declarative_item =
        make()
            .add({kw_alias, kw_attribute, kw_constant, kw_disconnect, kw_file, kw_function,
                  kw_procedure, kw_signal, kw_subtype, kw_type, kw_use, kw_group})
            .add93({kw_pure, kw_impure, kw_shared})
            .set;
    // A string is accepted beside a name because an operator function is designated by its symbol,
    // such as "and".
    s.first_entity_designator = make().add({tok_name, tok_string}).set;
    s.first_entity_header = make().add({kw_generic, kw_port}).set;
    s.first_entity_name_list = make().add({tok_name, kw_all, kw_others, tok_string}).set;
    // No left parenthesis, unlike first_concurrent_statement: it would open an aggregate target,
    // and entity statements may not assign signals.
    s.first_entity_statement = make().add({tok_name, kw_assert, kw_process}).set;
    s.first_enumeration_literal = make().add({tok_name, tok_char}).set;
    s.first_expression = make()
                             .add({tok_lparen, tok_plus, tok_minus, tok_name, kw_abs, kw_new,
                                   kw_not, kw_null, tok_string, tok_char})
                             .add(abstract_literals)
                             .add(bit_strings)
                             .set;
    s.first_generation_scheme = make().add({kw_for, kw_if}).set;
    s.first_identifier = make().add({tok_name}).set;
    s.first_instantiation_list = make().add({tok_name, kw_all, kw_others}).set;
    s.first_interface_declaration = make().add({tok_name, kw_constant, kw_signal, kw_variable}).set;
    s.first_iteration_scheme = make().add({kw_for, kw_while}).set;
    s.first_library_unit =
        make().add({kw_architecture, kw_configuration, kw_entity, kw_package}).set;
    s.first_literal = make()
                          .add({tok_name, kw_null, tok_string, tok_char})
                          .add(abstract_literals)
                          .add(bit_strings)
                          .set;
    // Adds two cases to first_iteration_scheme: a name, which is the loop's label, and `loop`
    // itself, for a loop without a scheme.
    s.first_loop_statement = make().add({tok_name, kw_for, kw_loop, kw_while}).set;
    s.first_name_suffix = make().add({tok_tick, tok_name, kw_all}).set;
    s.first_options = make().add({kw_guarded, kw_transport, kw_reject}).set;
    s.first_package_body_declarative_item =
        make()
            .add({kw_alias, kw_constant, kw_file, kw_function, kw_procedure, kw_subtype, kw_type,
                  kw_use, kw_group})
            .add93({kw_pure, kw_impure, kw_shared})
            .set;
    s.first_package_declarative_item =
        make()
            .add({kw_alias, kw_attribute, kw_component, kw_constant, kw_disconnect, kw_file,
                  kw_function, kw_procedure, kw_signal, kw_subtype, kw_type, kw_use, kw_group})
            .add93({kw_pure, kw_impure, kw_shared})
            .set;
    // A name alone is enough because the number may be omitted: "ns" means 1 ns.
    s.first_physical_literal = make().add({tok_name}).add(abstract_literals).set;
    // The expression sets grow outward from here: first_term adds `abs` and `not`,
    // first_expression adds the signs, and first_waveform adds `unaffected`. A token added to this
    // set usually belongs in the wider ones too. For example, "-a" can start an expression but not
    // a term.
    s.first_primary = make()
                          .add({tok_lparen, tok_name, kw_new, kw_null, tok_string, tok_char})
                          .add(abstract_literals)
                          .add(bit_strings)
                          .set;
    s.first_primary_unit = make().add({kw_configuration, kw_entity, kw_package}).set;
    s.first_process_statement = make().add({tok_name, kw_process}).add93({kw_postponed}).set;
    s.first_secondary_unit = make().add({kw_architecture, kw_package}).set;
    // A left parenthesis opens an aggregate as assignment target; a name may begin a label, an
    // assignment or a procedure call.
    s.first_sequential_statement =
        make()
            .add({tok_lparen, tok_name, kw_assert, kw_case, kw_exit, kw_for, kw_if, kw_loop,
                  kw_next, kw_null, kw_return, kw_wait, kw_while})
            .add93({kw_report})
            .set;
    // Has to stay equal to first_sequential_statement plus the semicolon, in both language modes;
    // a new statement keyword goes into both lists.
    s.first_statement_or_semicolon =
        make()
            .add({tok_lparen, tok_semicolon, tok_name, kw_assert, kw_case, kw_exit, kw_for, kw_if,
                  kw_loop, kw_next, kw_null, kw_return, kw_wait, kw_while})
            .add93({kw_report})
            .set;
    // Here `variable` is allowed and `signal` is not, the reverse of the block set, and `shared`
    // is absent because variables of a subprogram are local to it.
    s.first_subprogram_declarative_item =
        make()
            .add({kw_alias, kw_attribute, kw_constant, kw_file, kw_function, kw_procedure,
                  kw_subtype, kw_type, kw_use, kw_variable, kw_group})
            .add93({kw_pure, kw_impure})
            .set;
    s.first_subprogram_specification =
        make().add({kw_function, kw_procedure}).add93({kw_pure, kw_impure}).set;
    s.first_target = make().add({tok_lparen, tok_name}).set;
    s.first_term =
        make()
            .add({tok_lparen, tok_name, kw_abs, kw_new, kw_not, kw_null, tok_string, tok_char})
            .add(abstract_literals)
            .add(bit_strings)
            .set;
    // A left parenthesis opens an enumeration; `range` opens an integer, floating-point or
    // physical type.
    s.first_type_definition =
        make().add({tok_lparen, kw_array, kw_access, kw_file, kw_record, kw_range}).set;
    s.first_variable_declaration = make().add({kw_variable}).add93({kw_shared}).set;
    s.first_waveform = make()
                           .add({tok_lparen, tok_plus, tok_minus, tok_name, kw_abs, kw_new, kw_not,
                                 kw_null, tok_string, kw_unaffected, tok_char})
                           .add(abstract_literals)
                           .add(bit_strings)
                           .set;

    // The operators are split by precedence level, so that each level of the expression grammar
    // can test for its own operators. `abs`, `not` and `**` bind tightest and are not among the
    // multiplying operators.
    s.adding_operators = make().add({tok_ampersand, tok_plus, tok_minus}).set;
    s.bit_string_literals = make().add(bit_strings).set;
    s.directions = make().add({kw_downto, kw_to}).set;
    s.entity_classes = make()
                           .add({kw_architecture, kw_component, kw_configuration, kw_constant,
                                 kw_entity, kw_function, kw_label, kw_package, kw_procedure,
                                 kw_signal, kw_subtype, kw_type, kw_variable})
                           .add93({kw_pure, kw_impure})
                           .set;
    s.logical_operators = make().add({kw_and, kw_nand, kw_nor, kw_or, kw_xor, kw_xnor}).set;
    s.modes = make().add({kw_buffer, kw_in, kw_inout, kw_linkage, kw_out}).set;
    s.multiplying_operators = make().add({tok_star, tok_slash, kw_mod, kw_rem}).set;
    s.relational_operators = make().add({tok_eq, tok_lt, tok_gt, tok_ne, tok_ge, tok_le}).set;
    s.shift_operators = make().add({kw_rol, kw_ror, kw_sla, kw_sll, kw_sra, kw_srl}).set;
    s.signal_kinds = make().add({kw_bus, kw_register}).set;
    // The same tokens as in adding_operators without `&`, which has no unary form.
    s.signs = make().add({tok_plus, tok_minus}).set;

    // One-token sets, stored under the token's own kind. A token missing from this list gets no
    // entry here, so single() ends the analysis when asked for it: `;` and NAME are such cases.
    // Add a token here before passing it to single().
    for (int t :
         {tok_lparen,  tok_char,      tok_string,   kw_access, kw_alias,     kw_architecture,
          kw_array,    kw_assert,     kw_attribute, kw_case,   kw_component, kw_configuration,
          kw_constant, kw_disconnect, kw_entity,    kw_exit,   kw_file,      kw_for,
          kw_generic,  kw_if,         kw_library,   kw_new,    kw_next,      kw_on,
          kw_package,  kw_port,       kw_record,    kw_return, kw_signal,    kw_subtype,
          kw_type,     kw_until,      kw_use,       kw_wait,   kw_when})
        s.singles[t] = make().add({t}).set;
}

const token_set* ParserSets::single(int token) const {
    // The range tests come first, so that an out-of-range token never reaches the index; an empty
    // slot is equally fatal, which means callers get a usable pointer and need no null check.
    if (token < 0 || token >= static_cast<int>(singles.size()) || !singles[token])
        fatal("C0034 : Internal error: single_set");
    return singles[token];
}

const ParserSets& sets() { return analyzer().parser_sets; }

}  // namespace tarn
