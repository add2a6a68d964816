#pragma once

// Mixes interleaved audio to mono and emits the spectra of its overlapping Hann windows. The k-th
// spectrum is centred on the k-th hop, and its bin i stands for i * rate / (frameSize * step) Hz.

#include "dspunits/realfft.h"
#include "dspunits/spectrum/slidingwindow.h"
#include "dspunits/unit.h"

namespace dspunits {

struct FFTParams {
    // One of frameSizes.
    int frameSize = 0;
    // Windows per frame length.
    int overlap = 1;
    int channels = 1;
    // Only every step-th sample frame of a block is used.
    int step = 1;
};

class FFTUnit : public Unit {
public:
    explicit FFTUnit(FFTParams params);

    float getSampleRateOut() const override;
    void receive(Frame block) override;
    void reset() override { window.reset(); }

private:
    void sendPadding() override;

    FFTParams params;
    SlidingWindow window;
    std::vector<float> spectrum;
    RealFFT fft;
};

} // namespace dspunits
