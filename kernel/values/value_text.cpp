// Values as text and text as values, by type descriptor: the value, scalar,
// numeric and type texts, scalar parsing, comparison and copying.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/front_end.h"
#include "kernel/loader/ident_table.h"
#include "kernel/kernel.h"
#include "kernel/runtime.h"
#include "kernel/values/simtype.h"

namespace {

// Deepest chain of access values a text follows.
constexpr int kMaxTextDepth = 256;

// ---- the shared text ------------------------------------------------------
// Texts grow up to the limit and are cut there; once full, the walks stop
// writing (a cyclic structure therefore always ends).

bool text_full() { return kernel().types.text.size() >= SimtypeState::kTextLimit; }

// One text buffer serves all the interfaces below that return a text, so a pointer returned by one
// of them holds until the next call that changes the buffer.
void clear_text() { kernel().types.text.clear(); }

// The inner min keeps the subtraction from wrapping should the text ever be longer than the limit.
// What does not fit is dropped without an error.
void put(const char* s, size_t n) {
    std::string& text = kernel().types.text;
    text.append(
        s, std::min(n, SimtypeState::kTextLimit - std::min(text.size(), SimtypeState::kTextLimit)));
}

void put(const char* s) { put(s, std::strlen(s)); }

void put_char(char c) { put(&c, 1); }

__attribute__((format(printf, 1, 2))) void putf(const char* format, ...) {
    // Long enough for the formats used here: the largest float under %f has 39 digits, a point and
    // 6 decimals. Longer output would be cut to 63 characters.
    char buf[64];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n > 0) put(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
}

// Counts the access levels a walk has followed.
class DepthGuard {
public:
    // The count lives in the kernel state, so nested calls see one another's levels; the
    // destructor takes the level back on every return path.
    DepthGuard() : depth_(++kernel().types.text_depth) {}
    ~DepthGuard() { --kernel().types.text_depth; }
    bool too_deep() const { return depth_ > kMaxTextDepth; }

private:
    int depth_;
};

// ---- reading values --------------------------------------------------------

template <class T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// The position must be read with the width that SF_ONE_BYTE gives; reading four bytes of a
// one-byte value would take in its neighbours.
uint32_t enum_position(const simtype* t, const uint8_t* place) {
    return (t->flags & SF_ONE_BYTE) ? place[0] : load<uint32_t>(place);
}

uint32_t enum_step(const simtype* t) { return (t->flags & SF_ONE_BYTE) ? 1 : 4; }

const uint8_t* pointer_at(const uint8_t* place) {
    return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(load<uint32_t>(place)));
}

// Expects a base descriptor: unlike array_element_base it does not follow references, and gives
// null for one.
simtype* element_base_of(const simtype* t) {
    if (t->kind == vx::TK_CARRAY) return t->ranges ? t->ranges->element_base : nullptr;
    if (t->kind == vx::TK_UARRAY) return t->array ? t->array->element_base : nullptr;
    return nullptr;
}

// Falls back on the declared type when the base has not been filled in; the walks resolve a
// reference themselves when they meet it.
simtype* designated_base(const simtype* t) {
    if (!t->designated) return nullptr;
    return t->designated->base ? t->designated->base : t->designated->designated;
}

void put_enum(const simtype* t, uint32_t position) {
    uint32_t i = 0;
    for (literal_node* l = t->literals; l; l = l->next, ++i)
        if (i == position) {
            put(ident_text(l->name_id));
            return;
        }
    putf("%u", position);  // beyond the last literal
}

void put_time(const uint8_t* place) {
    // With 0 digits the text is the plain count of femtoseconds.
    char* s = time_to_text(load<uint64_t>(place), 0);
    put(s);
    std::free(s);
}

