#pragma once

// Turns the bars of a score into metronome clicks.

#include "scoreio/model/score.h"
#include "scoreio/playback/event.h"

namespace scoreio {

class MetronomeWriter {
public:
    // Expands the score and leaves one track of percussion events in the map, the first of each
    // bar on `accentKey`. Throws ScoreIOErr::Read for an absurd number of clicks.
    static void write(Score& score, short accentKey, short beatKey, EventMap& map);
};

} // namespace scoreio
