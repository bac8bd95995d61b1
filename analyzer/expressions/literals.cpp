/*
 * Turns number, character, string and bit string tokens into constants whose value_record holds
 * the value and its type. literal picks the rule by the current token. Characters are resolved as
 * names through visibility, while strings and bit strings meet in string_to_array_constant, which
 * stores element positions and builds an array type for each literal. The context type helps to
 * choose among overloaded characters and places the index range of a string. Once the other
 * operand of a concatenation is known, rebind_string_literal can move a finished string constant
 * to another array type.
 */
#include "analyzer/expressions/literals.h"

#include <cstring>
#include <string>

#include "analyzer/syntax/diagnostics.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/semantics/range_queries.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/declarations/scalar_types.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

constexpr int id_null_constant = 129;  // the predefined constant `null`

// The name alone does not suffice, since a user type may also be called CHARACTER. Only for the
// predefined type are character codes used directly as positions.
bool is_predefined_character_type(const decl_node* type) {
    return type && type->name == id_character && (type->flags & flag_predefined);
}

// Looks directly into the region of STANDARD, so a user declaration that hides the name has no
// effect.
decl_node* character_type() {
    return find_decl(standard().standard_package->as<package_payload>()->region, id_character);
}

// The type of the array a string literal's characters are taken from when
// they do not tell: an array context of character elements, else CHARACTER.
decl_node* default_element_type() {
    const context_cell* top = context_types();
    if (top && top->type && is_array_kind(base_type(top->type)->kind)) {
        decl_node* element =
            base_type(base_type(top->type)->as<array_type_payload>()->element_type);
        // An array context whose elements are not a character type gives no hint, and CHARACTER is
        // used.
        if (element && element->kind == kind_enum_type &&
            (element->flags & enum_type_flag::character_type))
            return element;
    }
    return character_type();
}

// The enumeration type that has every character of the text as a literal,
// tried in the order the characters resolve; none when there is none.
decl_node* element_type_of(const char* text, std::size_t length) {
    // Holds the last type that failed, so that a run of characters resolving to the same type is
    // not checked again. For "0Z", '0' may resolve to BIT, which lacks 'Z'; then 'Z' leads to a
    // type that may have both. An empty text gives null.
    decl_node* tried = nullptr;
    for (std::size_t i = 0; i < length; ++i) {
        int id = char_literal_id(static_cast<unsigned char>(text[i]), vhdl93_mode());
        if (id < 0) continue;
        decl_node* literal = lookup_ident(id);
        if (!literal) continue;
        decl_node* type = ident_type(literal);
        if (!type || type == tried) continue;
        tried = type;
        std::size_t j = 0;
        for (; j < length; ++j) {
            int other = char_literal_id(static_cast<unsigned char>(text[j]), vhdl93_mode());
            // A character without a literal in this language mode fails here for every candidate,
            // so a text containing one ends with null and gets the default element type.
            if (other < 0 || !enum_has_literal(other, type)) break;
        }
        if (j == length) return type;
    }
    return nullptr;
}

// The position of a character in the element type, resolved by context.
// A character without a literal in this language mode keeps its code.
std::int32_t character_position(unsigned char code, decl_node* element_type, int* undefined) {
    int id = char_literal_id(code, vhdl93_mode());
    if (id < 0) {
        // Only the first such character is kept, so a string is reported once however many it
        // contains.
        if (*undefined < 0) *undefined = code;
        return code;
    }
    if (is_predefined_character_type(element_type)) return code;
    // The caller has set the element type as context, which guides the choice among literals of
    // the same name. The integer of an enumeration literal is its position, so '1' gives 1 in BIT.
    decl_node* literal = lookup_ident(id);
    if (!literal || literal->kind != kind_enum_literal) return code;
    return literal->as<value_record>()->integer;
}

void report_undefined_character(int code) {
    char text[4] = {'\'', static_cast<char>(code), '\'', '\0'};
    report_undefined_name(text, "character literal");
}

// Places the range 1 to n of a string literal's array type on the first
// index of the array type `target` the literal is meant for.
void place_range(range_record* range, decl_node* target, std::int32_t n) {
    // Bounds given only as an expression are not used, and the range stays 1 to n.
    if (get_range_kind(target, nullptr) == range_expr) return;
    // Direction 0 is descending, so the literal is placed from the upper bound down: four elements
    // on 7 downto 0 get 7 downto 4. In the other branch, four elements on 0 to 7 get 0 to 3, and
    // an empty literal gets 0 to -1, a null range.
    if (get_direction(target, nullptr) == 0) {
        std::int32_t high = real_to_integer(get_upper(target, nullptr));
        range->left_int = high;
        range->right_int = wrap_add(wrap_sub(high, n), 1);
        range->direction_expr = standard().zero_expr;
    } else {
        std::int32_t low = real_to_integer(get_lower(target, nullptr));
        range->left_int = low;
        range->right_int = wrap_sub(wrap_add(low, n), 1);
    }
}

