// How long a mutation fuzzer of the kernel runs: a fixed seed and count by
// default (CI), another seed with ORV_FUZZ_SEED, another count with
// ORV_FUZZ_ITERATIONS, or a number of seconds with ORV_FUZZ_SECONDS (which
// then replaces the count).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>

class FuzzBudget {
public:
    FuzzBudget(unsigned long iterations, uint32_t seed)
        : iterations_(number("ORV_FUZZ_ITERATIONS", iterations)),
          seconds_(number("ORV_FUZZ_SECONDS", 0)),
          rng_(static_cast<uint32_t>(number("ORV_FUZZ_SEED", seed))),
          start_(std::chrono::steady_clock::now()) {}

    // True while another iteration is due; counts it.
    bool next() {
        if (seconds_) {
            const auto spent = std::chrono::steady_clock::now() - start_;
            if (spent >= std::chrono::seconds(seconds_)) return false;
        } else if (done_ >= iterations_) {
            return false;
        }
        ++done_;
        return true;
    }
    // The iteration under way, counted from 0.
    unsigned long iteration() const { return done_ - 1; }
    std::mt19937& rng() { return rng_; }
    // A number below n (0 for none).
    size_t pick(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng_) : 0; }

private:
    static unsigned long number(const char* name, unsigned long fallback) {
        const char* v = std::getenv(name);
        return v && *v ? std::strtoul(v, nullptr, 0) : fallback;
    }

    unsigned long iterations_;
    unsigned long seconds_;
    unsigned long done_ = 0;
    std::mt19937 rng_;
    std::chrono::steady_clock::time_point start_;
};
