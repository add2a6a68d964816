#pragma once

// The first pass over a recording, which finds its tuning.

#include "dspunits/spectrum/tuning.h"

namespace autosync {

inline int getPitchShiftForAudio(const std::string& audioPath, utils::Worker* worker) {
    return dspunits::estimateTuning(audioPath, worker);
}

} // namespace autosync
