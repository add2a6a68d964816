#pragma once

// The transform lengths that fftPrime accepts.

#include <array>
#include <cstddef>
#include <cstdint>

namespace dspunits {

struct FrameSizeInfo {
    int64_t size = 0;
    // The relative cost of one transform.
    double cost = 0;
};

inline constexpr size_t FrameSizeCount = 240;

// In ascending order of size.
extern const std::array<FrameSizeInfo, FrameSizeCount> frameSizes;

// The largest accepted length that is not above n, and at least 1.
int getFrameSizeBelow(int n);

} // namespace dspunits
