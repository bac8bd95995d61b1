// Subtype indications and type marks: an optional resolution function name,
// a type mark and an optional range or index constraint. A subtype
// indication yields the type mark itself when nothing is added, otherwise a
// new anonymous subtype (kind 4) or array subtype (kind 11, flag 0x100).
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;
struct subtype_payload;

decl_node* subtype_indication(const token_set* stop);
// The subtype indication of an array or record element. An incomplete type
// may only be designated by an access type: as an element it would make the
// composite contain itself; it reports "C0203 : Incomplete type %s used as
// an element type" and gives error_type.
decl_node* element_subtype_indication(const token_set* stop);
// The constraint after an already parsed type mark `mark`. With `fill`, a
// range constraint is stored into that subtype payload, whose base becomes
// `mark`; an index constraint is then an internal error.
decl_node* subtype_indication_rest(decl_node* mark, const token_set* stop,
                                   subtype_payload* fill = nullptr);
// identifier { . suffix | ' attribute }; never none (error_type stands in).
// With `report`, an undeclared identifier is reported.
decl_node* type_name(const token_set* stop, bool report);
// A type mark: a type or subtype, else "C0073 : Expecting a type or
// subtype" and error_type.
decl_node* type_mark(const token_set* stop);
decl_node* check_type_mark(decl_node* node, const token_set* stop);

}  // namespace tarn
