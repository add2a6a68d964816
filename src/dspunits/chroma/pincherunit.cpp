/*
 * Finds the peaks of a frame and copies the values around each into an otherwise zero frame,
 * weighted by twice the window.
 */
#include "dspunits/chroma/pincherunit.h"

#include "dspunits/windows.h"

#include <algorithm>

namespace dspunits {

PincherUnit::PincherUnit(int width) : window(width), picker(width) {
    createHannWindow(window);
}

const std::vector<PeakData>& PincherUnit::detectPeaks(Frame values) {
    picker.reset();
    picker.peaks.reserve(values.size());
    picker.receive(values);
    return picker.peaks;
}

void PincherUnit::receive(Frame values) {
    output.assign(values.size(), 0);
    const int64_t width = std::ssize(window);
    int64_t previousEnd = 0;
    // The picker reports only peaks whose whole window lies inside the frame.
    for (const PeakData& peak : detectPeaks(values)) {
        const int64_t start = peak.pos - width / 2;
        // Where windows overlap, the earlier peak keeps its values. With width 15 and peaks at 20
        // and 30, the first window ends before 28, so the second writes 28 to 37 instead of
        // starting at 24.
        for (int64_t i = std::max(previousEnd, start + 1); i < start + width; ++i) {
            output[i] = 2 * values[i] * window[i - start];
        }
        previousEnd = start + width;
    }
    emit(output);
}

} // namespace dspunits