// Binds the array type of a literal of `n` elements to the array type
// `target` it is meant for: its base array and the place of its index range.
void bind_literal_array(decl_node* array, decl_node* target, std::int32_t n) {
    array_type_payload* a = array->as<array_type_payload>();
    decl_node* target_base = base_type(target);
    if (target_base && is_array_kind(target_base->kind)) {
        // A constrained target passes on its own base array, so the literal depends on that and
        // not on the target's bounds. A target without one serves as the base itself.
        decl_node* base_array = target_base->kind == kind_constrained_array
                                    ? target_base->as<array_type_payload>()->base_array
                                    : nullptr;
        a->base_array = base_array ? base_array : target_base;
        range_record* range = a->indexes->node->as<subtype_payload>()->constraint;
        place_range(range, target_base, n);
    }
    // With a target that is not an array, base_array keeps its earlier value, null in a new type,
    // and the flag is not set.
    if (a->base_array) array->flags |= subtype_flag::constrains_base;
}

}  // namespace

decl_node* new_literal_constant() { return new_anon_node(kind_constant); }

int identifier(const token_set* stop) { return accept_identifier(stop); }

// A failed identifier becomes id_anonymous, so the declaration being parsed still has a name id to
// work with.
int declared_identifier(const token_set* stop) {
    int id = accept_identifier(stop);
    return id > 0 ? id : id_anonymous;
}

// Returns -1 in two cases: no character token was there, or the character has no literal in this
// language mode. In the second case the token has been consumed and the character reported.
int character_literal(const token_set* stop) {
    if (token_kind() != tok_char) {
        expect(tok_char, stop);
        return -1;
    }
    int code = analyzer().scanner.current.value & 0xFF;
    accept_token();
    int id = char_literal_id(code, vhdl93_mode());
    if (id < 0) report_undefined_character(code);
    return id;
}

// Goes back from a value to the name of its literal. A declared literal has its name at hand; a
// constant holds only a position, which must be looked up in its type. Whatever is not an
// enumeration value gives -1.
int enum_literal_name(const decl_node* literal) {
    if (!literal || !literal->payload) return -1;
    if (literal->kind == kind_enum_literal) return literal->name;
    if (literal->kind != kind_constant) return -1;
    const value_record* v = literal->as<value_record>();
    const decl_node* own = base_type(v->type);
    if (!own || own->kind != kind_enum_type || v->integer < 0) return -1;
    // For predefined CHARACTER the position is the character code, so the name follows from it
    // without a search.
    if (is_predefined_character_type(own))
        return char_literal_id(static_cast<unsigned char>(v->integer), vhdl93_mode());
    // The list holds the latest literal first: match the position.
    for (const item_cell* c = own->as<enum_type_payload>()->literals; c; c = c->next)
        if (c->node && c->node->payload && c->node->as<value_record>()->integer == v->integer)
            return c->node->name;
    return -1;
}

// Resolves the same character or name again as a literal of another type. For '1' of type BIT and
// the target CHARACTER, position 1 leads to the name '1', and the lookup with CHARACTER as context
// then finds position 49.
decl_node* literal_of_type(const decl_node* literal, decl_node* type) {
    if (!literal || literal->kind != kind_constant) return nullptr;
    int name = enum_literal_name(literal);
    if (name < 0) return nullptr;
    decl_node* found;
    {
        ExpectedType context(type);
        found = lookup_defined(name);
    }
    // The context only guides the lookup, so the type of what was found still has to be checked.
    if (!found || found->kind != kind_enum_literal || !is_related(type, ident_type(found)))
        return nullptr;
    decl_node* k = new_literal_constant();
    *k->as<value_record>() = *found->as<value_record>();
    // The copy is a constant of its own and must not carry the object id of the declared literal.
    k->as<value_record>()->object_id = 0;
    return k;
}

bool enum_has_literal(int name, const decl_node* type) {
    if (!type || type->kind != kind_enum_type) return false;
    // Predefined CHARACTER is answered from id ranges instead of its literal list: id_nul to
    // id_del, and in VHDL-93 mode 128 more from id_c128.
    if (is_predefined_character_type(type))
        return (name >= id_nul && name <= id_del) ||
               (vhdl93_mode() && name >= id_c128 && name < id_c128 + 128);
    for (const item_cell* c = type->as<enum_type_payload>()->literals; c; c = c->next)
        if (c->node && c->node->name == name) return true;
    return false;
}

