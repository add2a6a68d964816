#pragma once

// Onset curves made to order.

#include <algorithm>
#include <memory>
#include <vector>

#include "dspunits/onsets/spectralflux.h"

namespace fixtures {

inline constexpr float OnsetRate = 50;

// A curve of 50 frames a second with a narrow peak at each of the frames.
inline std::unique_ptr<dspunits::SpectralFlux> fluxWithOnsets(int frames, const std::vector<int>& onsets) {
    auto flux = std::make_unique<dspunits::SpectralFlux>(frames);
    flux->initSampleRate(OnsetRate, 44100);
    float level = 0;
    for (int frame = 0; frame < frames; ++frame) {
        // The flanks keep the overtones of a regular train weaker than its tempo.
        for (const int onset : onsets) level += static_cast<float>(std::max(0, 3 - std::abs(frame - onset)));
        flux->receive(dspunits::Frame(&level, 1));
    }
    return flux;
}

} // namespace fixtures
