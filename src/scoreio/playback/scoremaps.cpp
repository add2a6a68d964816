// What a score derives from itself for playback.

#include "scoreio/model/score.h"

#include "scoreio/playback/eventwriter.h"
#include "scoreio/playback/metronomewriter.h"
#include "scoreio/playback/pulsewriter.h"
#include "scoreio/playback/syncwriter.h"

namespace scoreio {

SyncData Score::getDefaultSync() {
    SyncData data;
    SyncWriter::write(*this, data);
    return data;
}

// An unknown checksum yields the default totals without any points, a known one a copy of the
// stored sync.
SyncData Score::getSync(const std::string& checksum) {
    const int index = getSyncIndex(checksum);
    if (index >= 0) return sync[index];
    SyncData data = getDefaultSync();
    data.points.clear();
    return data;
}

// The map is stored only once it is complete, so a writer that throws leaves the cache empty and
// the next call starts again.
std::shared_ptr<const EventMap> Score::getEventMap() {
    if (!eventMap) {
        auto map = std::make_shared<EventMap>();
        EventWriter::write(*this, *map);
        eventMap = std::move(map);
    }
    return eventMap;
}

// Built anew on each call, since the result depends on the two keys.
std::shared_ptr<const EventMap> Score::getMetronomeMap(short accentKey, short beatKey) {
    auto map = std::make_shared<EventMap>();
    MetronomeWriter::write(*this, accentKey, beatKey, *map);
    return map;
}

std::shared_ptr<const PulseMap> Score::getPulseMap() {
    if (!pulseMap) {
        auto map = std::make_shared<PulseMap>(resolution);
        PulseWriter::write(*this, *map);
        pulseMap = std::move(map);
    }
    return pulseMap;
}

// Anything that changes the music has to call this, or the getters go on returning the old maps.
// Callers that still hold a map keep it alive through their own pointer.
void Score::clearMaps() {
    eventMap.reset();
    pulseMap.reset();
}

void Score::addTempoChange(int bar, double bpm) {
    clearMaps();
    bars.at(bar).bpm = static_cast<float>(bpm);
}

} // namespace scoreio
