// Token sets: small bit sets over token numbers, used by the parser as first
// and stop sets. Sets are recycled through a free list held by the
// CoreContext, so a warm parser takes no memory per rule.
#pragma once

#include <cstdint>

namespace tarn {

constexpr int token_set_max_words = 16;  // elements 0 .. 511
constexpr int parser_set_size = 500;     // what every parser rule asks for

struct token_set {
    int words;  // 1 .. 16
    std::uint32_t bits[token_set_max_words];
    token_set* next_free;  // free-list link while unused
};

// A cleared set for elements 0 .. n-1 (rounded up to whole words).
// Fatal "C0034 : Internal error get_set" for n above 512.
token_set* get_set(int n);
void free_set(token_set* set);
void set_remove(token_set* set, int n);
void set_assign(token_set* dst, const token_set* src);

// The operations every parser rule runs are inline bit operations.
inline bool in_set_range(const token_set* set, int n) {
    return static_cast<unsigned>(n) < static_cast<unsigned>(set->words) * 32u;
}

inline void set_add(token_set* set, int n) {
    if (in_set_range(set, n)) set->bits[n >> 5] |= 1u << (n & 31);
}

inline int set_member(const token_set* set, int n) {
    return in_set_range(set, n) && (set->bits[n >> 5] & (1u << (n & 31))) ? 1 : 0;
}

// dst := a | b over a's words; 1 when dst changed. dst may be a or b.
inline int set_union(const token_set* a, const token_set* b, token_set* dst) {
    std::uint32_t changed = 0;
    for (int i = 0; i < a->words; ++i) {
        std::uint32_t word = a->bits[i] | b->bits[i];
        changed |= word ^ dst->bits[i];
        dst->bits[i] = word;
    }
    return changed != 0;
}

// A parser rule's local set: taken on construction, given back on exit.
class LocalSet {
public:
    explicit LocalSet(int n = parser_set_size) : set_(get_set(n)) {}
    ~LocalSet() { free_set(set_); }
    LocalSet(const LocalSet&) = delete;
    LocalSet& operator=(const LocalSet&) = delete;
    token_set* get() const { return set_; }
    operator token_set*() const { return set_; }

private:
    token_set* set_;
};

// The free list of token sets; one per CoreContext.
class TokenSetPool {
public:
    TokenSetPool() = default;
    ~TokenSetPool();
    TokenSetPool(const TokenSetPool&) = delete;
    TokenSetPool& operator=(const TokenSetPool&) = delete;

    token_set* take();
    void give_back(token_set* set);

private:
    void grow();

    token_set* free_ = nullptr;
    int next_block_ = 50;
    void* blocks_ = nullptr;  // chain of blocks to release
};

}  // namespace tarn
