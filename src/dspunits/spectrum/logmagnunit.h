#pragma once

// Resamples a spectrum onto the musical grid. Value note * binsPerNote + j of an output frame is
// sub-bin j of that MIDI note; notes outside the range or beyond the spectrum are 0.

#include "dspunits/unit.h"

#include <cstddef>

namespace dspunits {

struct LogMagnParams {
    int minNote = 0;
    // Exclusive.
    int maxNote = 0;
    int tuningCents = 0;
    int binsPerNote = 1;
    // Compresses each bin's power to log10(1 + power).
    bool logScale = false;
    // The step of the FFT unit that feeds this one.
    int step = 1;
};

class LogMagnUnit : public Unit {
public:
    explicit LogMagnUnit(LogMagnParams params);

    void receive(Frame spectrum) override;
    // The frame emitted last, all zero before the first.
    Frame getOutput() const { return magnitudes; }
    // Copies the notes of this unit's range from one frame of the output's layout to another.
    void copyNotes(Frame from, std::span<float> to) const;

private:
    // Where a sub-bin lies: between `bin` and the next one.
    struct GridPoint {
        size_t bin;
        float fraction;
    };

    void afterConnected() override { power.clear(); }
    void layOutGrid(size_t binCount);

    LogMagnParams params;
    size_t firstValue;
    // One point for each output value from firstValue on.
    std::vector<GridPoint> grid;
    // The bins that the grid touches. In the upper octaves that is only a part of them.
    std::vector<size_t> usedBins;
    std::vector<float> power;
    std::vector<float> magnitudes;
};

} // namespace dspunits
