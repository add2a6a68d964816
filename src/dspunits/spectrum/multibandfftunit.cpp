/*
 * Owns one FFT unit for each band and passes every audio block to all of them, while their spectra
 * go straight to the receiver's separate inputs.
 */
#include "dspunits/spectrum/multibandfftunit.h"

#include <ranges>

namespace dspunits {

MultiBandFFTUnit::MultiBandFFTUnit(FFTParams params, int bands) {
    for (int band = 0; band < bands; ++band) {
        // Overlap grows with the step, so all bands share one hop. From step 1, band 2 has step 4,
        // a window four times as long and four times the overlap.
        const int step = params.step << band;
        fftUnits.push_back(std::make_unique<FFTUnit>(
            FFTParams{params.frameSize, params.overlap * step, params.channels, step}));
    }
}

void MultiBandFFTUnit::addOutput(Unit* unit) {
    if (!unit) return;
    int band = 0;
    for (const auto& fft : fftUnits) {
        // The rates must come first, because the band's own addOutput() passes them on.
        fft->initSampleRate(requireRate(sampleRate), requireRate(audioSampleRate));
        fft->addOutput(unit->getInputAt(band++));
    }
}

void MultiBandFFTUnit::receive(Frame block) {
    // Band 0 comes last, because its spectrum makes the receiver combine all bands.
    for (const auto& fft : std::views::reverse(fftUnits)) fft->receive(block);
}

void MultiBandFFTUnit::finish() {
    Unit::finish();
    for (const auto& fft : fftUnits) fft->finish();
}

FFTUnit* MultiBandFFTUnit::getFFTUnitAt(int index) {
    return index >= 0 && index < std::ssize(fftUnits) ? fftUnits[index].get() : nullptr;
}

} // namespace dspunits
