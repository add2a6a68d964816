#pragma once

// A few bytes of a file can ask for a passage to be played billions of times. The readers and the writers
// count what they unroll, and refuse such a score before it exhausts memory or time.

#include <cstdint>

#include "scoreio/errors.h"

namespace scoreio {

// The most events, clicks or pulses that a score may unroll to.
constexpr uint64_t MaxUnrolledItems = 5'000'000;

class Budget {
public:
    explicit Budget(uint64_t limit = MaxUnrolledItems) : left(limit) {}

    void spend(uint64_t amount) {
        if (amount > left) throw ScoreIOErr::Read;
        left -= amount;
    }

private:
    uint64_t left;
};

} // namespace scoreio
