// Aggregates, element associations and choices: the syntax and the
// building of aggregate nodes and choice lists. Case alternatives and
// selected waveforms share the choice rule; aggregates used as assignment
// targets are parsed here too. Typing and checking: analyzer/aggregates.h.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct choice_record;
struct decl_node;
struct element_cell;
struct expr_node;

// "(" already consumed: an aggregate that begins with `others` or with a
// choice followed by "=>".
decl_node* aggregate(const token_set* stop);
// The rest of an aggregate whose first expression `first` (of type
// `first_type`) is parsed.
decl_node* aggregate_after_first(expr_node* first, decl_node* first_type, const token_set* stop);
// Whether the current name is a record element name that begins the
// choices of an element association: followed by "=>" or "|" and visible
// as nothing or as what has no value: an attribute (left, right), a design
// unit, a label, the placeholder an earlier element name left.
bool element_name_choice_follows();
// [ choices => ] expression into `cell`; the element's type.
decl_node* element_association(element_cell* cell, const token_set* stop);
// Completes an association whose first expression is parsed; the value's
// type, or none for a positional element.
decl_node* choices_after_first_expression(expr_node* first, element_cell* cell,
                                          const token_set* stop);
// choice { | choice }; `expected` is the selector's type, or none.
choice_record* choices(decl_node* expected, const token_set* stop);
choice_record* more_choices(choice_record* first, decl_node* expected, const token_set* stop);
choice_record* choice(decl_node* expected, const token_set* stop);
// The type of the record element that the first choice names, found through
// the context type stack; none when it names none.
decl_node* record_element_context_type(const choice_record* choices);
// An aggregate used as assignment target, at its "(".
decl_node* aggregate_target(const token_set* stop);
// The two types are the same once followed through resolved subtypes.
bool same_type_mark(decl_node* a, decl_node* b);

}  // namespace tarn
