#pragma once

// Puts one musical grid together from the bands of a MultiBandFFTUnit. Band 0 gives the upper notes
// and each further band one octave below; the lowest octave of the range stays 0.

#include "dspunits/memory/fifomemoryunit.h"
#include "dspunits/spectrum/logmagnunit.h"

#include <memory>

namespace dspunits {

class MultiBandLogMagnUnit : public Unit {
public:
    MultiBandLogMagnUnit(LogMagnParams params, int bandCount, int overlap);

    Unit* getInputAt(int index) override;
    // Band 0 calls this with each of its frames, as the cue to combine all bands.
    void receive(Frame frame) override;

private:
    struct Band {
        std::unique_ptr<LogMagnUnit> logMagn;
        // Holds the band back until the longest window has caught up. Null when it need not wait.
        std::unique_ptr<FifoMemoryUnit> delayLine;
    };

    void sendPadding() override;

    std::vector<Band> bands;
    std::vector<float> magnitudes;
};

} // namespace dspunits
