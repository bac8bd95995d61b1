// 'IMAGE and 'VALUE at elaboration time: values to their text and back, by
// the kind of the type, through subtypes to the base type.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"
#include "elaborator/evaluator/evaluator.h"

namespace tarn::elab {

namespace {

// Converts values to text and text to values by dispatch on the kind of the type. Towards text,
// value2image follows subtypes to their base, formats the number or finds the literal, and
// text_value wraps the characters in a string record with its own bounds. In the other direction
// image2value reads a number, a literal or a number with a unit, and a subtype is put back on the
// result after its base has done the parsing. Unreadable text is a fatal error, except that
// physical text without a number or a unit only makes the value not constant.
constexpr int first_character_id = id_nul;  // character c has the id 134 + c
constexpr int last_character_id = first_character_id + 127;

bool is_character_id(int id) { return id >= first_character_id && id <= last_character_id; }

std::string literal_image(const decl_node* literal) {
    // Character literals are rebuilt from their id, quotes included: the id 65 above
    // first_character_id gives 'A' in quotes. Other literals take their spelling from the name
    // table.
    if (is_character_id(literal->name))
        return std::string("'") + static_cast<char>(literal->name - first_character_id) + "'";
    return get_name(literal->name);
}

decl_node* subtype_base(decl_node* t) {
    // Null for anything but a subtype with a payload. Both conversions recurse on this result, and
    // their null check then ends the run.
    return t && t->kind == kind_subtype && t->payload ? t->as<subtype_payload>()->base : nullptr;
}

// The anonymous STRING subtype 1 to `length` of an image.
decl_node* image_type(std::int32_t length) {
    const StandardCells& s = standard();
    decl_node* index = new_anon_node(kind_subtype);
    index->as<subtype_payload>()->base = s.integer_subtype;
    // The bounds belong to the type, so each image gets a new one: the text -5 has the range 1 to
    // 2, and an empty text gets the null range 1 to 0.
    index->as<subtype_payload>()->constraint = new_integer_range(1, length, s.one_expr, s.integer_subtype);
    decl_node* array = new_anon_node(kind_constrained_array);
    auto* a = array->as<array_type_payload>();
    auto* string = s.string_type && s.string_type->payload ? s.string_type->as<array_type_payload>() : nullptr;
    a->dimensions = 1;
    a->element_type = string ? string->element_type : nullptr;
    a->base_array = s.string_type;
    // One index cell, in agreement with the single dimension set above.
    item_cell* cell = static_cast<item_cell*>(zalloc(sizeof(item_cell)));
    cell->node = index;
    a->indexes = cell;
    return array;
}

value_record* text_value(const std::string& text) {
    value_record* v = static_cast<value_record*>(zalloc(sizeof(value_record)));
    v->kind = value_string;
    // The extra byte is the terminator. The copy below leaves it out and relies on zalloc for the
    // zero.
    v->text = static_cast<char*>(zalloc(text.size() + 1));
    std::memcpy(v->text, text.c_str(), text.size());
    // For a string the integer field holds the length, and it must be set before image_type reads
    // it on the next line.
    v->integer = static_cast<std::int32_t>(text.size());
    v->type = image_type(v->integer);
    return v;
}

std::string formatted(const char* format, double x) {
    // Large enough for any finite double in this format: at most 309 digits, a sign, the point and
    // six decimals make 317 characters.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, x);
    return buffer;
}

[[noreturn]] void parse_failure(const char* text) {
    fatal(std::string("C0233 : Error parsing value argument \"") + text + "\"");
}

const char* skip_blanks(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

bool same_name(const std::string& a, const std::string& b) {
    // Equal sizes are required first, so one index is valid for both strings in the loop.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

double unit_factor(const decl_node* unit) {
    double v = unit->as<unit_payload>()->unit_value;
    // A primary unit stored with the value 0 counts as 1; otherwise the product would be zero for
    // each number given in it.
    return unit->kind == kind_primary_unit && v == 0.0 ? 1.0 : v;
}

// A physical text: a number (with a fraction or not) and a unit name.
value_record* physical_value(decl_node* t, value_record* v, const char* text) {
    const char* p = skip_blanks(text);
    char* end = nullptr;
    double number = std::strtod(p, &end);
    // Without a number this gives up, whereas an unknown unit further down is fatal.
    if (end == p) not_constant();
    p = skip_blanks(end);
    std::string unit;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) unit.push_back(*p++);
    if (unit.empty()) not_constant();
    auto* phys = t->as<physical_type_payload>();
    const decl_node* found = nullptr;
    // The base unit is tried first, and the secondary units only while nothing is found. For 2.5
    // and a unit worth 1000 the product is 2500.
    if (phys->base_unit && same_name(get_name(phys->base_unit->name), unit)) found = phys->base_unit;
    for (item_cell* c = phys->secondary_units; c && !found; c = c->next)
        if (c->node && same_name(get_name(c->node->name), unit)) found = c->node;
    if (!found)
        fatal(std::string("C0233 : Error parsing value argument (unknown unit name) \"") + text + "\"");
    double product = number * unit_factor(found);
    // The kind was set by image2value from the type and decides which field receives the product.
    if (v->kind == value_integer)
        v->integer = real_to_integer(product);
    else
        v->real = product;
    return v;
}

}  // namespace

value_record* value2image(decl_node* t, const value_record* v) {
    if (!t) fatal("C0034 : Internal error: value2image");
    switch (t->kind) {
    case kind_universal_type:
        switch (t->name) {
        case id_universal_integer: return text_value(std::to_string(v->integer));
        case id_universal_real: return text_value(formatted("%lf", v->real));
        case id_universal_string:
            return text_value(v->kind == value_string && v->text ? v->text : "");
        default: return text_value("");
        }
    case kind_enum_type:
        // The literal is found by comparing stored values, not by counting places in the list.
        for (item_cell* c = t->as<enum_type_payload>()->literals; c; c = c->next)
            if (c->node && c->node->payload && c->node->as<value_record>()->integer == v->integer)
                return text_value(literal_image(c->node));
        // Reached only when no literal has the value, which is treated as an internal error and
        // not as a give-up.
        fatal("C0034 : Internal error: value2image");
    case kind_subtype: return value2image(subtype_base(t), v);
    case kind_physical_type: {
        const decl_node* unit = t->as<physical_type_payload>()->base_unit;
        std::string name = unit ? get_name(unit->name) : "";
        // The number is written in the base unit without scaling, so 5 with a base unit fs gives 5
        // fs.
        if (v->kind == value_integer) return text_value(std::to_string(v->integer) + " " + name);
        return text_value(formatted("%lf", v->real) + " " + name);
    }
    default: fatal("C0034 : Internal error: value2image");
    }
}

value_record* image2value(decl_node* t, const char* s) {
    if (!t) fatal("C0034 : Internal error: image2value");
    value_record* v = static_cast<value_record*>(zalloc(sizeof(value_record)));
    // Has to be set before the switch, since physical_value chooses its result field by it.
    v->kind = type_class(t);
    v->type = t;
    switch (t->kind) {
    case kind_universal_type: {
        const char* p = skip_blanks(s);
        char* end = nullptr;
        if (t->name == id_universal_real) {
            float f = std::strtof(p, &end);
            if (end == p) parse_failure(s);
            v->real = f;
        } else if (t->name == id_universal_integer) {
            long i = std::strtol(p, &end, 10);
            if (end == p) parse_failure(s);
            v->integer = static_cast<std::int32_t>(i);
            // Both fields get the number, so a reader of either one finds it.
            v->real = v->integer;
        } else if (t->name == id_universal_string) {
            v->text = static_cast<char*>(zalloc(std::strlen(s) + 1));
            std::strcpy(v->text, s);
        }
        return v;
    }
    case kind_enum_type:
        for (item_cell* c = t->as<enum_type_payload>()->literals; c; c = c->next) {
            if (!c->node || !c->node->payload) continue;
            std::string image = literal_image(c->node);
            // Character literals must match exactly, as 'a' and 'A' are different values. Other
            // names ignore case, so true finds TRUE.
            bool match = is_character_id(c->node->name) ? image == s : same_name(image, s);
            if (match) {
                v->integer = c->node->as<value_record>()->integer;
                return v;
            }
        }
        parse_failure(s);
    case kind_subtype: {
        value_record* b = image2value(subtype_base(t), s);
        // The base type's parse has labelled the record with the base; the requested subtype
        // replaces it, and in a chain of subtypes the outermost is set last.
        b->type = t;
        return b;
    }
    case kind_physical_type: return physical_value(t, v, s);
    default: fatal("C0034 : Internal error: image2value");
    }
}

}  // namespace tarn::elab
