/*
 * Walks the bars once, adding up ticks and seconds at the tempo in force, and records a sync point
 * wherever that tempo is set anew and at the end.
 */
#include "scoreio/playback/syncwriter.h"

#include <limits>

#include "scoreio/model/ticks.h"

namespace scoreio {
namespace {

// A tempo close to zero gives a time that no float can hold.
SyncPoint pointAt(double seconds, double ticks) {
    const double limit = std::numeric_limits<float>::max();
    return {static_cast<float>(std::min(seconds, limit)), static_cast<float>(ticks)};
}

} // namespace

void SyncWriter::write(Score& score, SyncData& sync) {
    sync = {};
    sync.totalTicks = score.getTotalTicks();
    sync.resolution = score.resolution;
    sync.points.emplace_back(0, 0);

    double tempo = DefaultTempo;
    TimeSig timeSig{4, 4};
    double ticks = 0;
    double seconds = 0;
    for (const Bar& bar : score.bars) {
        if (bar.setsTempo()) {
            // The point is taken before the tempo changes, since the time so far ran at the old
            // one. The first bar needs none, as the start point is already there.
            if (&bar != &score.bars.front()) sync.points.push_back(pointAt(seconds, ticks));
            tempo = bar.bpm;
        }
        if (!bar.timeSig.empty()) timeSig = TimeSig::parse(bar.timeSig);
        const auto length = static_cast<double>(timeSig.barTicks(score.resolution));
        ticks += length;
        // Skipping an empty bar keeps 0 / 0 or 0 times infinity from turning the sum into NaN.
        if (length > 0)
            seconds += length / static_cast<double>(score.resolution) * secondsPerWholeNote(tempo);
    }
    sync.points.push_back(pointAt(seconds, ticks));
    sync.totalTime = sync.points.back().t;
}

} // namespace scoreio
