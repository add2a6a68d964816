#pragma once

// Estimates how far a recording is tuned away from A = 440 Hz, from the sum of all its spectra.

#include "dspunits/unit.h"

#include <cstddef>

namespace dspunits {

class TunerUnit : public Unit {
public:
    void receive(Frame spectrum) override;
    void reset() override { spectrumSum.clear(); }

    // From -50 to 49, and 0 for silence.
    int getPitchShiftCents() const;

private:
    void startSum(size_t binCount);
    int countSemitones() const;
    float getBinHz() const { return audioSampleRate / static_cast<float>(spectrumSum.size()); }
    double sumAtSemitones(int cents) const;

    std::vector<double> spectrumSum;
    // Only the bins below this one are ever read, so only they are summed.
    size_t usedBins = 0;
};

} // namespace dspunits
