/*
 * Feeds values through a zero-filled ring and emits what each one displaces: a ring of 3 fed 1, 2,
 * 3, 4 emits 0, 0, 0, 1.
 */
#include "dspunits/memory/ringmemoryunit.h"

#include <algorithm>

namespace dspunits {

void RingMemoryUnit::receive(Frame values) {
    for (const float value : values) {
        // Read before push(), which overwrites this slot.
        const float oldest = first();
        push(value);
        emit(Frame(&oldest, 1));
    }
}

void RingMemoryUnit::reset() {
    std::ranges::fill(slots, 0.0f);
    head = 0;
}

int64_t RingMemoryUnit::maxIndex() const {
    int64_t bestSlot = 0;
    float best = SearchFloor;
    for (int64_t slot = 0; slot < std::ssize(slots); ++slot) {
        if (slots[slot] > best) {
            best = slots[slot];
            bestSlot = slot;
        }
    }
    return indexOf(bestSlot);
}

} // namespace dspunits
