#pragma once

// The signal processing primitives of the audio engine.

#include "dspunits/fftprime.h"

namespace audio::DSP {

using dspunits::fftPrime;

// The periodic raised cosine 0.5 - 0.5 cos(2 pi i / n), which despite the name is a Hann window.
void createHammingWindow(float* window, int n);

} // namespace audio::DSP