double abstract_literal(decl_node** type, const token_set* stop) {
    const bool real = token_kind() == tok_real;
    // The value belongs to the current token, so it must be read before that token is accepted.
    double value = integer_value();
    *type = typeincontext(real ? id_real : id_integer);
    if (token_kind() == tok_real || token_kind() == tok_integer)
        accept_token();
    else
        expect(tok_integer, stop);
    return value;
}

decl_node* numeric_literal(const token_set* stop) {
    decl_node* k = new_literal_constant();
    value_record* v = k->as<value_record>();
    decl_node* type = nullptr;
    LocalSet local;
    // A name may follow the number as its unit, so it is added to the stop set.
    stop_set(local, stop, {}, {tok_name});
    double number = abstract_literal(&type, local);
    v->kind = type_class(type);
    v->real = number;
    if (v->kind == value_integer) v->integer = real_to_integer(number);
    v->type = type;

    if (token_kind() == tok_name) {
        int id = analyzer().scanner.current.value;
        // Units of STANDARD are tried first, so a predefined one is found even where another
        // declaration hides its name.
        decl_node* unit = find_decl(standard().standard_package->as<package_payload>()->region, id);
        if (!unit) unit = lookup_ident(id);
        // A name that is no unit is not consumed and is left to check_follow.
        if (unit && (unit->kind == kind_primary_unit || unit->kind == kind_secondary_unit)) {
            accept_token();
            decl_node* physical = unit->as<unit_payload>()->unit_type;
            // Scaling is done in floating point before the conversion to integer, so 2.5 of a unit
            // worth 1000 gives 2500 and not 2000.
            double scaled = unit->kind == kind_secondary_unit
                                ? number * unit->as<unit_payload>()->unit_value
                                : number;
            int range_kind = physical ? physical->as<physical_type_payload>()->physical_range->kind
                                      : range_integer;
            v->kind = range_kind;
            // Both fields still hold the number without its unit, so they are cleared before the
            // one that fits the range kind is set.
            v->real = 0.0;
            v->integer = 0;
            if (range_kind == range_integer)
                v->integer = real_to_integer(scaled);
            else
                v->real = scaled;
            v->type = physical;
        }
    }
    check_follow(stop);
    return k;
}

// A token that starts no literal gives null and is not consumed, so the caller can try another
// rule.
decl_node* literal(const token_set* stop) {
    switch (token_kind()) {
    case tok_integer:
    case tok_real: return numeric_literal(stop);
    case tok_char: {
        int id = enumeration_literal(stop);
        if (id < 0) return error_nodes().error_interface;
        decl_node* found = lookup_defined(id);
        // An enumeration literal is returned as a new constant with a copy of its value; whatever
        // else the name resolves to is returned as found.
        if (found && found->kind == kind_enum_literal) {
            decl_node* k = new_literal_constant();
            *k->as<value_record>() = *found->as<value_record>();
            k->as<value_record>()->object_id = 0;
            return k;
        }
        return found;
    }
    case tok_string: return string_literal(stop);
    case tok_bit_string_b:
    case tok_bit_string_o:
    case tok_bit_string_x: return bit_string_literal(stop);
    case kw_null: {
        accept_token();
        check_follow(stop);
        return lookup_ident(id_null_constant);
    }
    default: return nullptr;
    }
}

decl_node* string_literal(const token_set* stop) {
    // The text is fetched through the current token, so this has to come before accept_token.
    const char* text = get_string(analyzer().scanner.current.value);
    accept_token();
    decl_node* k = string_to_array_constant(text, std::strlen(text), nullptr);
    check_follow(stop);
    return k;
}

