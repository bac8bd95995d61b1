// Name table: hashing, lookup and entry of texts, text of an id, operator
// symbols, named string literals and the written name table.
#include <cstddef>
#include <cstring>

#include "core/binio.h"
#include "core/context.h"
#include "core/files.h"
#include "core/name_table.h"

namespace tarn {

// ---------------------------------------------------------------- TextArena
namespace {
// Every text is copied into arena blocks, and insert_name links its entry three ways: into a
// bucket chain that fixes the written order, into an open-addressing index by text, and into a
// vector by id. Lookups by text go through the index, with lookup_name first trying a small cache
// of recent spellings whose slots count only while their generation equals the table's. Entries
// are not removed singly; a newer equal text takes over the index while the older entry stays in
// its chain. The free functions at the end forward to the table and literal list of the current
// context.
constexpr std::size_t arena_block = 64 * 1024;
}  // namespace

void* TextArena::allocate(std::size_t size, std::size_t align) {
    // Bytes up to the next boundary: an address ending in 13 with align 8 gives (8 - 5) % 8 = 3.
    // The outer modulo turns a full step of 8 into 0 when the cursor is already aligned.
    std::size_t skip =
        cursor_ ? (align - reinterpret_cast<std::uintptr_t>(cursor_) % align) % align : 0;
    if (!cursor_ || skip + size > left_) {
        // Requests above 16384 bytes go elsewhere, so switching to a new shared block abandons
        // little more than a quarter of the old one.
        if (size > arena_block / 4) {
            // A big request gets a block of its own; the current one stays.
            blocks_.emplace_back(new char[size]);
            return blocks_.back().get();
        }
        blocks_.emplace_back(new char[arena_block]);
        cursor_ = blocks_.back().get();
        left_ = arena_block;
        skip = 0;
    }
    void* result = cursor_ + skip;
    cursor_ += skip + size;
    left_ -= skip + size;
    return result;
}

const char* TextArena::copy(std::string_view text) {
    // Alignment 1 packs texts without gaps; the extra byte holds the terminator.
    char* to = static_cast<char*>(allocate(text.size() + 1, 1));
    std::memcpy(to, text.data(), text.size());
    to[text.size()] = '\0';
    return to;
}

// Frees every block, so all pointers handed out before become invalid. The null cursor makes the
// next allocate start a fresh block.
void TextArena::clear() {
    blocks_.clear();
    cursor_ = nullptr;
    left_ = 0;
}

// ---------------------------------------------------------------- NameTable
namespace {

// Ids at or above this bound are not indexed (no writer gives such ids);
// get_name finds them by a scan.
constexpr int max_indexed_id = 1 << 24;

inline unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Hash of a text under the case rule of names, eight bytes at a time. Every
// byte counts with bit 5 cleared, so that both cases of a letter hash alike;
// texts that name_eq finds equal therefore always hash alike (extended
// identifiers, compared exactly, merely share hashes more often).
std::uint32_t key_hash(std::string_view text) {
    constexpr std::uint64_t fold = 0xDFDFDFDFDFDFDFDFull;
    constexpr std::uint64_t mix = 0x9E3779B97F4A7C15ull;
    const char* p = text.data();
    std::size_t n = text.size();
    // Starting from the length separates texts whose folded words agree: a space folds to 0, so
    // "AB" and "AB " produce the same tail word.
    std::uint64_t h = n;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ (w & fold)) * mix;
        // Multiplication carries only upwards, so the high half is folded back to let it affect
        // the low bits too.
        h ^= h >> 32;
    }
    if (n > 0) {
        // The last 1 .. 7 bytes as one word, without reading past the text.
        std::uint64_t w = 0;
        // The shift tracks how many bits are filled. With 7 bytes left, four go to bits 0-31, two
        // to 32-47 and one to 48-55; with 3 left, two go to bits 0-15 and one to 16-23.
        int shift = 0;
        if (n & 4) {
            std::uint32_t part;
            std::memcpy(&part, p, 4);
            w = part;
            p += 4;
            shift = 32;
        }
        if (n & 2) {
            std::uint16_t part;
            std::memcpy(&part, p, 2);
            w |= static_cast<std::uint64_t>(part) << shift;
            p += 2;
            shift += 16;
        }
        if (n & 1) w |= static_cast<std::uint64_t>(static_cast<unsigned char>(*p)) << shift;
        h = (h ^ (w & fold)) * mix;
        h ^= h >> 32;
    }
    // The high half of a product depends on every bit of the low half, where
    // the folds brought every byte; the index takes the low bits of this.
    return static_cast<std::uint32_t>((h * mix) >> 32);
}

}  // namespace

