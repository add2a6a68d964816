#pragma once

// Smooths successive frames with a Hann window. Output frame m is centred on input frame m, and the
// last windowLength / 2 centres are never emitted.

#include "dspunits/memory/fifomemoryunit.h"

#include <optional>

namespace dspunits {

class BlurUnit : public Unit {
public:
    explicit BlurUnit(int windowLength);

    void receive(Frame frame) override;
    void reset() override { history.reset(); }

private:
    std::vector<float> window;
    float weightSum;
    std::optional<FifoMemoryUnit> history;
    std::vector<float> output;
};

} // namespace dspunits