// The characters of a string value, at most 1023 of them.
void put_string(const uint8_t* place) {
    const uint8_t* data = pointer_at(place);
    // The length is the last word of the first bounds block. Characters are copied by this length,
    // so a zero byte does not end the copy.
    int32_t len = load<int32_t>(reinterpret_cast<const uint8_t*>(value_bounds(place, 0)) + 12);
    if (!data || len <= 0) return;
    put(reinterpret_cast<const char*>(data), len > 1023 ? 1023 : size_t(len));
}

// ---- value text ------------------------------------------------------------

const uint8_t* append_value(simtype* t, const uint8_t* place, int flag, int no_brace);

const uint8_t* append_elements(simtype* t, const uint8_t* place, int flag, int no_brace) {
    simtype* e = element_base_of(t);
    uint32_t n = simtype_length(t, place);
    const uint8_t* p = value_data(t, place);
    // The size without a value is 0 for elements whose size depends on the value; the loop then
    // moves by the place that append_value returns.
    uint32_t step = simtype_size(e, nullptr, flag);
    // Suppresses the outer braces alone, since elements are written with no_brace 0: two records
    // in an array give {1,2},{3,4}.
    if (!no_brace) put_char('{');
    for (uint32_t i = 0; i < n && !text_full(); ++i) {
        if (i > 0) put_char(',');
        const uint8_t* next = append_value(e, p, flag, 0);
        p = step ? p + step : next;
    }
    if (!no_brace) put_char('}');
    return n ? p : place;
}

// Appends the text of one value and returns the place behind it, which is how records find their
// next field. Once the text is full it returns place unmoved; the loops test text_full as well and
// stop.
const uint8_t* append_value(simtype* t, const uint8_t* place, int flag, int no_brace) {
    if (!t || text_full()) return place;
    switch (t->kind) {
    case vx::TK_INTEGER: putf("%d", load<int32_t>(place)); return place + 4;
    case vx::TK_REAL: putf("%f", double(load<float>(place))); return place + 4;
    case vx::TK_BIT: put(place[0] ? "'1'" : "'0'"); return place + 1;
    case vx::TK_TIME: put_time(place); return place + 8;
    case vx::TK_STRING: put_string(place); return place;
    case vx::TK_BOOLEAN: put(place[0] ? "true" : "false"); return place + 1;
    case vx::TK_CHARACTER: putf("'%c'", place[0]); return place + 1;
    case vx::TK_NAMED_REF:
    case vx::TK_SUBTYPE_REF: return append_value(base_simtype(t), place, flag, no_brace);
    case vx::TK_ENUM: put_enum(t, enum_position(t, place)); return place + enum_step(t);
    case vx::TK_RECORD: {
        if (!no_brace) put_char('{');
        const uint8_t* p = place;
        for (field_node* f = t->fields; f && !text_full(); f = f->next) {
            if (f != t->fields) put_char(',');
            p = append_value(f->base, p, flag, 0);
        }
        if (!no_brace) put_char('}');
        return p;
    }
    case vx::TK_CARRAY:
    case vx::TK_UARRAY: return append_elements(t, place, flag, no_brace);
    case vx::TK_ACCESS: {
        const uint8_t* target = pointer_at(place);
        // A linked structure can lead back to itself. The guard ends such a walk after
        // kMaxTextDepth levels by writing nothing more, while a null address is still written as
        // NULL.
        DepthGuard depth;
        if (!target)
            put("NULL");
        else if (!depth.too_deep())
            append_value(designated_base(t), target, flag, no_brace);
        // Moves over the 4-byte address itself, not over the value it leads to.
        return place + 4;
    }
    default: return place;
    }
}

// ---- numeric text ----------------------------------------------------------

