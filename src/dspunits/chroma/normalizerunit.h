#pragma once

// Rescales each frame on its own.

#include "dspunits/unit.h"

namespace dspunits {

enum class NormType {
    // Divides by the Euclidean length. A frame no longer than the threshold becomes flat.
    Euclidean,
    // The same with the sum of the values.
    Sum,
    // Keeps the excess over the mean, as a share of the mean and at most 1.
    AboveMean,
    // Maps the smallest value to 0 and the largest to 1.
    Range,
    // 1 from the threshold upwards, else 0.
    Binary,
};

class NormalizerUnit : public Unit {
public:
    explicit NormalizerUnit(NormType type) : type(type) {}

    void receive(Frame values) override;

    // The least that a frame is divided by, so that near-silence is not blown up.
    float threshold = 0;
    float scale = 1;

private:
    void divideByNorm(double norm);
    void keepAboveMean(double mean);
    void stretchToRange();

    NormType type;
    std::vector<float> output;
};

} // namespace dspunits
