#pragma once

// Finds the local maxima of a stream of values: those that are the largest of a window that reaches
// `lag` values back and the rest of its length forward. Each is emitted as a PeakData and listed.

#include "dspunits/memory/ringmemoryunit.h"

namespace dspunits {

inline bool peakSortDescFunc(const PeakData& a, const PeakData& b) {
    return a.value > b.value;
}

inline bool peakSortAscFunc(const PeakData& a, const PeakData& b) {
    return b.value > a.value;
}

class PeakPickerUnit final : public Unit {
public:
    PeakPickerUnit(int window, int lag);
    explicit PeakPickerUnit(int window) : PeakPickerUnit(window, window / 2) {}

    // Takes any number of consecutive values.
    void receive(Frame values) override;
    void reset() override;

    // Whether the value received last completed a peak.
    bool hasPeak() const {
        return current.value > threshold && position - 1 - current.pos == delay && position >= window;
    }
    int64_t getPeakPosition() const { return current.pos; }
    float getPeakValue() const { return current.value; }
    void sortPeaks(bool descending);

    // A peak has to exceed this.
    float threshold = SearchFloor;
    // In order of position until they are sorted.
    std::vector<PeakData> peaks;

private:
    RingMemoryUnit ring;
    int window;
    // The number of values that follow a peak before it is known to be one.
    int delay;
    // The index of the next value.
    int64_t position = 0;
    // The largest value of the window.
    PeakData current{0, SearchFloor};
};

} // namespace dspunits
