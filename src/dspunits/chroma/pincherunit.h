#pragma once

// Keeps only the neighbourhoods of a frame's peaks, each shaped by a Hann window.

#include "dspunits/onsets/peakpickerunit.h"

namespace dspunits {

class PincherUnit : public Unit {
public:
    explicit PincherUnit(int width);

    void receive(Frame values) override;
    // The result is valid until the next frame.
    const std::vector<PeakData>& detectPeaks(Frame values);

private:
    std::vector<float> window;
    PeakPickerUnit picker;
    std::vector<float> output;
};

} // namespace dspunits