decl_node* bit_string_literal(const token_set* stop) {
    const int kind = token_kind();
    if (kind != tok_bit_string_b && kind != tok_bit_string_o && kind != tok_bit_string_x) {
        expect(tok_bit_string_x, stop);
        return error_nodes().error_interface;
    }
    const char* written = get_string(analyzer().scanner.current.value);
    accept_token();
    // The number of array elements that each digit of base 2, 8 or 16 stands for.
    const int bits = kind == tok_bit_string_b ? 1 : kind == tok_bit_string_o ? 3 : 4;
    std::string value;
    value.reserve(std::strlen(written) * bits);
    bool bad_digit = false;
    for (const char* p = written; *p; ++p) {
        char c = *p;
        if (c == '_') continue;
        if (bits == 1) {
            value += c;
            continue;
        }
        // Characters that are no hexadecimal digit get 99, above every limit, so one test catches
        // both these and digits too large for the base, such as 8 in octal.
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : 99;
        if (digit >= (1 << bits)) {
            bad_digit = true;
            // A bad digit counts as zero, so the literal keeps its length and parsing goes on
            // after a single report.
            digit = 0;
        }
        // Bits are written from the highest down: hexadecimal A becomes 1010, and octal 17 becomes
        // 001111.
        for (int b = bits - 1; b >= 0; --b) value += (digit >> b) & 1 ? '1' : '0';
    }
    if (bad_digit) print_error("C0132 : Invalid digit for based literal");
    // Before VHDL-93 the elements are BIT. In VHDL-93 mode null leaves the choice to the
    // characters and the context, as for a string.
    decl_node* element = vhdl93_mode() ? nullptr : standard().bit_type;
    decl_node* k = string_to_array_constant(value.c_str(), value.size(), element);
    check_follow(stop);
    return k;
}

// The element type is the one passed in, else a visible type that has all the characters, else the
// default from the context. It must be settled first, because the stored positions depend on it.
decl_node* string_to_array_constant(const char* text, std::size_t length, decl_node* element_type) {
    const StandardCells& s = standard();
    if (!element_type) element_type = element_type_of(text, length);
    if (!element_type) element_type = default_element_type();
    const std::int32_t n = static_cast<std::int32_t>(length);

    decl_node* k = declare(id_anonymous, kind_constant);
    value_record* v = k->as<value_record>();
    v->kind = value_integer_array;
    v->integer = n;
    // At least one cell is allocated, so an empty string also has an array.
    v->integers = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * (n > 0 ? n : 1)));
    int undefined = -1;
    {
        ExpectedType context(element_type);
        for (std::int32_t i = 0; i < n; ++i)
            v->integers[i] =
                character_position(static_cast<unsigned char>(text[i]), element_type, &undefined);
    }
    if (undefined >= 0) report_undefined_character(undefined);
    // The mark by which rebind_string_literal recognises a constant it may change.
    v->from_literal = true;

    range_record* range = new_integer_range(1, n, s.one_expr, s.integer_subtype);
    decl_node* index = new_anon_node(kind_subtype);
    index->as<subtype_payload>()->base = s.integer_subtype;
    index->as<subtype_payload>()->constraint = range;

    // Each literal gets an array type of its own, because the bounds depend on its length and
    // bind_literal_array changes the type in place.
    decl_node* array = declare(id_anonymous, kind_constrained_array);
    array_type_payload* a = array->as<array_type_payload>();
    a->dimensions = 1;
    a->element_type = element_type;
    item_cell* cell = alloc_record<item_cell>();
    cell->node = index;
    a->indexes = cell;
    v->type = array;
    bind_literal_array(array, context_type(array), n);
    return k;
}

// Either moves the literal to the new array type and returns true, or returns false and changes
// nothing: all conditions are tested before the first write.
bool rebind_string_literal(decl_node* literal, decl_node* target) {
    if (!literal || literal->kind != kind_constant || literal->name != id_anonymous) return false;
    value_record* v = literal->as<value_record>();
    decl_node* array = v->type;
    if (v->kind != value_integer_array || !v->from_literal || !array ||
        array->kind != kind_constrained_array || !array->as<array_type_payload>()->indexes)
        return false;
    decl_node* target_base = base_type(target);
    // The stored values are positions in the old element type, so they stay correct only if the
    // target's elements are compatible. The literal has a single index range, hence the limit to
    // one dimension.
    if (!target_base || !is_array_kind(target_base->kind) ||
        target_base->as<array_type_payload>()->dimensions != 1 ||
        !is_compatible(target_base->as<array_type_payload>()->element_type,
                       array->as<array_type_payload>()->element_type))
        return false;
    range_record* range =
        array->as<array_type_payload>()->indexes->node->as<subtype_payload>()->constraint;
    // The type is first put back to 1 to n, ascending and without a base, because place_range may
    // leave the range alone and does not set the direction for an ascending target. A literal of
    // four elements placed at 7 downto 4 and moved to 0 to 15 would otherwise remain descending;
    // with the reset it becomes 0 to 3.
    range->left_int = 1;
    range->right_int = v->integer;
    range->direction_expr = standard().one_expr;
    array->as<array_type_payload>()->base_array = nullptr;
    array->flags &= ~subtype_flag::constrains_base;
    bind_literal_array(array, target_base, v->integer);
    return true;
}

}  // namespace tarn
