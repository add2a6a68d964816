#pragma once

// Maps each value to the level of the first threshold above it, or to 1 when there is none.

#include "dspunits/unit.h"

namespace dspunits {

class QuantizerUnit : public Unit {
public:
    void receive(Frame values) override;

    // There is a level for every threshold.
    std::vector<float> thresholds{0.05f, 0.1f, 0.15f, 0.2f, 0.25f};
    std::vector<float> levels{0, 0.25f, 0.5f, 0.75f, 1};

private:
    std::vector<float> output;
};

} // namespace dspunits