// The bucket array has no initializer of its own, and chain walks rely on null heads.
NameTable::NameTable() { std::memset(buckets_, 0, sizeof buckets_); }

NameTable::~NameTable() = default;

// Only the sum of the folded bytes matters: "ab" gives 65 + 66 = 131, bucket 131, and "ba" lands
// there too. Changing this formula would change the order of the written table.
int NameTable::name_hash(std::string_view text) {
    unsigned sum = 0;
    for (unsigned char c : text) sum = (sum + upper(c)) % 32641;
    return static_cast<int>(sum % bucket_count);
}

bool NameTable::name_eq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Most uses of a name repeat its first spelling.
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
    // Byte-equal texts have already returned, so an extended identifier reaching this point
    // differs. Testing one side is enough, because the loop rejects a backslash against any other
    // byte.
    if (!a.empty() && a[0] == '\\') return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(static_cast<unsigned char>(a[i])) != upper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void NameTable::clear() {
    // Invalidates all recent names at once, without touching their slots.
    ++generation_;
    std::memset(buckets_, 0, sizeof buckets_);
    by_text_.clear();
    text_count_ = 0;
    by_id_.clear();
    arena_.clear();
    name_counter_ = 500;
}

// The bucket must be name_hash(text), since index_by_id recomputes that value for entries already
// indexed. Equal texts are not refused. The fields have to be filled before the two index calls,
// which read them.
void NameTable::insert_name(int kind, std::string_view text, int id, int bucket) {
    auto* entry =
        static_cast<name_entry*>(arena_.allocate(sizeof(name_entry), alignof(name_entry)));
    entry->text = arena_.copy(text);
    entry->length = static_cast<std::uint32_t>(text.size());
    entry->id = id;
    entry->key_hash = key_hash(text);
    entry->kind = static_cast<std::uint8_t>(kind);
    entry->next = buckets_[bucket];
    buckets_[bucket] = entry;
    index_by_text(entry);
    index_by_id(entry, bucket);
}

// The slot holding the entry of `text`, or the empty slot where it belongs.
name_entry** NameTable::lookup_slot(std::string_view text, std::uint32_t hash) const {
    // Needs a non-empty index: size 0 would wrap the mask and read outside the vector, which is
    // why callers test for empty first. Probing ends because at least half of the slots are free.
    std::size_t mask = by_text_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        name_entry* e = by_text_[i];
        if (!e || (e->key_hash == hash && e->length == text.size() &&
                   name_eq(text, std::string_view(e->text, e->length))))
            return const_cast<name_entry**>(&by_text_[i]);
    }
}

// A later entry of an equal text replaces the earlier one, as in the bucket.
void NameTable::index_by_text(name_entry* entry) {
    // Grows before the index passes half full: 1024 slots hold 512 texts, and the next insertion
    // doubles them to 2048. The test precedes the search, so a mere replacement can trigger growth
    // as well.
    if ((text_count_ + 1) * 2 > by_text_.size()) {
        std::vector<name_entry*> old = std::move(by_text_);
        by_text_.assign(old.empty() ? 1024 : old.size() * 2, nullptr);
        for (name_entry* e : old) {
            if (!e) continue;
            std::size_t mask = by_text_.size() - 1;
            // Texts in the old index are already distinct, so the stored hash and a free slot
            // suffice; no names are compared.
            std::size_t i = e->key_hash & mask;
            while (by_text_[i]) i = (i + 1) & mask;
            by_text_[i] = e;
        }
    }
    // Looked up only after any growth, which would leave an earlier slot pointer dangling.
    name_entry** slot = lookup_slot(std::string_view(entry->text, entry->length), entry->key_hash);
    if (!*slot)
        ++text_count_;
    else
        ++generation_;  // what the recent names say of this text may be stale
    *slot = entry;
}

