/*
 * Divides a score into equal pulses, gives them times from the written tempos and chroma from the
 * notes, and lists the long stretches of one tempo as regions. The pulses are created first,
 * because the walk over the bars and the chroma writer both fill in entries that must already
 * exist. For a recording, the map is built from its chromogram and beat grid instead.
 */
#include "autosync/pulsemap.h"

#include <algorithm>

#include "scoreio/limits.h"
#include "scoreio/model/ticks.h"
#include "scoreio/playback/chromawriter.h"
#include "scoreio/playback/eventwriter.h"

namespace autosync {
namespace {

// The tempo is estimated from the middle of a region, which has to hold a window of 8 s.
constexpr float ShortestRegionSeconds = 20;
constexpr float LongerThanAnyBar = 100;

// A sixteenth note, divided again for triplets, as far as the resolution allows.
int64_t ticksPerPulseFor(int64_t resolution) {
    constexpr int Sixteenths = 16;
    // With a resolution of 1920 the halving stops at 120, and the division by three gives 40
    // ticks, or 48 pulses to a whole note. An odd number stops it sooner: 100 ends at 25 ticks, or
    // 4 pulses.
    int64_t ticks = resolution;
    while (ticks % 2 == 0 && resolution / ticks < Sixteenths) ticks /= 2;
    return ticks % 3 == 0 ? ticks / 3 : ticks;
}

// Times the pulses bar by bar, and gathers the bars into regions.
class TempoWalk {
public:
    TempoWalk(dspunits::PulseMap& map, int64_t pulsesPerWhole) : map(map), pulsesPerWhole(pulsesPerWhole) {}

    void addBar(const scoreio::Bar& bar) {
        // The first written tempo closes the current stretch even when it equals the default;
        // after that, only a change does.
        if (bar.setsTempo() && (!hasTempo || bar.bpm != region.bpm)) {
            closeRegion();
            region.bpm = bar.bpm;
            hasTempo = true;
        }
        // The whole note is given in pulses here, so the bar's length comes out in pulses too: 36
        // of 48 for 3/4.
        const int64_t count = scoreio::TimeSig::parse(bar.timeSig).barTicks(pulsesPerWhole);
        const double wholeNotes = static_cast<double>(count) / static_cast<double>(pulsesPerWhole);
        const double seconds = wholeNotes * scoreio::secondsPerWholeNote(region.bpm);
        // The pulse count was rounded down, so the bars may add up to more, and must not write
        // beyond the last pulse.
        const int64_t end = std::min(region.endPulse + count, map.totalFrames);
        for (double pulseTime = time; region.endPulse < end; ++region.endPulse) {
            const double duration = seconds / static_cast<double>(count);
            map.pulses[region.endPulse].time = static_cast<float>(pulseTime);
            map.pulses[region.endPulse].duration = static_cast<float>(duration);
            pulseTime += duration;
        }
        time += seconds;
        region.endTime = static_cast<float>(time);
        region.shortestBar = std::min(region.shortestBar, static_cast<float>(seconds));
    }

    void closeRegion() {
        // A stretch under 20 s is not listed, but the next one still starts where it ended.
        if (region.endTime - region.startTime >= ShortestRegionSeconds) map.regions.push_back(region);
        region.firstPulse = region.endPulse;
        region.startTime = region.endTime;
    }

private:
    dspunits::PulseMap& map;
    int64_t pulsesPerWhole;
    dspunits::Region region{.bpm = scoreio::DefaultTempo, .shortestBar = LongerThanAnyBar};
    bool hasTempo = false;
    double time = 0;
};

} // namespace

int64_t countPulses(scoreio::Score& score) {
    if (score.resolution < 1) return 0;
    return std::max<int64_t>(score.getTotalTicks(), 0) / ticksPerPulseFor(score.resolution);
}

dspunits::PulseMap getPulseMapFromScore(scoreio::Score& score) {
    // Starting above the keys lets the first event lower it through std::min.
    dspunits::PulseMap map{.lowestKey = dspunits::NoteCount};
    if (score.resolution < 1) return map;

    const int64_t ticksPerPulse = ticksPerPulseFor(score.resolution);
    map.totalFrames = countPulses(score);
    // The length is charged before the memory is reserved, so an absurd score fails without the
    // allocation.
    scoreio::Budget().spend(map.totalFrames);
    map.pulses.reserve(map.totalFrames);
    for (int64_t i = 0; i < map.totalFrames; ++i)
        map.pulses.push_back({.index = i, .frame = i, .frameCount = 1});

    TempoWalk walk(map, score.resolution / ticksPerPulse);
    for (const scoreio::Bar& bar : score.bars) walk.addBar(bar);
    // Only a tempo change closes a region during the walk, so the last one is closed here.
    walk.closeRegion();

    scoreio::EventMap events;
    scoreio::EventWriter::write(score, events);
    for (int track = 0; track < score.getTrackCount(); ++track) {
        if (score.getTrackType(track) != "drum")
            writePulseMapTrack(events.tracks[track].events, ticksPerPulse, map);
    }
    return map;
}

void writePulseMapTrack(std::span<const scoreio::Event> events, int64_t ticksPerPulse,
                        dspunits::PulseMap& map) {
    for (const scoreio::Event& event : events) {
        map.lowestKey = std::min(map.lowestKey, event.key);
        map.highestKey = std::max(map.highestKey, event.key);
    }
    scoreio::ChromaWriter writer(ticksPerPulse);
    writer.add(events);
    writer.write(map.pulses);
}

dspunits::PulseMap getPulseMapFromChromogram(const dspunits::Chromogram& chromogram,
                                             const dspunits::BeatGrid& beatGrid) {
    dspunits::PulseMap map;
    map.create(chromogram, beatGrid);
    return map;
}

} // namespace autosync
