#pragma once

// Turns the tracks of a score into playback events.

#include "scoreio/model/score.h"
#include "scoreio/playback/event.h"

namespace scoreio {

class EventWriter {
public:
    // Expands the score and replaces what the map holds. Throws ScoreIOErr::Read for a score that
    // unrolls to an absurd size.
    static void write(Score& score, EventMap& map);
};

} // namespace scoreio
