#pragma once

// The checks that the readers make of what a file asks for, against the ceilings of scoreio/limits.h.

#include <cstdint>
#include <numeric>

#include "scoreio/errors.h"
#include "scoreio/limits.h"
#include "scoreio/model/ticks.h"

namespace scoreio {

inline void requireReadable(bool condition) {
    if (!condition) throw ScoreIOErr::Read;
}

inline int64_t checkedTicks(int64_t ticks) {
    requireReadable(ticks < MaxTicks);
    return ticks;
}

inline int64_t checkedProduct(int64_t a, int64_t b) {
    int64_t product = 0;
    requireReadable(!__builtin_mul_overflow(a, b, &product));
    return product;
}

inline int64_t raiseToMultiple(int64_t resolution, int64_t divisor) {
    if (resolution % divisor == 0) return resolution;
    const int64_t raised = checkedProduct(resolution, divisor / std::gcd(resolution, divisor));
    requireReadable(raised <= MaxResolution);
    return raised;
}

} // namespace scoreio
