// Display entries, their lists, value texts and the configuration and
// waveform file texts.
#include "gui/model/waves/trace_entry.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/model/waves/time_scale.h"

namespace {

// Longest text vector_text() returns, in characters.
constexpr size_t kFullTextLimit = 8191;
// Vectors with this many elements or more get no digest.
constexpr size_t kDigestElementLimit = 1024;

template <typename T>
T load(const uint8_t* p) {
    // Copied with memcpy because a value inside the byte buffer need not be aligned for T.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
    // Longer output is cut to 63 characters; the numbers printed here fit, even the largest float
    // with "%f".
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A scalar value as a position or number: one byte for one-byte entries.
uint32_t scalar_word(const trace_entry& e, const uint8_t* value) {
    return (e.flags & TF_ONE_BYTE) ? value[0] : load<uint32_t>(value);
}

std::string literal_at(const trace_entry& e, uint32_t position) {
    // A position beyond the known names is shown as its number.
    return position < e.literals.size() ? e.literals[position] : std::to_string(position);
}

char literal_char(const trace_entry& e, uint32_t position) {
    const std::string name = literal_at(e, position);
    // Takes the character between the quotes, so "'Z'" gives Z; a text of one character has none
    // and gives '?'.
    return name.size() > 1 ? name[1] : '?';
}

std::string character_text(uint32_t c) {
    // The range test comes first because isprint is defined only for unsigned char values and EOF;
    // other codes appear as decimal numbers.
    return c < 128 && std::isprint(int(c)) ? printed("'%c'", int(c)) : printed("%d", int32_t(c));
}

// One group of a digest: a hex digit of '0'/'1' elements, the character of
// one repeated other literal, or nothing when the group mixes them.
std::optional<char> digest_digit(const trace_entry& e, const uint8_t* data, uint32_t first,
                                 uint32_t count) {
    // Elements are shifted in from the left, so 1, 0, 1, 0 gives 10 and the digit A. A group has
    // at most four elements, which keeps bits below 16.
    unsigned bits = 0;
    bool binary = true;
    bool same = true;
    for (uint32_t i = first; i < first + count; ++i) {
        const int p = data[i];
        if (p == e.zero_index || p == e.one_index)
            bits = bits << 1 | (p == e.one_index ? 1 : 0);
        else
            binary = false;
        if (data[i] != data[first]) same = false;
    }
    // Binary is tested first, so 1111 gives F, while ZZZZ gives Z and a mix such as 0Z01 gives
    // nothing.
    if (binary) return "0123456789ABCDEF"[bits];
    if (same) return literal_char(e, data[first]);
    return std::nullopt;
}

std::optional<std::string> digest_of(const trace_entry& e, const uint8_t* data, uint32_t count) {
    std::string digest;
    // The odd elements form a short first group, so that the others are aligned to the right end:
    // ten elements are split 2, 4, 4.
    const uint32_t lead = count % 4;
    for (uint32_t first = 0; first < count;) {
        const uint32_t n = first == 0 && lead ? lead : 4;
        std::optional<char> digit = digest_digit(e, data, first, n);
        // One mixed group gives up the whole digest, and vector_text() then writes the elements
        // singly.
        if (!digit) return std::nullopt;
        digest += *digit;
        first += n;
    }
    return digest;
}

}  // namespace

uint32_t trace_entry::element_size() const {
    // The flag goes before the kind: a one-byte entry has one-byte elements whatever it displays.
    if (flags & TF_ONE_BYTE) return 1;
    return kind == DK_TIME ? 8 : 4;
}

const std::vector<std::string>& std_logic_literals() {
    // The index in this list is the position stored in a value, so the order must not change.
    static const std::vector<std::string> names{"'U'", "'X'", "'0'", "'1'", "'Z'",
                                                "'W'", "'L'", "'H'", "'-'"};
    return names;
}

// Derives the display flags from the literals, so kind, literals, vector flag and element count
// must be set before the call. Kinds other than enumerations and logic are left as they are.
void finish_trace_entry(trace_entry& e) {
    if (e.kind != DK_ENUM && e.kind != DK_LOGIC) return;
    for (size_t i = 0; i < e.literals.size(); ++i) {
        if (e.literals[i] == "'0'") e.zero_index = int(i);
        if (e.literals[i] == "'1'") e.one_index = int(i);
    }
    const bool both = e.zero_index >= 0 && e.one_index >= 0;
    if (e.vector()) {
        e.kind = DK_ENUM;
        // The first literal stands for the type: a leading quote means that elements can be shown
        // as single characters without separators.
        if (!e.literals.empty() && e.literals[0][0] == '\'') {
            e.flags |= TF_CHAR_LITERALS;
            // A digest needs both binary literals; the limit applies to the full element count,
            // not to a slice.
            if (both && e.element_count < kDigestElementLimit) e.flags |= TF_DIGEST;
        }
    } else if (both) {
        // A scalar counts as logic only when it has both '0' and '1'.
        e.kind = DK_LOGIC;
    }
}

void TraceLists::add(std::unique_ptr<trace_entry> e, bool trace) {
    (trace ? traces : watches).push_back(std::move(e));
}

// Erasing destroys the entries, so pointers to them, such as those from find_trace(), become
// invalid.
bool TraceLists::remove(const watch_history* history) {
    bool found = false;
    for (auto* list : {&traces, &watches}) {
        auto end = std::remove_if(list->begin(), list->end(),
                                  [&](const auto& e) { return e->history == history; });
        // Must be read before the erase, which invalidates end.
        found |= end != list->end();
        list->erase(end, list->end());
    }
    return found;
}

void TraceLists::clear() {
    traces.clear();
    watches.clear();
}

// The list keeps ownership; the first entry of that name is returned.
const trace_entry* TraceLists::find_trace(const std::string& name) const {
    for (const auto& e : traces)
        if (e->name == name) return e.get();
    return nullptr;
}

std::vector<std::string> TraceLists::trace_names() const {
    std::vector<std::string> names;
    // Runs backwards, so the trace added last is named first.
    for (auto it = traces.rbegin(); it != traces.rend(); ++it) names.push_back((*it)->name);
    return names;
}

std::string vector_text(const trace_entry& e, const uint8_t* value) {
    // A hex integer is read as one 32-bit word at the start of the value; data offset and slice
    // play no part.
    if (e.kind == DK_INTEGER && (e.flags & TF_HEX_INTEGER)) return printed("%x", load<uint32_t>(value));
    const uint32_t size = e.element_size();
    const uint8_t* data = value + e.data_offset;
    uint32_t count = e.element_count;
    if (e.slice) {
        // The slice's first is an element index, hence the scaling by size. No bounds are checked
        // here, so the slice must lie inside the vector.
        data += size_t(e.slice->first) * size;
        count = e.slice->count;
    }
    // digest_of() reads one byte per element, hence the size test.
    if ((e.flags & TF_CHAR_LITERALS) && (e.flags & TF_DIGEST) && size == 1)
        if (std::optional<std::string> digest = digest_of(e, data, count)) return *digest;
    std::string text;
    // The limit is tested before each element, so the last one may overshoot; the resize below
    // cuts that off.
    for (uint32_t i = 0; i < count && text.size() < kFullTextLimit; ++i) {
        const uint8_t* element = data + size_t(i) * size;
        const uint32_t v = size == 1 ? element[0] : load<uint32_t>(element);
        if (e.kind == DK_INTEGER) {
            if (i) text += ',';
            text += printed("%d", int32_t(v));
        } else if (e.kind == DK_CHARACTER) {
            // Unprintable characters become blanks, which keeps one column per element.
            text += v < 128 && std::isprint(int(v)) ? char(v) : ' ';
        } else if (e.flags & TF_CHAR_LITERALS) {
            // Character literals run together, as in 01Z, while other names are separated by
            // commas, as in F,T.
            text += literal_char(e, v);
        } else {
            if (i) text += ',';
            text += literal_at(e, v);
        }
    }
    if (text.size() > kFullTextLimit) text.resize(kFullTextLimit);
    return text;
}

std::string value_text(const trace_entry& e, const uint8_t* value) {
    if (e.vector()) return vector_text(e, value);
    switch (e.kind) {
    case DK_INTEGER:
        return printed((e.flags & TF_HEX_INTEGER) ? "%x" : "%d", load<uint32_t>(value));
    case DK_CHARACTER: return character_text(scalar_word(e, value));
    case DK_REAL: return printed("%f", double(load<float>(value)));
    case DK_TIME: return ns_text(load<uint64_t>(value));
    // Enumerations and logic show the literal's name, quotes included.
    default: return literal_at(e, scalar_word(e, value));
    }
}

std::string file_name_of(const std::string& name) {
    // Cuts one trailing " +", so "a.b +" gives "a.b"; the size test keeps the subtraction from
    // wrapping.
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, " +") == 0)
        return name.substr(0, name.size() - 2);
    return name;
}

