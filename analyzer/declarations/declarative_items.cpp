/*
 * Picks the rule for a declarative item by its first token and hands over with that token still
 * unread. What cannot be handled is reported and skipped through its semicolon, so the caller can
 * resume at the next item.
 */
#include "analyzer/declarations/declarative_items.h"

#include "analyzer/declarations/aliases.h"
#include "analyzer/declarations/attributes.h"
#include "analyzer/units/components.h"
#include "analyzer/declarations/disconnections.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/units/packages.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/rule_support.h"
#include "core/name_table.h"

namespace tarn {

void unsupported_group() {
    print_error("C0227 : Deprecated feature unsupported : group");
    while (token_kind() != tok_semicolon && token_kind() != tok_eof) accept_token();
    // The skip can also stop at the end of the input, where there is no semicolon to consume.
    if (token_kind() == tok_semicolon) accept_token();
}

void declarative_item(const token_set* stop) {
    switch (token_kind()) {
    case kw_alias: alias_declaration(stop); break;
    case kw_attribute: attribute_item(stop); break;
    case kw_component: component_declaration(stop); break;
    case kw_for: configuration_specification(stop); break;
    case kw_disconnect: disconnection_specification(stop); break;
    case kw_function:
    case kw_procedure:
    case kw_pure:
    // The four keywords share one rule, which can still see which of them is the current token.
    case kw_impure: subprogram_item(true, stop); break;
    default:
        // Not a declarative item: reported, and skipped to its ";".
        syntax_error(stop, false, token_kind());
        while (token_kind() != tok_semicolon && token_kind() != tok_eof) accept_token();
        // Consuming the semicolon moves the parser forward, so that the same bad item is not met
        // again.
        if (token_kind() == tok_semicolon) accept_token();
        break;
    }
}

}  // namespace tarn
