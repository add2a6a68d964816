#pragma once

// Limits on what a file can make an import build. A few bytes of repeat counts or tuplets can ask for any
// amount of time and memory; a file that passes one of these, which no real piece comes near, fails with
// ScoreIOErr::Read.
//
// The largest real songs that the readers are checked on need 80 bars played, 1,586 beats, 2,364 notes and
// 2,696 playback events (a band of five); a long song of a large band has some 40,000 beats. Every beat costs
// about 400 bytes while it is read and placed.

#include <cstddef>
#include <cstdint>
#include <numeric>

#include "scoreio/errors.h"
#include "scoreio/model/ticks.h"

namespace scoreio {

constexpr int64_t MaxResolution = int64_t{1} << 48;
constexpr size_t MaxTracks = 1000;
constexpr size_t MaxBars = 50'000;
// Bars that are played on top of the written ones: some ten hours of music.
constexpr size_t MaxRepeatedBars = 20'000;
// Some 80 MB while they are read: 125 times what the largest of those songs needs.
constexpr size_t MaxBeats = 200'000;
// 200 times the notes of the largest of those songs.
constexpr size_t MaxNotes = 500'000;
// Each tie looks through the notes of a beat.
constexpr size_t MaxNotesOfBeat = 256;
constexpr size_t MaxDirections = 1000;
constexpr size_t MaxLyricsLines = 100;
// Patterns and pattern references, counted over all tracks.
constexpr size_t MaxPlacements = 200'000;
// Notes, words and the like that repeats, jumps and ties add to what is written.
constexpr size_t MaxCopies = 2'000'000;

inline void requireReadable(bool condition) {
    if (!condition) throw ScoreIOErr::Read;
}

inline int64_t checkedTicks(int64_t ticks) {
    requireReadable(ticks < MaxTicks);
    return ticks;
}

inline int64_t checkedProduct(int64_t a, int64_t b) {
    int64_t product = 0;
    requireReadable(!__builtin_mul_overflow(a, b, &product));
    return product;
}

inline int64_t raiseToMultiple(int64_t resolution, int64_t divisor) {
    if (resolution % divisor == 0) return resolution;
    const int64_t raised = checkedProduct(resolution, divisor / std::gcd(resolution, divisor));
    requireReadable(raised <= MaxResolution);
    return raised;
}

} // namespace scoreio
