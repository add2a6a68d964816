#pragma once

// Keeps the last values of a stream and emits, one at a time, those that fall out.

#include "dspunits/unit.h"

namespace dspunits {

// Lower than any value that a search for a maximum expects to meet.
inline constexpr float SearchFloor = -999999;

class RingMemoryUnit final : public Unit {
public:
    // The capacity is at least 1.
    explicit RingMemoryUnit(int64_t capacity) : slots(capacity) {}

    void receive(Frame values) override;
    // Stores one value without emitting the one it replaces.
    void push(float value) {
        head = slotOf(0);
        slots[head] = value;
    }
    void reset() override;

    // Index 0 is the oldest value.
    float at(int64_t index) const { return slots[slotOf(index)]; }
    float first() const { return at(0); }
    float last() const { return slots[head]; }
    int64_t indexOf(int64_t slot) const { return wrap(slot + std::ssize(slots) - 1 - head); }
    // The index of the largest value. A tie goes to the lowest slot, whatever its age.
    int64_t maxIndex() const;

private:
    int64_t slotOf(int64_t index) const { return wrap(index + head + 1); }
    // Spares a division in the peak picker's inner loop.
    int64_t wrap(int64_t position) const {
        return position < std::ssize(slots) ? position : position - std::ssize(slots);
    }

    std::vector<float> slots;
    // The slot written last.
    int64_t head = 0;
};

} // namespace dspunits
