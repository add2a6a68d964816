/*
 * Adds up the magnitudes of successive spectra bin by bin, and picks the peaks of that sum afresh
 * each time a tempo is asked for.
 */
#include "dspunits/alignment/bpmunit.h"

#include "dspunits/onsets/peakpickerunit.h"

namespace dspunits {
namespace {

constexpr double SumDivisor = 1000;
constexpr int PeakWindow = 11;

} // namespace

void BpmUnit::receive(Frame spectrum) {
    magnitude.receive(spectrum);
    const Frame magnitudes = magnitude.getOutput();
    sum.resize(magnitudes.size());
    for (size_t bin = 0; bin < sum.size(); ++bin) {
        sum[bin] = static_cast<float>(sum[bin] + magnitudes[bin] / SumDivisor);
    }
}

float BpmUnit::getBpm(int rank) const {
    PeakPickerUnit picker(PeakWindow);
    picker.receive(sum);
    if (rank < 0 || rank >= std::ssize(picker.peaks)) return 0;
    picker.sortPeaks(true);
    // With minHz 1 and stepHz 0.5, a peak at bin 2 is 2 Hz, or 120 beats a minute.
    return (static_cast<float>(picker.peaks[rank].pos) * stepHz + minHz) * SecondsPerMinute;
}

} // namespace dspunits
