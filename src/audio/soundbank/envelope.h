#pragma once

// A curve of straight segments over the frames of a note. It keeps no position of its own, so a
// note sounds the same wherever it is entered and however its frames are cut into blocks.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace audio {

// Cuts a count of frames to a whole one that can be added to a few others without overflow,
// whatever a damaged score or bank made of it.
int64_t toFrames(double frames);

class Envelope {
public:
    struct Point {
        int64_t pos = 0;
        float value = 0;

        bool operator==(const Point&) const = default;
    };

    // The straight stretch of the curve that begins at some frame.
    struct Ramp {
        double value = 0;
        double slope = 0;
        int64_t frames = 0;
        // The index of the point that the stretch comes from.
        size_t segment = 0;
    };

    Envelope() = default;
    // A point that lies before its predecessor is moved up to it.
    explicit Envelope(std::vector<Point> curve);

    const std::vector<Point>& getPoints() const { return points; }

    // The curve is flat before its first point and after its last. It must have a point.
    Ramp rampAt(int64_t pos) const;

    // Replaces the curve from the first of the new points on, which it joins without a jump.
    void append(std::vector<Point> tail);

private:
    std::vector<Point> points;
};

} // namespace audio
