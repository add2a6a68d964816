#pragma once

// One pulse: a fixed fraction of a whole note in a score, the span from one beat to the next in a recording.

#include <array>
#include <cstdint>

namespace dspunits {

struct PulseData {
    int64_t index = 0;
    int64_t frame = 0; // The index in a score, the analysis frame of the beat in a recording.
    float time = 0;
    float duration = 0;
    int frameCount = 0;
    // Starts at C in a score and at the chromagram's first note in a recording. The orders need not agree,
    // because a pulse is only ever compared with pulses of its own map.
    std::array<float, 12> chroma{};

    bool operator==(const PulseData&) const = default;
};

} // namespace dspunits
