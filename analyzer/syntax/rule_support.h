// Small helpers shared by the parser rules of names, expressions, literals
// and type definitions: the current token and building a rule's local stop
// set from its caller's.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "analyzer/driver/analyzer_context.h"
#include "core/token_set.h"

namespace tarn {

inline int token_kind() { return analyzer().scanner.current.kind; }

// dst := stop + every set of `sets_` + every token of `tokens`.
inline void stop_set(token_set* dst, const token_set* stop,
                     std::initializer_list<const token_set*> sets_,
                     std::initializer_list<int> tokens) {
    if (dst->words == token_set_max_words && stop->words == token_set_max_words) {
        // The parser's sets, of full width: the union is built in vector
        // registers and stored once (nearly every rule of every token comes
        // here).
        using chunk = std::uint32_t __attribute__((vector_size(16)));
        constexpr int chunks = token_set_max_words * sizeof(std::uint32_t) / sizeof(chunk);
        chunk words[chunks];
        std::memcpy(words, stop->bits, sizeof words);
        for (const token_set* s : sets_) {
            chunk more[chunks];
            std::memcpy(more, s->bits, sizeof more);
#pragma GCC unroll 4
            for (int i = 0; i < chunks; ++i) words[i] |= more[i];
        }
        std::memcpy(dst->bits, words, sizeof words);
    } else {
        set_assign(dst, stop);
        for (const token_set* s : sets_) set_union(dst, s, dst);
    }
    for (int t : tokens) set_add(dst, t);
}

// Consumes the current token (it was tested already).
inline void accept_token() {
    Scanner& s = analyzer().scanner;
    s.last_token_line = s.line;
    s.next_token();
}

}  // namespace tarn
