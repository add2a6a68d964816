#pragma once

// The piecewise-linear map between score ticks and session seconds.
// It never changes once built, so any number of threads may share one.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scoreio {
struct SyncData;
}

namespace audio {

class Sync {
public:
    // Seconds added to the time of every sync point.
    static constexpr double TimeOffset = 0.055;

    explicit Sync(const scoreio::SyncData& data);

    // The first segment's tempo continues before the first point, and the whole piece's after the last.
    // Finite arguments give finite answers, whatever the points are. Tempos are ticks per second.
    double getTickAtTime(double time) const;
    double getTimeAtTick(double tick) const;
    double getTempoAtTime(double time) const;
    double getTempoAtTick(double tick) const;

    // Point `cursor`, or 0 when there is no such point.
    double getTimeAtCursor(size_t cursor) const;
    double getTickAtCursor(size_t cursor) const;
    // The tempo from point `cursor` on.
    double getTempoAtCursor(size_t cursor) const;

    double getTotalTime() const { return totalTime; }
    int64_t getResolution() const { return resolution; }

private:
    // The map from one point up to the next.
    struct Segment {
        double tick = 0;
        double time = 0;
        double tempo = 0;
        // Not simply 1 / tempo: it is 0 between two points that share a time.
        double secondsPerTick = 0;
        // The largest values up to this point, which can be searched even where the points run backwards.
        double ticksReached = 0;
        double timeReached = 0;
    };

    const Segment& segmentAt(double Segment::*reached, double position) const;

    // Never empty: a map without points has one segment, through the origin.
    std::vector<Segment> segments;
    size_t pointCount = 0;
    double totalTime;
    int64_t resolution;
};

} // namespace audio