const uint8_t* append_numeric(simtype* t, const uint8_t* place, int flag) {
    if (!t || text_full()) return place;
    switch (t->kind) {
    case vx::TK_BIT:
    case vx::TK_BOOLEAN: putf("%d", place[0]); return place + 1;
    // Writes the position and not the literal name, so the second literal gives 1.
    case vx::TK_ENUM: putf("%u", enum_position(t, place)); return place + enum_step(t);
    case vx::TK_NAMED_REF:
    case vx::TK_SUBTYPE_REF: return append_numeric(base_simtype(t), place, flag);
    case vx::TK_RECORD: {
        // No braces are written at any level, so nested values become one flat list: a record of 1
        // and an array of 2 and 3 gives 1,2,3.
        const uint8_t* p = place;
        for (field_node* f = t->fields; f && !text_full(); f = f->next) {
            if (f != t->fields) put_char(',');
            p = append_numeric(f->base, p, flag);
        }
        return p;
    }
    case vx::TK_CARRAY:
    case vx::TK_UARRAY: {
        simtype* e = element_base_of(t);
        uint32_t n = simtype_length(t, place);
        const uint8_t* p = value_data(t, place);
        uint32_t step = simtype_size(e, nullptr, flag);
        for (uint32_t i = 0; i < n && !text_full(); ++i) {
            if (i > 0) put_char(',');
            const uint8_t* next = append_numeric(e, p, flag);
            p = step ? p + step : next;
        }
        return n ? p : place;
    }
    case vx::TK_ACCESS: {
        const uint8_t* target = pointer_at(place);
        DepthGuard depth;
        if (!target)
            put("NULL");
        else if (!depth.too_deep())
            append_numeric(designated_base(t), target, flag);
        return place + 4;
    }
    // Kinds without a special numeric form share the ordinary value text, without outer braces.
    default: return append_value(t, place, flag, 1);
    }
}

// ---- reading numeric text --------------------------------------------------

const char*& cursor() { return kernel().types.cursor; }

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)); }

// Runs of separators count as one, so 1,,2 holds two integers, not three with an empty one
// between.
void skip_blanks_and_commas() {
    while (*cursor() && (is_blank(*cursor()) || *cursor() == ',')) ++cursor();
}

void to_next_comma() {
    while (*cursor() && *cursor() != ',') ++cursor();
}

// Reads one value at the shared cursor into place and returns the place behind it. The cursor
// carries the position from item to item, so the order of the calls is the order of the text.
// Integers and reals become 0 once the text has run out.
uint8_t* read_numeric(simtype* t, uint8_t* place, int flag) {
    if (!t) return place;
    switch (t->kind) {
    case vx::TK_BIT:
    case vx::TK_BOOLEAN: place[0] = static_cast<uint8_t>(scan_text_integer()); return place + 1;
    case vx::TK_ENUM:
        if (t->flags & SF_ONE_BYTE) {
            place[0] = static_cast<uint8_t>(scan_text_integer());
            return place + 1;
        }
        store<uint32_t>(place, scan_text_integer());
        return place + 4;
    case vx::TK_INTEGER: store<uint32_t>(place, scan_text_integer()); return place + 4;
    case vx::TK_CHARACTER:
        // The character under the cursor is taken as it is, blanks included. At the end of the
        // text a zero is stored and the cursor stays, so it cannot run past the terminator.
        place[0] = static_cast<uint8_t>(*cursor());
        if (*cursor()) ++cursor();
        return place + 1;
    case vx::TK_REAL: store<float>(place, scan_text_real()); return place + 4;
    case vx::TK_TIME: {
        uint64_t time = load<uint64_t>(place);
        parse_time(cursor(), &time);
        store<uint64_t>(place, time);
        to_next_comma();
        return place + 8;
    }
    case vx::TK_STRING: {
        skip_blanks_and_commas();
        uint8_t* data = const_cast<uint8_t*>(pointer_at(place));
        int32_t len = load<int32_t>(reinterpret_cast<const uint8_t*>(value_bounds(place, 0)) + 12);
        // Writes into the existing characters, up to the length in the bounds. A shorter word
        // leaves the rest unchanged, and the loop after this one passes over what does not fit.
        for (int32_t i = 0; data && i < len; ++i) {
            char c = *cursor();
            if (!c || c == ',' || is_blank(c)) break;
            data[i] = static_cast<uint8_t>(c);
            ++cursor();
        }
        while (*cursor() && *cursor() != ',' && !is_blank(*cursor())) ++cursor();
        return place;
    }
    case vx::TK_ACCESS:
        skip_blanks_and_commas();
        // An address cannot be read from text: NULL clears the value, and other text leaves the
        // old address in place.
        if (std::strncmp(cursor(), "NULL", 4) == 0) store<uint32_t>(place, 0);
        to_next_comma();
        return place + 4;
    case vx::TK_NAMED_REF:
    case vx::TK_SUBTYPE_REF: return read_numeric(base_simtype(t), place, flag);
    case vx::TK_RECORD: {
        uint8_t* p = place;
        for (field_node* f = t->fields; f; f = f->next) p = read_numeric(f->base, p, flag);
        return p;
    }
    case vx::TK_CARRAY:
    case vx::TK_UARRAY: {
        simtype* e = element_base_of(t);
        // The count comes from the type or the bounds already at place, not from the text, so
        // reading does not change the length of an array.
        uint32_t n = simtype_length(t, place);
        uint8_t* p = const_cast<uint8_t*>(value_data(t, place));
        uint32_t step = simtype_size(e, nullptr, flag);
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t* next = read_numeric(e, p, flag);
            p = step ? p + step : next;
            // Needed for elements such as characters, which do not skip separators on their own
            // and would otherwise store the comma.
            if (*cursor() == ',') ++cursor();
        }
        return n ? p : place;
    }
    default: return place;
    }
}

