// The seed of a randomised test: CW_SEED from the environment when set, so a
// failure can be replayed, otherwise a fresh one. Every test that draws one
// names it in its failure messages through the trace it returns.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

inline unsigned cw_test_seed() {
    if (const char* s = std::getenv("CW_SEED"); s && *s) return (unsigned)std::strtoul(s, nullptr, 10);
    return std::random_device{}();
}

// Use as: const unsigned seed = CW_SEEDED(); the seed appears in every
// failure of the scope, and on standard error for a passing run's log.
#define CW_SEEDED()                                                           \
    ([] {                                                                     \
        unsigned s_ = cw_test_seed();                                         \
        std::fprintf(stderr, "seed %u (set CW_SEED=%u to replay)\n", s_, s_); \
        return s_;                                                            \
    }())
