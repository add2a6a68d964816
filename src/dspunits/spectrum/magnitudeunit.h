#pragma once

// Turns a complex spectrum into the magnitudes of its bins.

#include "dspunits/unit.h"

#include <cstddef>

namespace dspunits {

inline float powerAt(Frame spectrum, size_t bin) {
    return spectrum[2 * bin] * spectrum[2 * bin] + spectrum[2 * bin + 1] * spectrum[2 * bin + 1];
}

class MagnitudeUnit : public Unit {
public:
    void receive(Frame spectrum) override;
    // The frame emitted last.
    Frame getOutput() const { return magnitudes; }

private:
    std::vector<float> magnitudes;
};

} // namespace dspunits
