#pragma once

// A few bytes of a file can ask for a passage to be played billions of times. The readers and the writers
// count what they unroll, and refuse such a score before it exhausts memory or time.

#include <cstdint>

#include "scoreio/errors.h"

namespace scoreio {

// The most events, clicks or pulses that a score may unroll to. The largest of 175 real songs that were
// measured passes 3,400 beats and notes.
constexpr uint64_t MaxUnrolledItems = 5'000'000;
// The most notes that a score may play. A session takes about half a kilobyte for each; the largest of 175
// real songs that were measured plays 2,700, and a song of 8 tracks and 2000 bars of eighth notes 208,000.
constexpr uint64_t MaxEvents = 2'000'000;
// The longest text that JavaScript can take as a string; an answer that could be longer is refused.
constexpr uint64_t MaxAnswerText = (uint64_t{1} << 29) - 24;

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