// ---- type text -------------------------------------------------------------

const uint8_t* append_type(simtype* t, const uint8_t* place, int flag) {
    if (!t || text_full()) return place;
    switch (t->kind) {
    case vx::TK_INTEGER: put("integer"); break;
    case vx::TK_REAL: put("real"); break;
    case vx::TK_BIT: put("bit"); break;
    case vx::TK_TIME: put("time"); break;
    case vx::TK_STRING: put("string"); break;
    case vx::TK_BOOLEAN: put("boolean"); break;
    case vx::TK_CHARACTER: put("character"); break;
    case vx::TK_NAMED_REF:
        if (t->flags & SF_NAMED_BY_PAYLOAD) {
            simtype* r = find_simtype(t->ref_type_id, t->sub_id, 0);
            // The test against t itself stops a descriptor that names its own id from recursing
            // without end. Without another descriptor nothing is written.
            if (r && r != t) return append_type(r, place, flag);
            return place;
        }
        put(ident_name(t->type_id));
        break;
    case vx::TK_SUBTYPE_REF: return append_type(find_simtype(t->ref_type_id, 0, 1), place, flag);
    case vx::TK_ENUM:
        put_char('(');
        for (literal_node* l = t->literals; l && !text_full(); l = l->next) {
            if (l != t->literals) put_char(' ');
            put(ident_text(l->name_id));
        }
        put_char(')');
        break;
    case vx::TK_RECORD: {
        put("REC (");
        const uint8_t* p = place;
        for (field_node* f = t->fields; f && !text_full(); f = f->next) {
            if (f != t->fields) put_char(' ');
            put(ident_name(f->name_id));
            put_char(' ');
            // Uses the declared type and not the base, so a field of a named type shows that name.
            // The returned place leads to the next field's value.
            p = append_type(f->declared, p, flag);
        }
        put_char(')');
        return p;
    }
    case vx::TK_CARRAY: {
        put("ARRAY (");
        range_node* r = t->ranges;
        int dims = r ? r->dims : 0;
        for (int i = 0; i < dims && r; ++i, r = r->next) {
            if (i > 0) put_char(',');
            // The descriptor stores low and high, so a descending range is turned round for the
            // text: low 0 and high 7 read 7 downto 0.
            if (r->ascending)
                putf("%d to %d", r->low, r->high);
            else
                putf("%d downto %d", r->high, r->low);
        }
        put(") of ");
        append_type(t->ranges ? t->ranges->element : nullptr, nullptr, flag);
        break;
    }
    case vx::TK_UARRAY: {
        put("ARRAY (");
        int dims = t->array ? t->array->dims : 0;
        for (int i = 0; i < dims; ++i) {
            if (i > 0) put_char(',');
            // Without a value there are no bounds to show, so each dimension is written as <>.
            if (!place) {
                put("<>");
                continue;
            }
            const uint8_t* b = reinterpret_cast<const uint8_t*>(value_bounds(place, i));
            int32_t left = load<int32_t>(b + 4), right = load<int32_t>(b + 8);
            // Left and right are stored in the order they are written, so unlike the constrained
            // case neither direction swaps them.
            if (b[0])
                putf("%d to %d", left, right);
            else
                putf("%d downto %d", left, right);
        }
        put(") of ");
        append_type(t->array ? t->array->element : nullptr, nullptr, flag);
        break;
    }
    case vx::TK_ACCESS: {
        put("ACCESS ");
        DepthGuard depth;
        // Leaves the switch and not the function, so the place behind the address is still
        // returned.
        if (depth.too_deep()) break;
        simtype* d = t->designated ? t->designated->designated : nullptr;
        if (place) {
            const uint8_t* target = pointer_at(place);
            // A null address passes a null place on, and the designated type is then written as
            // one without a value.
            append_type(d, target, flag);
            return place + 4;
        }
        simtype* db = designated_base(t);
        // Without a value, an access to an unconstrained array is written as ACCESS UARRAY of its
        // element type, leaving out the empty bounds.
        if (db && db->kind == vx::TK_UARRAY) {
            put("UARRAY of ");
            append_type(db->array ? db->array->element : nullptr, nullptr, flag);
        } else {
            append_type(d, nullptr, flag);
        }
        break;
    }
    default: break;
    }
    // Kinds that did not return by themselves still owe the caller the place behind the value; a
    // null place has none.
    if (!place) return place;
    uint32_t size;
    return value_size_walk(t, place, &size, flag);
}

}  // namespace

