#pragma once

// Arithmetic on ticks, the unit of score time. A score's resolution is its ticks per whole note.

#include <algorithm>
#include <cstdint>
#include <string>

namespace scoreio {

// Far beyond any real score, yet small enough that a handful of such values add up without
// overflow. A workspace file can hold any number, so ticks are limited before they are summed.
constexpr int64_t MaxTicks = int64_t{1} << 58;

// Quarter notes per minute until a bar sets a tempo.
constexpr double DefaultTempo = 120;

constexpr int64_t limitTicks(int64_t ticks) {
    return std::clamp(ticks, -MaxTicks, MaxTicks);
}

// Multiplies and truncates toward zero.
void scaleTicks(int64_t& ticks, double factor);

constexpr double secondsPerWholeNote(double bpm) {
    return 60 / bpm * 4;
}

struct TimeSig {
    int numerator = 0;
    int denominator = 0;

    // Reads a text such as "6/8". One without two numbers gives 0/0.
    static TimeSig parse(const std::string& text);

    // The length of one bar; 0 unless the resolution and both numbers are positive.
    int64_t barTicks(int64_t resolution) const;
};

} // namespace scoreio
