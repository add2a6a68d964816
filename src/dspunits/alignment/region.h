#pragma once

// A span of pulses that is played at one tempo.

#include <cstdint>

namespace dspunits {

struct Region {
    int64_t firstPulse = 0;
    float startTime = 0;
    int64_t endPulse = 0; // The pulse after the region.
    float endTime = 0;
    float bpm = 0;         // Quarter notes per minute; 0 in a recording.
    int step = 1;          // Pulses per analysis step.
    float shortestBar = 0; // Seconds, among all bars from the start of the score to the region's end.

    // Pulses left over after the last whole step do not count.
    int64_t stepCount() const { return (endPulse - firstPulse) / step; }
    float secondsPerStep() const {
        return static_cast<float>((endTime - startTime) / static_cast<double>(stepCount()));
    }

    bool operator==(const Region&) const = default;
};

} // namespace dspunits