// ---- interfaces ------------------------------------------------------------

uint32_t scan_text_integer() {
    skip_blanks_and_commas();
    uint32_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*cursor())))
        v = v * 10 + uint32_t(*cursor()++ - '0');
    return v;
}

// Text that is not a number gives 0.
float scan_text_real() {
    skip_blanks_and_commas();
    float v = 0;
    std::sscanf(cursor(), "%f", &v);
    // sscanf does not tell how much it read, so the cursor goes to the next comma. Reals must
    // therefore be separated by commas: of 1.5 2.5 the second is passed over.
    to_next_comma();
    return v;
}

// Does not clear the text first, so a caller can build one text from several values.
const uint8_t* append_value_text(simtype* t, const uint8_t* place, int flag, int no_brace) {
    return append_value(t, place, flag, no_brace);
}

const char* format_value_text(simtype* t, const uint8_t* place, int flag) {
    clear_text();
    append_value(t, place, flag, 1);
    return kernel().types.text.c_str();
}

// Gives the text of one field or element, counted from 0. A negative index, one past the end, or a
// type that is neither record nor array gives an empty text. Arrays of several dimensions are
// indexed as one flat row.
const char* element_text(simtype* t, const uint8_t* place, int flag, int index) {
    clear_text();
    t = base_simtype(t);
    if (!t || index < 0) return kernel().types.text.c_str();
    if (t->kind == vx::TK_RECORD) {
        const uint8_t* p = place;
        field_node* f = t->fields;
        for (int i = 0; f && i < index; ++i, f = f->next) {
            uint32_t size;
            // Fields differ in size, so the ones before the wanted field are stepped over one by
            // one.
            p = value_size_walk(f->base, p, &size, flag);
        }
        if (f) append_value(f->base, p, flag, 1);
    } else if (t->kind == vx::TK_CARRAY || t->kind == vx::TK_UARRAY) {
        // An array element is reached by multiplication: index 3 in an array of integers starts 12
        // bytes into the data.
        if (uint32_t(index) < simtype_length(t, place)) {
            simtype* e = element_base_of(t);
            const uint8_t* p =
                value_data(t, place) + uint32_t(index) * simtype_size(e, nullptr, flag);
            append_value(e, p, flag, 1);
        }
    }
    return kernel().types.text.c_str();
}

