#pragma once

// Tempos that differ by a factor of two are the same pulse counted another way. These helpers fold
// such octaves out.

namespace dspunits {

// Doubles or halves the tempo into [minBpm, maxBpm). One that is not positive and finite gives 0.
float normalizeBpm(float bpm, float minBpm, float maxBpm);

// log2 of the tempos' ratio folded into [0.75, 1.5], or 1 when they have no positive, finite ratio.
float bpmLogDiffNormalized(float bpmA, float bpmB);

} // namespace dspunits
