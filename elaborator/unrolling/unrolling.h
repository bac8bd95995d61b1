// Statements replaced by copies of their bodies, one per value of their
// parameter: for loops with static bounds become straight-line code (-ul),
// for and if generate statements become blocks named "label(value)" and
// "label". In each copy the parameter is an anonymous constant holding that
// iteration's value, so later folding evaluates what depends on it.
#pragma once

#include <cstdint>

namespace tarn {
struct range_record;
struct stmt_record;
}  // namespace tarn

namespace tarn::elab {

// The most copies one statement may make.
constexpr std::int64_t max_unrolled_copies = 1000000;

// The values of a static range: the first, the step (+1 or -1) and the
// count, computed in 64 bits (0 for an empty range).
struct StaticIteration {
    std::int64_t first;
    int step;
    std::int64_t count;
};
// False when a bound or the direction is not locally static.
bool static_iteration(range_record* range, StaticIteration* out);

// Each rewrites the statement being walked (prev_stmt's successor).
void unroll_loop(stmt_record* loop);
void unroll_generate(stmt_record* generate);

}  // namespace tarn::elab
