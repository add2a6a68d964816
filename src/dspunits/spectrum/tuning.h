#pragma once

// The tuner's pipeline over a whole recording.

#include "utils/worker.h"
#include "xaudio/reader.h"

#include <string>

namespace dspunits {

// The recording's offset from A = 440 Hz in cents, from -50 to 49. The worker may be null.
int estimateTuning(const std::string& path, utils::Worker* worker);
// The same for a recording that is open, read from where it stands to its end.
int estimateTuning(xaudio::Reader& recording, utils::Worker* worker);

} // namespace dspunits
