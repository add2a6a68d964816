/*
 * Correlates each window of the signal with a precomputed table of cosines and sines, which allows
 * any bin spacing. Connecting the unit fixes the hop and window length from the rate and fills the
 * table. After that, receive() collects values and emits a spectrum whenever a window is complete.
 */
#include "dspunits/spectrum/stftunit.h"

#include "dspunits/windows.h"
#include "utils/numbers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dspunits {

STFTUnit::STFTUnit(STFTParams params)
    : params(params), minBin(utils::truncateTo<int>(params.minHz / params.stepHz)),
      maxBin(utils::truncateTo<int>(params.maxHz / params.stepHz)),
      spectrum(2 * static_cast<size_t>(std::max(0, maxBin - minBin))) {
    // The first overlap - 1 windows still contain leading zeros. With overlap 4, the fourth window
    // is the first that holds only signal, and it begins at hop 0.
    skipFrames = params.overlap - 1;
}

float STFTUnit::getSampleRateOut() const {
    if (sampleRate == 0) throw std::runtime_error("Sample rate not available");
    return sampleRate / static_cast<float>(getHop());
}

void STFTUnit::afterConnected() {
    // Rounding the hop rather than the window keeps the window a whole number of hops. At 50
    // values a second, 6 seconds and overlap 5 give a hop of 60 and a window of 300.
    const float hop = std::round(sampleRate * params.windowSeconds / static_cast<float>(params.overlap));
    // A rate too low to give a window one value per hop is as useless as none.
    const int wholeHop = utils::truncateTo<int>(requireRate(hop));
    window = SlidingWindow(wholeHop * params.overlap, wholeHop);
    // Each skipped spectrum adds one more. With overlap 4, finish() sends four zero spectra on a
    // fresh unit.
    paddingFrames = 1;
    tabulateSinusoids();
}

void STFTUnit::tabulateSinusoids() {
    const size_t rowSize = spectrum.size();
    sinusoids.resize(rowSize * getWindowLength());
    float hz = getFirstHz();
    for (size_t column = 0; column < rowSize; column += 2) {
        const float anglePerValue = hz / sampleRate * TwoPi;
        for (int i = 0; i < getWindowLength(); ++i) {
            const float angle = static_cast<float>(i) * anglePerValue;
            // Bin b at window position i has its cosine at i * rowSize + 2 * b and its sine right
            // after it.
            sinusoids[i * rowSize + column] = std::cos(angle);
            sinusoids[i * rowSize + column + 1] = std::sin(angle);
        }
        hz += params.stepHz;
    }
}

void STFTUnit::receive(Frame values) {
    // Before the unit has its rate the window has no room, so this throws before anything is
    // pushed.
    requireRate(static_cast<float>(getHop()));
    for (const float value : values) {
        if (!window.push(value)) continue;
        // The spectrum must be taken before advance() shifts the window. An incomplete window
        // waits for the next call.
        transform();
        window.advance();
        emit(spectrum);
    }
}

void STFTUnit::transform() {
    std::ranges::fill(spectrum, 0.0f);
    for (int i = 0; i < getWindowLength(); ++i) {
        const float value = window.weightedAt(i);
        const Frame row = Frame(sinusoids).subspan(i * spectrum.size(), spectrum.size());
        for (size_t column = 0; column < row.size(); ++column) spectrum[column] += value * row[column];
    }
}

void STFTUnit::sendPadding() {
    std::ranges::fill(spectrum, 0.0f);
    emit(spectrum);
}

} // namespace dspunits
