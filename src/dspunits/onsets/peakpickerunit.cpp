/*
 * Tracks the largest value of a sliding window and emits it once enough values have followed; the
 * ring is searched only when that maximum has left the window.
 */
#include "dspunits/onsets/peakpickerunit.h"

#include <algorithm>

namespace dspunits {

PeakPickerUnit::PeakPickerUnit(int window, int lag) : ring(window), window(window), delay(window - 1 - lag) {}

void PeakPickerUnit::receive(Frame values) {
    for (const float value : values) {
        ring.push(value);
        if (value > current.value) {
            current = {position, value};
        } else if (position - current.pos >= window) {
            // Index 0 of the ring is the oldest value, so with window 5, position 9 and index 1
            // the maximum lies at 9 - 5 + 1 + 1 = 6.
            const int64_t index = ring.maxIndex();
            current = {position - window + 1 + index, ring.at(index)};
        }
        ++position;
        if (hasPeak()) {
            emit(current);
            peaks.push_back(current);
        }
    }
}

void PeakPickerUnit::reset() {
    ring.reset();
    position = 0;
    current = {0, threshold};
    peaks.clear();
}

void PeakPickerUnit::sortPeaks(bool descending) {
    std::ranges::sort(peaks, descending ? peakSortDescFunc : peakSortAscFunc);
}

} // namespace dspunits
