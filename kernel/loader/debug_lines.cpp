/*
 * Decodes the executable's line records into one table per source file and answers questions both
 * ways between code addresses and source lines. The tables hang on a list and are also indexed by
 * file id; both hold the same pointers, so clearing deletes through the list and then empties the
 * map. Address searches try each table and keep the nearest entry, while a "file:line" search goes
 * straight to one table. The binary search needs the addresses within a table to be in ascending
 * order.
 */
#include "kernel/loader/debug_lines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/loader/exe_stream.h"
#include "kernel/loader/ident_table.h"
#include "kernel/kernel.h"
#include "kernel/loader/loader.h"

namespace {

// A number: one byte; FE is followed by 16 bits, FF by 32 bits.
uint32_t read_number(ExeStream& s) {
    uint8_t b = s.byte();
    if (b == 0xff) return s.word();
    if (b == 0xfe) {
        // The bytes FE 34 12 give 0x1234. The low byte is read in a statement of its own because
        // C++ does not fix the order of two reads within one expression.
        uint32_t lo = s.byte();
        return lo | uint32_t(s.byte()) << 8;
    }
    return b;
}

// Finds the table of a file or makes an empty one, entering it in both the list and the map so
// that the two stay in step.
line_table* table_of(int32_t file_id) {
    DebugLineState& st = kernel().debug_lines;
    auto it = st.by_file.find(file_id);
    if (it != st.by_file.end()) return it->second;
    auto* t = new line_table;
    t->file_id = file_id;
    t->next = st.tables;
    st.tables = t;
    st.by_file.emplace(file_id, t);
    return t;
}

}  // namespace

void read_debug_lines(ExeStream& s) {
    uint32_t n = s.word();
    s.need(uint64_t(n) * 4);  // every entry takes at least four bytes
    const uintptr_t base = reinterpret_cast<uintptr_t>(kernel().loader.image_base);
    uint32_t address = 0, line = 0, file = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // The fields are differences from the previous entry. The unsigned sums wrap, so a line
        // difference of FFFFFFFF steps one line back.
        address += read_number(s);
        line += read_number(s);
        file += read_number(s);
        uint8_t kind = s.byte();
        line_table* t = table_of(static_cast<int32_t>(file));
        uintptr_t a = base + address;
        // The first entry sets both bounds, since the initial 0 would otherwise remain the lowest
        // address.
        if (t->count == 0 || a < t->lowest) t->lowest = a;
        if (t->count == 0 || a > t->highest) t->highest = a;
        t->addresses.push_back(a);
        t->lines.push_back(static_cast<int32_t>(line));
        t->kinds.push_back(kind);
        ++t->count;
    }
}

void clear_debug_lines() {
    DebugLineState& st = kernel().debug_lines;
    while (st.tables) {
        line_table* n = st.tables->next;
        delete st.tables;
        st.tables = n;
    }
    st.by_file.clear();
}

bool have_debug_lines() { return kernel().debug_lines.tables != nullptr; }

std::vector<const char*> debug_source_files() {
    std::vector<const char*> names;
    for (line_table* t = kernel().debug_lines.tables; t; t = t->next)
        if (t->file_id != 0) names.push_back(ident_name(t->file_id));
    return names;
}

int64_t nearest_line_entry(uintptr_t address, const line_table* t, uint32_t* index) {
    if (t->count == 0 || address > t->addresses.back()) return -1;
    // Entries are end addresses, so an exact match belongs to the next statement. With entries
    // 100, 120 and 140, address 120 picks 140 at distance 20; address 140 has nothing beyond it
    // and takes the last entry at distance 0.
    auto it = std::upper_bound(t->addresses.begin(), t->addresses.end(), address);
    uint32_t i = it == t->addresses.end() ? t->count - 1 : uint32_t(it - t->addresses.begin());
    while (i + 1 < t->count && t->addresses[i + 1] == t->addresses[i]) ++i;
    *index = i;
    uintptr_t a = t->addresses[i];
    return a > address ? int64_t(a - address) : int64_t(address - a);
}

bool find_line_entry(uintptr_t address, const line_table** table, uint32_t* index) {
    const line_table* best = nullptr;
    uint32_t best_index = 0;
    // An entry 65535 or more bytes away does not count. On equal distances the strict comparison
    // keeps the table met first.
    int64_t best_distance = 65535;
    for (const line_table* t = kernel().debug_lines.tables; t; t = t->next) {
        uint32_t i;
        int64_t d = nearest_line_entry(address, t, &i);
        if (d >= 0 && d < best_distance) {
            best = t;
            best_index = i;
            best_distance = d;
        }
    }
    if (!best) return false;
    uint32_t i = best_index;
    while (i > 0 && best->addresses[i - 1] == best->addresses[i]) --i;
    // nearest_line_entry picks the last of several equal addresses and the loop above returns to
    // the first. An entry of kind 11 that ends exactly at the address is then preferred to the
    // statement after it.
    if (i > 0 && best->addresses[i - 1] == address && best->kinds[i - 1] == 11) --i;
    *table = best;
    *index = i;
    return true;
}

bool address_to_line(uintptr_t address, int* line, const char** file, int* kind) {
    const line_table* t;
    uint32_t i;
    if (!find_line_entry(address, &t, &i)) return false;
    *line = t->lines[i];
    *kind = static_cast<int8_t>(t->kinds[i]);
    *file = ident_name(t->file_id);
    // A table whose file name is empty counts as not found, although the outputs have been set by
    // then.
    return **file != 0;
}

intptr_t position_to_address(const char* position, const char** file, int* line) {
    // The last colon separates the line number, so the file name may itself contain colons.
    const char* colon = std::strrchr(position, ':');
    if (!colon) return -1;
    std::string name(position, colon - position);
    int32_t want = static_cast<int32_t>(std::strtol(colon + 1, nullptr, 10));
    int32_t id = find_ident(name.c_str());
    auto it = kernel().debug_lines.by_file.find(id);
    if (id == 0 || it == kernel().debug_lines.by_file.end()) return -1;
    const line_table* t = it->second;
    if (t->count < 2) return -1;
    uint32_t chosen = 0;
    for (uint32_t i = 1; i < t->count; ++i) {
        if (t->kinds[i] == 5 || t->lines[i] < want) continue;
        if (chosen == 0 || t->lines[i] < t->lines[chosen]) chosen = i;
    }
    if (chosen == 0) return -1;
    *file = ident_name(t->file_id);
    *line = t->lines[chosen];
    return static_cast<intptr_t>(t->addresses[chosen - 1]);
}
