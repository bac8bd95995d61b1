// Packages and subprograms: package declarations and bodies (one region
// shared by both), subprogram specifications, declarations and bodies (a
// body completes the node of the declaration with the same profile), and
// signatures. The rules write the unit code records 27, 28 and 22 of
// packages and the record 21 of every subprogram body.
#pragma once

#include "analyzer/semantics/visibility.h"
#include "core/token_set.h"

namespace tarn {

struct decl_list;
struct decl_node;
struct use_item;

bool in_package_switch();

// Called after `package` when `body` does not follow.
void package_declaration(use_item* uses, const token_set* stop);
// Called after `package` when `body` follows.
void package_body(use_item* uses, const token_set* stop);

// [pure | impure] function designator [( parameters )] return type_mark
// | procedure designator [( parameters )]; the parameters go into `region`.
// The node of an earlier declaration with the same profile, or a new one;
// none when no specification starts here.
decl_node* subprogram_specification(const token_set* stop, decl_list* region);
// is declarations begin statements end [procedure | function] [designator] ;
void subprogram_body(bool wait_allowed, decl_node* subprogram, const token_set* stop);
// A subprogram declaration, or a body where `body_allowed`, in a
// declarative part; the current token starts the specification.
void subprogram_item(bool body_allowed, const token_set* stop);

// [ [type_mark {, type_mark}] [return type_mark] ]
signature_record signature(const token_set* stop);

// Declarative items of package declarations, package bodies and subprograms.
void package_declarative_item(const token_set* stop);
void package_body_declarative_item(const token_set* stop);
void subprogram_declarative_item(const token_set* stop);

}  // namespace tarn
