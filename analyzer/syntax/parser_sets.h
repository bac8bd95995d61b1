// The parser's first sets (the tokens that can begin each construct), the
// operator and keyword groups, and the sets of a single token. init_sets
// builds them once at start-up for the language mode; afterwards they are
// only read (set_member to decide, set_union to build stop sets).
#pragma once

#include <array>

#include "core/token_set.h"

namespace tarn {

struct ParserSets {
    // First sets.
    token_set* first_abstract_literal = nullptr;
    token_set* first_actual_part = nullptr;
    token_set* first_binding_indication = nullptr;
    token_set* first_block_declarative_item = nullptr;
    token_set* first_choice = nullptr;
    token_set* first_composite_type_definition = nullptr;
    token_set* first_concurrent_assertion = nullptr;
    token_set* first_concurrent_procedure_call = nullptr;
    token_set* first_concurrent_signal_assignment = nullptr;
    token_set* first_concurrent_statement = nullptr;
    token_set* first_configuration_declarative_item = nullptr;
    token_set* first_constraint = nullptr;
    token_set* first_context_item = nullptr;
    token_set* first_design_unit = nullptr;
    token_set* first_entity_aspect = nullptr;
    token_set* first_entity_declarative_item = nullptr;
    token_set* first_entity_designator = nullptr;
    token_set* first_entity_header = nullptr;
    token_set* first_entity_name_list = nullptr;
    token_set* first_entity_statement = nullptr;
    token_set* first_enumeration_literal = nullptr;
    token_set* first_expression = nullptr;
    token_set* first_generation_scheme = nullptr;
    token_set* first_identifier = nullptr;
    token_set* first_instantiation_list = nullptr;
    token_set* first_interface_declaration = nullptr;
    token_set* first_iteration_scheme = nullptr;
    token_set* first_library_unit = nullptr;
    token_set* first_literal = nullptr;
    token_set* first_loop_statement = nullptr;
    token_set* first_name_suffix = nullptr;
    token_set* first_options = nullptr;
    token_set* first_package_body_declarative_item = nullptr;
    token_set* first_package_declarative_item = nullptr;
    token_set* first_physical_literal = nullptr;
    token_set* first_primary = nullptr;
    token_set* first_primary_unit = nullptr;
    token_set* first_process_statement = nullptr;
    token_set* first_secondary_unit = nullptr;
    token_set* first_sequential_statement = nullptr;
    token_set* first_statement_or_semicolon = nullptr;
    token_set* first_subprogram_declarative_item = nullptr;
    token_set* first_subprogram_specification = nullptr;
    token_set* first_target = nullptr;
    token_set* first_term = nullptr;
    token_set* first_type_definition = nullptr;
    token_set* first_variable_declaration = nullptr;
    token_set* first_waveform = nullptr;

    // Groups of operators and keywords.
    token_set* adding_operators = nullptr;
    token_set* bit_string_literals = nullptr;
    token_set* directions = nullptr;
    token_set* entity_classes = nullptr;
    token_set* logical_operators = nullptr;
    token_set* modes = nullptr;
    token_set* multiplying_operators = nullptr;
    token_set* relational_operators = nullptr;
    token_set* shift_operators = nullptr;
    token_set* signal_kinds = nullptr;
    token_set* signs = nullptr;

    // Sets holding exactly one token, for the tokens that rules test as a
    // set: "(", CHARACTER, STRING and the reserved words access ... when.
    // Fatal "C0034 : Internal error: single_set" for any other token.
    const token_set* single(int token) const;

    std::array<token_set*, token_set_max_words * 32> singles{};
};

void init_sets();
const ParserSets& sets();

}  // namespace tarn