// get_name yields the first entry with the id in bucket order, each chain
// from its head; the index keeps exactly that entry.
void NameTable::index_by_id(name_entry* entry, int bucket) {
    int id = entry->id;
    if (id < 0 || id >= max_indexed_id) return;
    if (static_cast<std::size_t>(id) >= by_id_.size()) {
        // Doubles from 1024 until the id fits: id 3000 gives 4096 slots, with null for unused ids.
        std::size_t size = by_id_.size() < 1024 ? 1024 : by_id_.size();
        while (size <= static_cast<std::size_t>(id)) size *= 2;
        by_id_.resize(size, nullptr);
    }
    name_entry*& slot = by_id_[id];
    // A lower bucket wins, and within one bucket the newer entry wins because it is now the
    // chain's head. An entry in bucket 9 thus does not displace one in bucket 5, matching what
    // scan_for_id would return.
    if (!slot || bucket <= name_hash(std::string_view(slot->text, slot->length))) slot = entry;
}

void NameTable::add_name(int kind, std::string_view text, int id) {
    insert_name(kind, text, id, name_hash(text));
}

const name_entry* NameTable::find_name(std::string_view text) const {
    if (by_text_.empty()) return nullptr;
    return *lookup_slot(text, key_hash(text));
}

int NameTable::lookup_name(std::string_view text, int* kind) {
    std::uint32_t hash = key_hash(text);
    recent_name* recent = nullptr;
    if (text.size() <= recent_name::longest) {
        // Each hash has a single slot, so a colliding name simply overwrites it. Longer texts
        // leave recent null and bypass the cache.
        recent = &recent_[hash & (recent_count - 1)];
        // The spelling must match byte for byte. "Clk" after "CLK" misses here, gets the same id
        // from the index and takes over the slot.
        if (recent->generation == generation_ && recent->key_hash == hash &&
            recent->length == text.size() && std::memcmp(recent->text, text.data(), text.size()) == 0) {
            if (kind) *kind = recent->kind;
            return recent->id;
        }
    }
    int id;
    int entry_kind;
    if (const name_entry* e = by_text_.empty() ? nullptr : *lookup_slot(text, hash)) {
        id = e->id;
        entry_kind = e->kind;
    } else {
        // Incremented before use, so the first id after a clear is 501.
        id = ++name_counter_;
        insert_name(name_kind_name, text, id, name_hash(text));
        entry_kind = name_kind_name;
    }
    if (kind) *kind = entry_kind;
    if (recent) {
        recent->key_hash = hash;
        // Read after the possible insertion, so the slot carries the table's current generation.
        recent->generation = generation_;
        recent->id = id;
        recent->kind = static_cast<std::uint8_t>(entry_kind);
        recent->length = static_cast<std::uint8_t>(text.size());
        std::memcpy(recent->text, text.data(), text.size());
    }
    return id;
}

// Unlike lookup_name, this neither enters the text nor touches the recent names.
int NameTable::find_name_id(std::string_view text) const {
    const name_entry* e = find_name(text);
    return e ? e->id : 0;
}

// The new entry shadows an older equal text: later lookups by text yield this id, while the older
// id still resolves through get_name.
int NameTable::new_name(std::string_view text) {
    int id = ++name_counter_;
    add_name(name_kind_name, text, id);
    return id;
}

// Walks buckets in ascending order and each chain from its head, the same precedence index_by_id
// maintains.
const name_entry* NameTable::scan_for_id(int id) const {
    for (const name_entry* head : buckets_)
        for (const name_entry* e = head; e; e = e->next)
            if (e->id == id) return e;
    return nullptr;
}

// Counts entries only; an id known solely through fixed_text yields false although get_name has a
// text for it.
bool NameTable::has_id(int id) const {
    if (id >= 0 && id < max_indexed_id)
        return static_cast<std::size_t>(id) < by_id_.size() && by_id_[id];
    return scan_for_id(id) != nullptr;
}

