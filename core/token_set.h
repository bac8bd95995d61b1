// Token sets: small bit sets over token numbers, used by the parser as first
// and stop sets. Sets that outlive a rule are recycled through a free list
// held by the CoreContext; a rule's own sets live in its stack frame.
#pragma once

#include <cstdint>
#include <cstring>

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

[[noreturn]] void set_size_error();

// Clears `set` for elements 0 .. n-1, as get_set does.
inline void clear_set(token_set* set, int n) {
    if (n > token_set_max_words * 32) set_size_error();
    int words = (n + 31) / 32;
    set->words = words < 1 ? 1 : words;
    // All words, a constant size: a few vector stores instead of a string
    // instruction, which costs more to start than the parser's sets hold.
    for (std::uint32_t& word : set->bits) word = 0;
    set->next_free = nullptr;
}

// dst := src over src's words; dst's other words stay.
inline void set_assign(token_set* dst, const token_set* src) {
    if (src->words == token_set_max_words) {
        // The parser's sets: a copy of constant size, inline.
        std::memcpy(dst->bits, src->bits, sizeof dst->bits);
    } else {
        std::memcpy(dst->bits, src->bits,
                    sizeof(std::uint32_t) * static_cast<std::size_t>(src->words));
    }
}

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
    if (a->words == token_set_max_words) {
        // The parser's sets: loops of constant length over a copy, which
        // compile to a few vector operations.
        std::uint32_t words[token_set_max_words];
        for (int i = 0; i < token_set_max_words; ++i) words[i] = a->bits[i] | b->bits[i];
        for (int i = 0; i < token_set_max_words; ++i) {
            changed |= words[i] ^ dst->bits[i];
            dst->bits[i] = words[i];
        }
        return changed != 0;
    }
    for (int i = 0; i < a->words; ++i) {
        std::uint32_t word = a->bits[i] | b->bits[i];
        changed |= word ^ dst->bits[i];
        dst->bits[i] = word;
    }
    return changed != 0;
}

// A parser rule's local set, cleared on construction. It lives in the
// rule's frame: rules run for every token, and a set from the free list
// costs a round trip through the context per rule.
class LocalSet {
public:
    explicit LocalSet(int n = parser_set_size) { clear_set(&set_, n); }
    LocalSet(const LocalSet&) = delete;
    LocalSet& operator=(const LocalSet&) = delete;
    token_set* get() { return &set_; }
    const token_set* get() const { return &set_; }
    operator token_set*() { return &set_; }
    operator const token_set*() const { return &set_; }

private:
    token_set set_;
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
