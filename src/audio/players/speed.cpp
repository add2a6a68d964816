#include "audio/players/speed.h"

#include <cmath>
#include <stdexcept>

namespace audio {
namespace {

// The recording is stretched a whole fraction at a time, so a longer one would add to the delay.
constexpr int64_t LongestOutput = 4096;

// One millisecond in a hundred seconds.
constexpr double Precision = 0.00001;

} // namespace

Speed::Speed(double factor) {
    if (std::isnan(factor) || factor < Slowest || factor > Fastest) {
        throw std::invalid_argument("The speed is out of range.");
    }

    double leastError = Fastest;
    for (int64_t frames = 1; frames <= LongestOutput && leastError > Precision * factor; ++frames) {
        const double consumed = std::round(factor * static_cast<double>(frames));
        const double error = std::abs(consumed / static_cast<double>(frames) - factor);
        if (error < leastError) {
            leastError = error;
            source = static_cast<int64_t>(consumed);
            output = frames;
        }
    }
}

} // namespace audio