// An entry takes precedence over the fixed text. The text of an entry stays valid until clear().
const char* NameTable::get_name(int id) const {
    const name_entry* e = nullptr;
    if (id >= 0 && id < max_indexed_id) {
        if (static_cast<std::size_t>(id) < by_id_.size()) e = by_id_[id];
    } else {
        e = scan_for_id(id);
    }
    if (e) return e->text;
    const char* fixed = fixed_text(id);
    return fixed ? fixed : "unknown";
}

const char* NameTable::fixed_text(int id) const {
    switch (id) {
    case 3: return "*";
    case 7: return "=";
    case 9: return "<";
    case 10: return ">";
    case 12: return "&";
    case 14: return "+";
    case 15: return "-";
    case 16: return "/";
    case 22: return "**";
    case 26: return "/=";
    case 27: return ">=";
    case 28: return "<=";
    case 127: return "integer";
    case 128: return "real";
    case 130: return "string";
    default: return nullptr;
    }
}

// Any entry with an equal text is accepted, whatever its kind, and hides a built-in symbol. On
// failure the kind has still been set to reserved, while the id is left untouched.
int NameTable::lookup_operator(std::string_view text, int* kind, int* id) const {
    if (const name_entry* e = find_name(text)) {
        *kind = e->kind;
        *id = e->id;
        return 1;
    }
    static constexpr struct {
        std::string_view text;
        int id;
    } symbols[] = {
        {"<", tok_lt},    {">", tok_gt},    {"&", tok_ampersand},    {"+", tok_plus},
        {"-", tok_minus}, {"/", tok_slash}, {"**", tok_double_star}, {">=", tok_ge},
        {"<=", tok_le},   {"*", tok_star},  {"=", tok_eq},           {"/=", tok_ne},
    };
    *kind = name_kind_reserved;
    for (const auto& s : symbols) {
        if (s.text == text) {
            *id = s.id;
            return 1;
        }
    }
    return 0;
}

void NameTable::write_names(std::FILE* out) const {
    // The count precedes the lines, hence two passes whose filters must agree. Shadowed entries
    // are still chained, so they are counted and written too.
    int count = 0;
    for (const name_entry* head : buckets_)
        for (const name_entry* e = head; e; e = e->next)
            if (e->kind != name_kind_reserved) ++count;
    bprintf(out, "%d\n", count);
    for (const name_entry* head : buckets_)
        for (const name_entry* e = head; e; e = e->next)
            if (e->kind != name_kind_reserved)
                bprintf(out, "%d,%s\n", e->id, std::string_view(e->text, e->length));
}

// ---------------------------------------------------------------- literals
int StringLiterals::add(std::string_view text) {
    // The stored pointers stay good as the list grows, because arena blocks do not move. The count
    // after the push is the new literal's 1-based number.
    texts_.push_back(arena_.copy(text));
    return count();
}

const char* StringLiterals::find(int n) const {
    if (n < 1 || n > count()) return nullptr;
    return texts_[n - 1];
}

// ---------------------------------------------------------------- operations
void register_predefined_names() { core().names().register_predefined_names(); }
int name_hash(std::string_view text) { return NameTable::name_hash(text); }
int lookup_name(std::string_view text, int* kind) { return core().names().lookup_name(text, kind); }
// Enters an unknown text as a side effect; find_name_id is the query that leaves the table alone.
int get_name_id(std::string_view text) { return core().names().lookup_name(text); }
int find_name_id(std::string_view text) { return core().names().find_name_id(text); }
const char* get_name(int id) { return core().names().get_name(id); }

int lookup_operator(std::string_view text, int* kind, int* id) {
    return core().names().lookup_operator(text, kind, id);
}

int add_string_literal(std::string_view text) { return core().literals.add(text); }

int define_string() {
    CoreContext& c = core();
    if (c.literals.count() == 0) fatal("C0034 : Internal error: define_string");
    // new_name skips the search for an equal text, so two identical literals receive different
    // ids. The table makes its own copy of the text.
    return c.names().new_name(c.literals.find(c.literals.count()));
}

const char* get_string(int n) {
    const char* text = core().literals.find(n);
    if (!text) fatal("C0034 : Internal error: get_string.\n");
    return text;
}

void write_names() { core().names().write_names(core().current_object); }

}  // namespace tarn
