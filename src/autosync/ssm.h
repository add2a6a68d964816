#pragma once

// Builds the self-similarity matrices of the alignment, and refuses what is too long to align.

#include <memory>

#include "dspunits/alignment/pulsemap.h"
#include "dspunits/alignment/selfsimilaritymatrix.h"

namespace autosync {

// Each row stands for the mean chroma of one step of the region.
std::unique_ptr<dspunits::SelfSimilarityMatrix> getSSMFromPulseMap(const dspunits::PulseMap& map,
                                                                   const dspunits::Region& region,
                                                                   utils::Progress progress = {});

// Throws, after a warning, when a score of so many quarter notes and seconds or a recording of so many
// seconds would pass the sync's ceilings.
void requireSyncableLength(double scoreQuarters, double scoreSeconds, double recordingSeconds);

} // namespace autosync
