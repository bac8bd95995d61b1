// The identifier table of the loaded executable: id -> text.
#pragma once

#include <cstddef>
#include <cstdint>

struct ident_entry {
    int32_t id;
    char* text;
    ident_entry* next;
};

struct IdentTable {
    static constexpr int kBuckets = 1024;
    ident_entry* buckets[kBuckets] = {};
    int32_t highest_id = 0;
};

// Longest identifier text the loader accepts.
constexpr size_t kMaxIdentText = 1023;

void add_ident(const char* text, int32_t id);
// The text of an id, or "" when the table has none; owned by the table.
const char* ident_name(int32_t id);
// The text of an id as an enumeration literal: ids 134 to 261 are the
// character literals "'c'" (c = id - 134); owned by the table.
const char* ident_text(int32_t id);
// The id whose text equals `text` ignoring case, or 0.
int32_t find_ident(const char* text);
void clear_idents();
