/*
 * Emits the oldest values, then appends as many new ones behind the rest.
 */
#include "dspunits/memory/fifomemoryunit.h"

#include <algorithm>

namespace dspunits {

void FifoMemoryUnit::receive(Frame values) {
    const size_t count = std::min(values.size(), capacity);
    emit(getSlots().first(count));
    // The new values would run past the end of storage, so the slots first move back to its front.
    if (start + count > capacity) {
        std::ranges::copy(getSlots(), storage.begin());
        start = 0;
    }
    std::ranges::copy(values.first(count), std::span(storage).subspan(start + capacity).begin());
    start += count;
}

void FifoMemoryUnit::reset() {
    std::ranges::fill(storage, 0.0f);
}

} // namespace dspunits
