#pragma once

// Names the strongest tempos of an onset curve, from the sum of the spectra that an STFTUnit makes of it.

#include "dspunits/spectrum/magnitudeunit.h"

namespace dspunits {

inline constexpr float SecondsPerMinute = 60;

class BpmUnit : public Unit {
public:
    // Bin i of a spectrum stands for minHz + i * stepHz.
    BpmUnit(float minHz, float stepHz) : minHz(minHz), stepHz(stepHz) {}

    void receive(Frame spectrum) override;

    // The tempo of a peak of the sum, rank 0 being the strongest; 0 when there is no such peak.
    float getBpm(int rank) const;

private:
    float minHz;
    float stepHz;
    MagnitudeUnit magnitude;
    std::vector<float> sum;
};

} // namespace dspunits
