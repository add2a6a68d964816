#pragma once

// Builds the self-similarity matrices of the alignment, and keeps them within memory.

#include <memory>

#include "dspunits/alignment/pulsemap.h"
#include "dspunits/alignment/selfsimilaritymatrix.h"

namespace autosync {

// Each row stands for the mean chroma of one step of the region.
std::unique_ptr<dspunits::SelfSimilarityMatrix> getSSMFromPulseMap(const dspunits::PulseMap& map,
                                                                   const dspunits::Region& region,
                                                                   const utils::Worker* worker = nullptr);

// Throws when the matrices for so many steps and pulses would pass the sync's ceiling.
void requireRoomForMatrices(double scoreSteps, double recordingPulses);

} // namespace autosync
