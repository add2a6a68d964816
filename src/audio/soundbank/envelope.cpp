/*
 * Evaluates a curve of points by position, handing out one straight stretch at a time. The
 * constructor puts positions in order, which the binary searches of rampAt and append depend on.
 */
#include "audio/soundbank/envelope.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace audio {

int64_t toFrames(double frames) {
    constexpr double Centuries = 1e15;
    // NaN is caught first because clamp would let it through, and casting it to an integer is
    // undefined.
    return std::isnan(frames) ? 0 : static_cast<int64_t>(std::clamp(frames, -Centuries, Centuries));
}

Envelope::Envelope(std::vector<Point> curve) : points(std::move(curve)) {
    // Positions 0, 50, 30 become 0, 50, 50.
    for (size_t i = 1; i < points.size(); ++i) points[i].pos = std::max(points[i].pos, points[i - 1].pos);
}

Envelope::Ramp Envelope::rampAt(int64_t pos) const {
    const Point& first = points.front();
    if (pos < first.pos) return {.value = first.value, .frames = first.pos - pos};

    // The frame on which a point lies still belongs to the segment that leads to it.
    const auto to = std::ranges::lower_bound(points.begin() + 1, points.end(), pos, {}, &Point::pos);
    const auto from = to - 1;
    const auto segment = static_cast<size_t>(from - points.begin());
    if (to == points.end()) {
        return {.value = from->value, .frames = std::numeric_limits<int64_t>::max(), .segment = segment};
    }

    const auto width = static_cast<double>(to->pos - from->pos);
    // The width is zero when the first two points share a position. Otherwise, from (0, 0) to (10,
    // 1), frame 4 gives value 0.4, slope 0.1 and 7 frames, the end point included.
    const double slope = width > 0 ? (to->value - from->value) / width : 0;
    return {.value = from->value + slope * static_cast<double>(pos - from->pos),
            .slope = slope,
            .frames = to->pos - pos + 1,
            .segment = segment};
}

void Envelope::append(std::vector<Point> tail) {
    if (tail.empty()) return;
    const auto cut = std::ranges::lower_bound(points, tail.front().pos, {}, &Point::pos);
    // Only a joint inside the old curve takes its value from it. Past the last point, the tail
    // keeps its own first value and a straight line leads there.
    if (cut != points.begin() && cut != points.end()) {
        tail.front().value = static_cast<float>(rampAt(tail.front().pos).value);
    }
    tail.insert(tail.begin(), points.begin(), cut);
    *this = Envelope(std::move(tail));
}

} // namespace audio
