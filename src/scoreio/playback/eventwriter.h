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
    // The same for a score that is read only to be played: each track's patterns are let go once its events
    // are written, so that a long score and all of its events are never held at once.
    static void writeReleasing(Score& score, EventMap& map);

private:
    static void write(Score& score, EventMap& map, bool releasing);
};

} // namespace scoreio