// Follows references and addresses until it reaches a scalar, and gives an empty text for records,
// arrays and strings. Each level clears the text again, which loses nothing because nothing is
// written before going deeper.
const char* scalar_text(simtype* t, const uint8_t* place) {
    clear_text();
    // Taken at every level, so references count towards the limit here as well as addresses.
    DepthGuard depth;
    if (!t || depth.too_deep()) return kernel().types.text.c_str();
    switch (t->kind) {
    case vx::TK_BIT: putf("'%c'", '0' + place[0]); break;
    case vx::TK_INTEGER:
    case vx::TK_REAL:
    case vx::TK_TIME:
    case vx::TK_BOOLEAN:
    case vx::TK_CHARACTER:
    case vx::TK_ENUM: append_value(t, place, 0, 1); break;
    case vx::TK_NAMED_REF:
    case vx::TK_SUBTYPE_REF: return scalar_text(base_simtype(t), place);
    case vx::TK_ACCESS: {
        const uint8_t* target = pointer_at(place);
        if (!target) {
            put("NULL");
            break;
        }
        return scalar_text(designated_base(t), target);
    }
    default: break;
    }
    return kernel().types.text.c_str();
}

// Stores text into the scalar at place, with no status returned. An integer or real that cannot be
// read leaves the old value.
void parse_scalar_text(simtype* t, const char* text, uint8_t* place) {
    DepthGuard depth;
    if (!t || depth.too_deep()) return;
    // The second character of a quoted literal such as '1'.
    auto second = [&]() -> uint8_t { return text[0] ? static_cast<uint8_t>(text[1]) : 0; };
    switch (t->kind) {
    case vx::TK_INTEGER: {
        int32_t v;
        if (std::sscanf(text, "%d", &v) == 1) store<int32_t>(place, v);
        break;
    }
    case vx::TK_REAL: {
        float v;
        if (std::sscanf(text, "%f", &v) == 1) store<float>(place, v);
        break;
    }
    // Expects the quoted form that scalar_text writes: in '1' the second character is 49, and 49 -
    // 48 stores 1.
    case vx::TK_BIT: place[0] = static_cast<uint8_t>(second() - '0'); break;
    case vx::TK_TIME: {
        // The old value is loaded first because parse_time leaves its result alone when there is
        // no number. An unknown unit does set it to 0.
        uint64_t time = load<uint64_t>(place);
        parse_time(text, &time);
        store<uint64_t>(place, time);
        break;
    }
    // Case does not matter, and any text other than true stores false.
    case vx::TK_BOOLEAN: place[0] = strcasecmp(text, "true") == 0 ? 1 : 0; break;
    case vx::TK_CHARACTER: place[0] = second(); break;
    case vx::TK_ENUM: {
        uint32_t i = 0;
        for (literal_node* l = t->literals; l; l = l->next, ++i)
            if (strcasecmp(ident_text(l->name_id), text) == 0) break;
        if (t->flags & SF_ONE_BYTE)
            place[0] = static_cast<uint8_t>(i);
        else
            store<uint32_t>(place, i);
        break;
    }
    case vx::TK_NAMED_REF:
    case vx::TK_SUBTYPE_REF: parse_scalar_text(base_simtype(t), text, place); break;
    case vx::TK_ACCESS: {
        uint8_t* target = const_cast<uint8_t*>(pointer_at(place));
        // Writes through the address into the value it leads to; the address itself is not
        // changed, and a null one is left alone.
        if (target) parse_scalar_text(designated_base(t), text, target);
        break;
    }
    default: break;
    }
}