std::string configuration_text(const TraceLists& lists, sim_time step, double view_width) {
    std::string text = ns_text(step) + "ns step\n";
    const TimeUnit unit = pick_time_unit(view_width);
    // Scales the width to its unit with three significant digits: 1e9 fs is written as "1us view".
    text += printed("%0.3g%s view\n", view_width / std::pow(10.0, unit.power), unit.name);
    // Traces come before watches, each in list order; ".hex" records the hexadecimal display of a
    // trace.
    for (const auto& e : lists.traces)
        text += file_name_of(e->name) + ((e->flags & TF_HEX_INTEGER) ? ".hex trace\n" : " trace\n");
    for (const auto& e : lists.watches) text += file_name_of(e->name) + " watch\n";
    return text;
}

std::string waveform_text(const trace_entry& e) {
    std::string text;
    // An entry without a history gives an empty text.
    if (!e.history) return text;
    const watch_history& h = *e.history;
    for (size_t i = 0; i < h.times.size(); ++i) {
        const uint8_t* value = h.value(i);
        std::string v;
        // Hex integers are written as signed decimals here, unlike in value_text(). Scalar
        // enumerations appear as positions, not names: '1' of std_logic_literals() is written as
        // 3.
        if (e.vector())
            v = (e.flags & TF_HEX_INTEGER) ? printed("%d", load<int32_t>(value)) : value_text(e, value);
        else if (e.kind == DK_REAL)
            v = printed("%f", double(load<float>(value)));
        else
            v = printed("%d", int32_t(scalar_word(e, value)));
        // One line per event, with the time in nanoseconds, such as "100.000000ns 3".
        text += ns_text(h.times[i]) + "ns " + v + "\n";
    }
    return text;
}
