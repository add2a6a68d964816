#pragma once

// How finely a recording is analysed in time and pitch. The tiles and the alignment agree on it, so that
// sync points fall on the onsets that are drawn.

#include "dspunits/spectrum/logmagnunit.h"

namespace dspunits {

// Frames this far apart have no sample in common.
inline constexpr int FramesPerWindow = 8;

// A recording below the full rate gets windows half as long, which last about the same time.
constexpr int windowSizeFor(int sampleRate) {
    constexpr int FullRate = 44100;
    constexpr int FullWindowSize = 7920;
    return sampleRate < FullRate ? FullWindowSize / 2 : FullWindowSize;
}

constexpr LogMagnParams noteGridFor(int cents) {
    return {.minNote = 12, .maxNote = 116, .tuningCents = cents, .binsPerNote = 10};
}

} // namespace dspunits
