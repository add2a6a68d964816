/*
 * Sums the channels of every step-th sample into a sliding window, and emits a spectrum each time
 * the window reports a frame ready.
 */
#include "dspunits/spectrum/fftunit.h"

#include <algorithm>
#include <numeric>

namespace dspunits {

FFTUnit::FFTUnit(FFTParams params)
    : params(params), window(params.frameSize, params.frameSize / params.overlap),
      spectrum(2 * static_cast<size_t>(params.frameSize)), fft(params.frameSize) {
    skipFrames = std::max(0, params.overlap / 2 - 1);
}

float FFTUnit::getSampleRateOut() const {
    return sampleRate / static_cast<float>(window.getHop());
}

void FFTUnit::receive(Frame block) {
    const size_t channels = params.channels;
    const size_t stride = channels * params.step;
    // With 2 channels and step 2, values 0 and 1 are used, then 4 and 5; an incomplete group at
    // the end is dropped.
    for (size_t i = 0; i + channels <= block.size(); i += stride) {
        const Frame samples = block.subspan(i, channels);
        if (!window.push(std::accumulate(samples.begin(), samples.end(), 0.0f))) continue;
        // The transform overwrites its input, so the samples are copied out of the window each
        // time.
        for (int k = 0; k < params.frameSize; ++k) spectrum[k] = window.weightedAt(k);
        fft.forward(spectrum.data());
        window.advance();
        emit(spectrum);
    }
}

void FFTUnit::sendPadding() {
    std::ranges::fill(spectrum, 0.0f);
    emit(spectrum);
}

} // namespace dspunits
