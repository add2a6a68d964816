#pragma once

// A playback speed as an exact fraction: `source` frames of the piece take `output` frames to play.
// Whole numbers keep the players together for ever, and give the stretcher one ratio in every block.

#include <cstdint>

namespace audio {

struct Speed {
    static constexpr double Slowest = 0.01;
    static constexpr double Fastest = 32;

    Speed() = default;
    // The simplest fraction that cannot be told from the factor. Throws std::invalid_argument out of range.
    explicit Speed(double factor);

    double factor() const { return static_cast<double>(source) / static_cast<double>(output); }

    int64_t source = 1;
    int64_t output = 1;
};

} // namespace audio
