/*
 * Folds a tempo, or the ratio of two, by powers of two until it lies in the wanted range.
 */
#include "dspunits/bpmoctaves.h"

#include <cmath>

namespace dspunits {
namespace {

constexpr float HighestRatio = 1.5f;
constexpr float LowestRatio = HighestRatio / 2;

// Zero never grows by doubling and infinity never shrinks by halving, so either would keep the
// loops below running for ever.
bool isFoldable(float value) {
    return value > 0 && std::isfinite(value);
}

} // namespace

float normalizeBpm(float bpm, float minBpm, float maxBpm) {
    if (!isFoldable(bpm)) return 0;
    while (bpm < minBpm) bpm *= 2;
    while (bpm >= maxBpm) bpm /= 2;
    return bpm;
}

float bpmLogDiffNormalized(float bpmA, float bpmB) {
    if (bpmB == 0) return 1;
    float ratio = bpmA / bpmB;
    if (!isFoldable(ratio)) return 1;
    while (ratio > HighestRatio) ratio /= 2;
    while (ratio < LowestRatio) ratio *= 2;
    return std::log2(ratio);
}

} // namespace dspunits
