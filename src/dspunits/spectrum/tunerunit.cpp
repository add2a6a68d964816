/*
 * Adds up log-compressed spectra, then tries each tuning offset by reading the sum at semitone
 * steps. The offset whose semitones collect the most energy wins. Bins are sized from the first
 * spectrum, so all spectra up to a reset must have the same length.
 */
#include "dspunits/spectrum/tunerunit.h"

#include "dspunits/notes.h"
#include "dspunits/spectrum/magnitudeunit.h"

#include <algorithm>
#include <cmath>

namespace dspunits {
namespace {

constexpr double LowestHz = 220;
constexpr int MaxCents = 50;
constexpr double MagnitudeScale = 0.1;
constexpr double SumDivisor = 1000;

double hzOfSemitone(int semitone) {
    return LowestHz * std::pow(double{SemitoneRatio}, semitone);
}

} // namespace

// Whole octaves from LowestHz that stay below half the sample rate, and at least one.
int TunerUnit::countSemitones() const {
    // At 44100 Hz this gives 72 semitones: 220 Hz raised by six octaves is 14080 Hz, and a seventh
    // would pass 22050 Hz.
    int semitones = NotesPerOctave;
    while (hzOfSemitone(semitones + NotesPerOctave) < audioSampleRate / 2) semitones += NotesPerOctave;
    return semitones;
}

void TunerUnit::startSum(size_t binCount) {
    // getBinHz() divides by the size of the sum, so the sum must be sized first.
    spectrumSum.assign(binCount, 0);
    usedBins = binCount;
    if (audioSampleRate > 0) {
        const auto highestBin = static_cast<size_t>(std::ceil(hzOfSemitone(countSemitones()) / getBinHz()));
        // The extra bin is the upper neighbour that interpolation reads. For 3960 bins at 44100
        // Hz, 14080 Hz falls at bin 1264.3, and 1266 bins are summed.
        usedBins = std::min(binCount, highestBin + 1);
    }
}

void TunerUnit::receive(Frame spectrum) {
    if (spectrumSum.empty()) startSum(spectrum.size() / 2);
    for (size_t bin = 0; bin < usedBins; ++bin) {
        const float magnitude = std::sqrt(powerAt(spectrum, bin));
        // The logarithm keeps loud partials from drowning out the rest: a magnitude of 90 adds
        // 0.001, and one of 990 only 0.002.
        spectrumSum[bin] += static_cast<float>(std::log10(magnitude * MagnitudeScale + 1)) / SumDivisor;
    }
}

double TunerUnit::sumAtSemitones(int cents) const {
    auto hz = static_cast<float>(LowestHz * std::pow(double{CentRatio}, cents));
    double sum = 0;
    for (int left = countSemitones(); left > 0; --left) {
        const float position = hz / getBinHz();
        // Interpolation needs the next bin too, and all further semitones lie higher still.
        if (position >= static_cast<float>(spectrumSum.size() - 1)) break;
        const auto bin = static_cast<size_t>(position);
        const float fraction = position - static_cast<float>(bin);
        sum += fraction * spectrumSum[bin + 1] + (1 - fraction) * spectrumSum[bin];
        hz *= SemitoneRatio;
    }
    return sum;
}

int TunerUnit::getPitchShiftCents() const {
    if (spectrumSum.empty()) return 0;
    requireRate(audioSampleRate);

    int bestCents = 0;
    float bestSum = 0;
    // An offset of 50 cents would hit the same pitches as -50, one semitone along. On a tie the
    // lower offset stays, and a sum of 0 never replaces the initial 0 cents.
    for (int cents = -MaxCents; cents < MaxCents; ++cents) {
        if (const auto sum = static_cast<float>(sumAtSemitones(cents)); sum > bestSum) {
            bestSum = sum;
            bestCents = cents;
        }
    }
    return bestCents;
}

} // namespace dspunits
