#pragma once

// Emits spectra of a slow signal, such as an onset curve, at freely spaced frequencies. The k-th
// spectrum is that of the window that begins at the k-th hop; bin i stands for firstHz + i * stepHz.

#include "dspunits/spectrum/slidingwindow.h"
#include "dspunits/unit.h"

namespace dspunits {

struct STFTParams {
    float windowSeconds = 0;
    int overlap = 1;
    float minHz = 0;
    float maxHz = 0;
    float stepHz = 0;
};

class STFTUnit : public Unit {
public:
    // Needs a rate before anything is connected to it.
    explicit STFTUnit(STFTParams params);

    float getSampleRateOut() const override;
    // Takes any number of consecutive values of the signal.
    void receive(Frame values) override;
    void reset() override { window.reset(); }

    float getFirstHz() const { return static_cast<float>(minBin) * params.stepHz; }
    // The frequency just above the last bin.
    float getLastHz() const { return static_cast<float>(maxBin) * params.stepHz; }
    float getStepHz() const { return params.stepHz; }
    // Both are 0 until the unit has its rate.
    int getWindowLength() const { return window.getLength(); }
    int getHop() const { return window.getHop(); }

private:
    void afterConnected() override;
    void sendPadding() override;
    void tabulateSinusoids();
    void transform();

    STFTParams params;
    int minBin;
    int maxBin;
    SlidingWindow window;
    std::vector<float> spectrum;
    // For each position in the window, a row of every bin's cosine and sine.
    std::vector<float> sinusoids;
};

} // namespace dspunits
