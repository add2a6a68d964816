#pragma once

// The second pass over a recording, which keeps all that the alignment needs of it.

#include <memory>
#include <string>

#include "dspunits/chroma/chromogram.h"
#include "dspunits/onsets/spectralflux.h"
#include "utils/worker.h"

namespace autosync {

struct ChromogramAndFlux {
    std::unique_ptr<dspunits::Chromogram> chromogram;
    std::unique_ptr<dspunits::SpectralFlux> flux;
};

// The chromagram covers whole octaves from one above the score's lowest key.
ChromogramAndFlux getChromogramAndFluxFromAudio(const std::string& audioPath, int cents, int lowestKey,
                                                utils::Worker* worker);

} // namespace autosync
