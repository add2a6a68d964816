#pragma once

// Runs several FFT units of one length over the same audio. Each band uses half the samples of the
// one before, so its window spans twice the time and resolves lower notes.

#include "dspunits/spectrum/fftunit.h"

#include <memory>

namespace dspunits {

class MultiBandFFTUnit : public Unit {
public:
    MultiBandFFTUnit(FFTParams params, int bands);

    // Connects each band to the unit's input of the same index. This unit must have its rates.
    void addOutput(Unit* unit) override;
    void receive(Frame block) override;
    void finish() override;

    // Null when there is no such band.
    FFTUnit* getFFTUnitAt(int index);

private:
    std::vector<std::unique_ptr<FFTUnit>> fftUnits;
};

} // namespace dspunits
