/*
 * Turns sync points into straight segments and answers questions about time, tick and tempo from
 * them. The constructor drops points that are not finite; each point it keeps settles the slope of
 * the segment before it, so the last segment is left with the overall tempo. Lookups by position
 * search for their segment and extend its line, while lookups by cursor index the segments
 * directly.
 */
#include "audio/sync.h"

#include "scoreio/model/syncdata.h"

#include <algorithm>
#include <cmath>

namespace audio {
namespace {

// A position this close behind a point still belongs to the segment that ends there.
constexpr double Tolerance = 0.000001;

// At 120 quarter notes a minute, the tempo of a score that names none.
constexpr double SecondsPerWholeNote = 2;

bool isPositive(double value) {
    return value > 0 && std::isfinite(value);
}

// Sync data made for an unreadable recording has no total time, so the points stand in for it.
double overallTempo(const scoreio::SyncData& data) {
    const auto totalTicks = static_cast<double>(data.totalTicks);
    if (isPositive(totalTicks) && isPositive(data.totalTime)) return totalTicks / data.totalTime;

    if (!data.points.empty()) {
        const double ticks = data.points.back().b - data.points.front().b;
        const double seconds = data.points.back().t - data.points.front().t;
        if (isPositive(ticks) && isPositive(seconds)) return ticks / seconds;
    }
    // At least 1, so that the tempo is positive and can be inverted. A resolution of 960 gives 480
    // ticks per second.
    return static_cast<double>(std::max<int64_t>(data.resolution, 1)) / SecondsPerWholeNote;
}

} // namespace

Sync::Sync(const scoreio::SyncData& data)
    : totalTime(std::isfinite(data.totalTime) ? data.totalTime : 0), resolution(data.resolution) {
    const double tempo = overallTempo(data);
    for (const auto& point : data.points) {
        if (!std::isfinite(point.b) || !std::isfinite(point.t)) continue;

        const double time = point.t + TimeOffset;
        Segment next{point.b, time, tempo, 1 / tempo, point.b, time};
        if (!segments.empty()) {
            Segment& last = segments.back();
            const double ticks = next.tick - last.tick;
            const double seconds = next.time - last.time;
            // Points that share a time or a tick would divide by zero, so that slope keeps its
            // overall value.
            if (seconds != 0) last.tempo = ticks / seconds;
            if (ticks != 0) last.secondsPerTick = seconds / ticks;
            // Running maxima keep the search keys sorted: ticks 0, 960, 480 are stored as 0, 960,
            // 960.
            next.ticksReached = std::max(next.tick, last.ticksReached);
            next.timeReached = std::max(next.time, last.timeReached);
        }
        segments.push_back(next);
    }
    pointCount = segments.size();
    if (segments.empty()) segments.push_back({.tempo = tempo, .secondsPerTick = 1 / tempo});
}

double Sync::getTickAtTime(double time) const {
    const Segment& segment = segmentAt(&Segment::timeReached, time);
    return segment.tick + (time - segment.time) * segment.tempo;
}

double Sync::getTimeAtTick(double tick) const {
    const Segment& segment = segmentAt(&Segment::ticksReached, tick);
    return segment.time + (tick - segment.tick) * segment.secondsPerTick;
}

double Sync::getTempoAtTime(double time) const {
    return segmentAt(&Segment::timeReached, time).tempo;
}

double Sync::getTempoAtTick(double tick) const {
    return segmentAt(&Segment::ticksReached, tick).tempo;
}

double Sync::getTimeAtCursor(size_t cursor) const {
    return cursor < pointCount ? segments[cursor].time : 0;
}

double Sync::getTickAtCursor(size_t cursor) const {
    return cursor < pointCount ? segments[cursor].tick : 0;
}

double Sync::getTempoAtCursor(size_t cursor) const {
    // Past the last point this gives the last segment's tempo.
    return segments[std::min(cursor, segments.size() - 1)].tempo;
}

const Sync::Segment& Sync::segmentAt(double Segment::*reached, double position) const {
    const auto isBehind = [&](const Segment& segment) { return segment.*reached <= position - Tolerance; };
    // Leaving the first segment out of the search means that stepping back one always lands on a
    // segment, also for positions before the first point.
    return *(std::partition_point(segments.begin() + 1, segments.end(), isBehind) - 1);
}

} // namespace audio
