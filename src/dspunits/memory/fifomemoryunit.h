#pragma once

// Delays a stream by a fixed number of values. It starts out filled with zeros.

#include "dspunits/unit.h"

#include <cstddef>

namespace dspunits {

class FifoMemoryUnit : public Unit {
public:
    explicit FifoMemoryUnit(int64_t capacity) : capacity(capacity), storage(2 * capacity) {}

    void receive(Frame values) override;
    void reset() override;

    // The stored values, oldest first. Valid until the next frame.
    Frame getSlots() const { return Frame(storage).subspan(start, capacity); }

private:
    size_t capacity;
    // The slots slide through twice their room, so they seldom have to be moved.
    std::vector<float> storage;
    size_t start = 0;
};

} // namespace dspunits
