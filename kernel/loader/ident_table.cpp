/*
 * Keeps identifier texts in a chained hash table keyed by id, held in the shared kernel state.
 * Adding copies the text into a new entry, and clearing frees all entries at once, so a text
 * pointer taken from the table lasts only until then. Lookup by id walks one chain, while lookup
 * by text scans the whole table.
 */
#include "kernel/loader/ident_table.h"

#include <strings.h>

#include <cstdlib>

#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/runtime.h"

namespace {

// The mask keeps the low ten bits, so id 1025 lands in bucket 1; the cast makes a negative id
// index within range too.
ident_entry*& bucket_of(int32_t id) {
    return kernel().idents.buckets[uint32_t(id) & (IdentTable::kBuckets - 1)];
}

// Texts of the 128 character literals, made once.
struct CharLiterals {
    char text[128][4];
    CharLiterals() {
        for (int c = 0; c < 128; ++c) {
            text[c][0] = '\'';
            text[c][1] = static_cast<char>(c);
            text[c][2] = '\'';
            text[c][3] = 0;
        }
    }
};

}  // namespace

// A repeated id is not rejected: the newer entry goes to the head of its chain and hides the older
// one from lookups by id.
void add_ident(const char* text, int32_t id) {
    auto* e = static_cast<ident_entry*>(sim_alloc(sizeof(ident_entry)));
    e->id = id;
    e->text = sim_strdup(text);
    ident_entry*& b = bucket_of(id);
    e->next = b;
    b = e;
    IdentTable& t = kernel().idents;
    if (id > t.highest_id) t.highest_id = id;
}

const char* ident_name(int32_t id) {
    for (ident_entry* e = bucket_of(id); e; e = e->next)
        if (e->id == id) return e->text;
    return "";
}

const char* ident_text(int32_t id) {
    // These ids bypass the table: id 199 gives 199 - 134 = 65, the literal 'A'.
    if (id >= 134 && id <= 261) {
        static const CharLiterals chars;
        return chars.text[id - 134];
    }
    return ident_name(id);
}

int32_t find_ident(const char* text) {
    IdentTable& t = kernel().idents;
    for (ident_entry* b : t.buckets)
        for (ident_entry* e = b; e; e = e->next)
            if (strcasecmp(e->text, text) == 0) return e->id;
    return 0;
}

void clear_idents() {
    IdentTable& t = kernel().idents;
    for (ident_entry*& b : t.buckets) {
        while (b) {
            // The link must be read before its entry is freed.
            ident_entry* n = b->next;
            std::free(b->text);
            std::free(b);
            b = n;
        }
    }
    t.highest_id = 0;
}
