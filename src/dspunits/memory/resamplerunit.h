#pragma once

// Replaces every group of consecutive frames by their average.

#include "dspunits/unit.h"

namespace dspunits {

class ResamplerUnit : public Unit {
public:
    explicit ResamplerUnit(int factor) : factor(factor) {}

    void receive(Frame frame) override;
    // Emits the average of an incomplete group, if there is one.
    void flush();
    void reset() override { gathered = 0; }

private:
    int factor;
    int gathered = 0;
    std::vector<float> sum;
};

} // namespace dspunits
