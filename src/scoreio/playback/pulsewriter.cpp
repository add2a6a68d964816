/*
 * Turns a score into an even grid of pulses, each with a time in seconds and chroma data.
 * PulseWriter::write picks the pulse length and sizes the map, then writeTimes walks the bars to
 * fill in times and tempo regions, and writeChroma feeds the events of the tracks to a
 * ChromaWriter. Both helpers fill pulses that already exist, so they have to follow the resize.
 */
#include "scoreio/playback/pulsewriter.h"

#include <algorithm>

#include "scoreio/limits.h"
#include "scoreio/model/ticks.h"
#include "scoreio/playback/chromawriter.h"
#include "scoreio/playback/eventwriter.h"

namespace scoreio {
namespace {

// The grid keeps every factor 2 of the resolution and one factor 3, for triplets.
int64_t ticksPerPulse(int64_t resolution) {
    if (resolution <= 0) return 1;
    while (resolution % 2 == 0) resolution /= 2;
    // A resolution of 960 ticks per whole note shrinks to 15 and then to 5, so a pulse is 5 ticks
    // and a whole note has 192 pulses.
    return resolution % 3 == 0 ? resolution / 3 : resolution;
}

void writeTimes(const Score& score, PulseMap& map) {
    double wholeNote = secondsPerWholeNote(DefaultTempo);
    Region region;
    for (const Bar& bar : score.bars) {
        // Only a real change of tempo opens a region. A repeated mark does not, and one in the
        // first bar just replaces the default.
        if (bar.setsTempo() && secondsPerWholeNote(bar.bpm) != wholeNote) {
            wholeNote = secondsPerWholeNote(bar.bpm);
            if (&bar != &score.bars.front()) map.addRegion() = region;
            region.firstPulse = region.endPulse;
            region.startTime = region.endTime;
        }
        // The grid was rounded down from the total ticks, so the last bars are cut to the pulses
        // that are left.
        const int64_t room = std::ssize(map.pulses) - region.endPulse;
        const int64_t count = std::min(TimeSig::parse(bar.timeSig).barTicks(map.resolution), room);
        if (count == 0) continue;

        const auto pulsesPerWhole = static_cast<double>(map.resolution);
        for (int64_t i = 0; i < count; ++i) {
            map.pulses[region.endPulse + i].time =
                region.endTime + static_cast<double>(i) / pulsesPerWhole * wholeNote;
        }
        region.endPulse += count;
        region.endTime += static_cast<double>(count) / pulsesPerWhole * wholeNote;
    }
    map.addRegion() = region;
    map.totalTime = region.endTime;
}

void writeChroma(Score& score, PulseMap& map) {
    EventMap events;
    EventWriter::write(score, events);

    ChromaWriter writer(map.pulseLength);
    for (int track = 0; track < score.getTrackCount(); ++track) {
        if (score.getTrackType(track) != "drum") writer.add(events.tracks[track].events);
    }
    writer.write(map.pulses);
}

} // namespace

void PulseWriter::write(Score& score, PulseMap& map) {
    const int64_t pulseLength = ticksPerPulse(score.resolution);
    const int64_t count = std::max<int64_t>(score.getTotalTicks(), 0) / pulseLength;
    // Spent before the resize, so that an absurd count is refused before memory is taken for it.
    Budget().spend(count);

    map = PulseMap(score.resolution / pulseLength);
    map.pulseLength = pulseLength;
    map.pulses.resize(count);
    writeTimes(score, map);
    writeChroma(score, map);
}

} // namespace scoreio
