/*
 * Measures how far each frame rises above the one before, averaged over its values, and feeds the
 * result to a peak picker whose finds become the list of peak frames. That list is in ascending
 * order, which both searches and forgetBefore() rely on. The searches share a cursor that walks on
 * from the last answer.
 */
#include "dspunits/onsets/spectralflux.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace dspunits {
namespace {

constexpr int PeakWindow = 5;
constexpr float PeakThreshold = 0.1f;

// With 0 as the first argument, std::max also turns NaN into 0.
float positivePart(float value) {
    return std::max(0.0f, value);
}

} // namespace

// getMaxFrames() is used because Sink has already turned a negative count into 0.
SpectralFlux::SpectralFlux(int maxFrames, Retention retention)
    : Sink(maxFrames), values(retention == Retention::All ? getMaxFrames() : 0), picker(PeakWindow) {
    picker.threshold = PeakThreshold;
}

void SpectralFlux::beforeReceiveFirstFrame(Frame frame) {
    previous.assign(frame.size(), 0);
}

void SpectralFlux::receiveFrame(Frame frame) {
    float flux = 0;
    for (size_t i = 0; i < previous.size(); ++i) {
        // Only rises count: from {1, 2} to {3, 1} the flux is 2 / 2 = 1.
        flux += positivePart(frame[i] - previous[i]);
        previous[i] = frame[i];
    }
    // An empty frame gives 0 / 0 here, which becomes 0.
    const float value = positivePart(flux / static_cast<float>(previous.size()));
    // With Retention::All the slot exists already; with Recent it is one past the end, and the
    // value is appended.
    const auto slot = static_cast<size_t>(received - firstKept);
    if (slot < values.size()) {
        values[slot] = value;
    } else {
        values.push_back(value);
    }
    picker.receive(Frame(&value, 1));

    // The picker wants values on both sides of a peak, which an onset at the very start lacks.
    const bool startsWithPeak = received == PeakWindow - 1 && picker.getPeakPosition() < PeakWindow / 2 &&
                                picker.getPeakValue() > PeakThreshold;
    if (startsWithPeak || picker.hasPeak()) peakFrames.push_back(picker.getPeakPosition());
}

float SpectralFlux::valueAt(int64_t frame) const {
    const int64_t slot = frame - firstKept;
    if (slot < 0) throw std::out_of_range("The flux has forgotten that frame.");
    return slot < std::ssize(values) ? values[slot] : 0;
}

void SpectralFlux::forgetBefore(int64_t frame) {
    const int64_t end = std::clamp(frame, firstKept, firstKept + std::ssize(values));
    values.erase(values.begin(), values.begin() + (end - firstKept));
    firstKept = end;

    const auto kept = std::ranges::lower_bound(peakFrames, frame);
    const auto dropped = static_cast<size_t>(kept - peakFrames.begin());
    peakFrames.erase(peakFrames.begin(), kept);
    // The cursor keeps to its peak: 5 becomes 2 when 3 are dropped, and 0 if its own peak went.
    cursor -= std::min(cursor, dropped);
    // The picker lists every peak it finds, and nothing here reads that list.
    picker.peaks.clear();
}

int64_t SpectralFlux::peakNearFrame(int64_t frame) {
    if (peakFrames.empty()) return -1;
    // Distances fall and then rise along the sorted list, so walking downhill finds the nearest
    // peak; midway between two, the answer depends on where the cursor stood.
    const auto distance = [&](size_t index) { return std::abs(peakFrames[index] - frame); };
    while (cursor + 1 < peakFrames.size() && distance(cursor + 1) < distance(cursor)) ++cursor;
    while (cursor > 0 && distance(cursor - 1) < distance(cursor)) --cursor;
    return peakFrames[cursor];
}

int64_t SpectralFlux::peakBeforeFrame(int64_t frame) {
    if (peakFrames.empty()) return -1;
    while (cursor + 1 < peakFrames.size() && peakFrames[cursor + 1] <= frame) ++cursor;
    while (cursor > 0 && peakFrames[cursor] > frame) --cursor;
    return peakFrames[cursor];
}

} // namespace dspunits
