#pragma once

// Lays a grid of pulses over a score.

#include "scoreio/model/score.h"
#include "scoreio/playback/pulsemap.h"

namespace scoreio {

class PulseWriter {
public:
    // Expands the score and replaces what the map holds. Throws ScoreIOErr::Read for an absurd
    // number of pulses or events.
    static void write(Score& score, PulseMap& map);
};

} // namespace scoreio