// Gives the flat, comma-separated form built by append_numeric, in the shared text buffer.
const char* numeric_text(simtype* t, const uint8_t* place, int flag) {
    clear_text();
    append_numeric(t, place, flag);
    return kernel().types.text.c_str();
}

// Place must already hold the addresses and bounds of any string or unconstrained array in it,
// because reading fills existing storage. The cursor still points into text after the return.
uint8_t* numeric_text_to_value(const char* text, simtype* t, uint8_t* place, int flag) {
    cursor() = text;
    return read_numeric(t, place, flag);
}

// A null place is allowed and gives the type without the bounds that a value would supply.
const char* type_text(simtype* t, const uint8_t* place, int flag) {
    clear_text();
    append_type(t, place, flag);
    return kernel().types.text.c_str();
}

// ---- comparison and copy ----------------------------------------------------

int values_equal(const uint8_t** a, const uint8_t** b, simtype* t, int flag) {
    if (!t) return 1;
    switch (t->kind) {
    case vx::TK_NAMED_REF:
    case vx::TK_SUBTYPE_REF: return values_equal(a, b, base_simtype(t), flag);
    case vx::TK_RECORD:
        for (field_node* f = t->fields; f; f = f->next)
            if (!values_equal(a, b, f->base, flag)) return 0;
        return 1;
    case vx::TK_STRING:
    case vx::TK_CARRAY:
    case vx::TK_UARRAY: {
        simtype* e =
            t->kind == vx::TK_STRING ? predefined_simtype(vx::TK_CHARACTER) : element_base_of(t);
        // The count is taken from a alone, so b must have at least as many elements; a caller that
        // cares about different lengths has to compare them itself.
        uint32_t n = simtype_length(t, *a);
        const uint8_t* pa = value_data(t, *a);
        const uint8_t* pb = value_data(t, *b);
        int equal = 1;
        for (uint32_t i = 0; i < n && equal; ++i) equal = values_equal(&pa, &pb, e, flag);
        *a = pa;
        *b = pb;
        return equal;
    }
    default: {
        uint32_t size = simtype_size(t, *a, flag);
        // Scalars are compared byte by byte: reals 0.0 and -0.0 differ, and access values are
        // equal when the addresses are, whatever they lead to.
        int equal = std::memcmp(*a, *b, size) == 0;
        *a += size;
        *b += size;
        return equal;
    }
    }
}

// Copies part by part and moves both pointers along in the same way as values_equal. Nothing is
// allocated: the destination must already have its storage.
void copy_value(uint8_t** dst, const uint8_t** src, simtype* t) {
    if (!t) return;
    switch (t->kind) {
    case vx::TK_NAMED_REF:
    case vx::TK_SUBTYPE_REF: copy_value(dst, src, base_simtype(t)); return;
    case vx::TK_RECORD:
        for (field_node* f = t->fields; f; f = f->next) copy_value(dst, src, f->base);
        return;
    case vx::TK_STRING:
    case vx::TK_CARRAY:
    case vx::TK_UARRAY: {
        simtype* e =
            t->kind == vx::TK_STRING ? predefined_simtype(vx::TK_CHARACTER) : element_base_of(t);
        // The destination decides how many elements are copied, so the source must have at least
        // that many. Its own address and bounds are kept, and only the elements change.
        uint32_t n = simtype_length(t, *dst);
        uint8_t* pd = const_cast<uint8_t*>(value_data(t, *dst));
        const uint8_t* ps = value_data(t, *src);
        for (uint32_t i = 0; i < n; ++i) copy_value(&pd, &ps, e);
        *dst = pd;
        *src = ps;
        return;
    }
    default: {
        uint32_t size = simtype_size(t, *src, 0);
        // An access value is copied as an address, so both values then lead to the same target.
        std::memmove(*dst, *src, size);
        *dst += size;
        *src += size;
        return;
    }
    }
}
