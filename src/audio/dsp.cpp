/*
 * Computes a window in double precision; for n = 4 it holds 0, 0.5, 1, 0.5.
 */
#include "audio/dsp.h"

#include <cmath>
#include <numbers>

namespace audio::DSP {

void createHammingWindow(float* window, int n) {
    for (int i = 0; i < n; ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n));
}

} // namespace audio::DSP
