/*
 * Builds the table of all accepted lengths at compile time, with costs interpolated between a few
 * measured ones, and searches it by size.
 */
#include "dspunits/framesizes.h"

#include <algorithm>

namespace dspunits {
namespace {

// The accepted lengths are exactly the divisors of this one.
constexpr int LargestSize = 16 * 13 * 11 * 9 * 7 * 5;

// Sizes must ascend and run from 1 to LargestSize, so that every divisor falls between two
// entries.
constexpr auto MeasuredCosts = std::to_array<FrameSizeInfo>({
    {1, 0.000052},
    {16, 0.000086},
    {3960, 0.020216},
    {7920, 0.045872},
    {8190, 0.049834},
    {360360, 3.75},
    {720720, 7.5},
});

// Size 8 lies 7/15 of the way from 1 to 16, which gives a cost of about 0.000068.
constexpr FrameSizeInfo withInterpolatedCost(int size) {
    size_t above = 1;
    while (MeasuredCosts[above].size < size) ++above;
    const FrameSizeInfo& low = MeasuredCosts[above - 1];
    const FrameSizeInfo& high = MeasuredCosts[above];
    const double share = static_cast<double>(size - low.size) / static_cast<double>(high.size - low.size);
    return {size, (1 - share) * low.cost + share * high.cost};
}

constexpr std::array<FrameSizeInfo, FrameSizeCount> listFrameSizes() {
    std::array<FrameSizeInfo, FrameSizeCount> sizes;
    size_t found = 0;
    for (int divisor = 1; divisor * divisor < LargestSize; ++divisor) {
        if (LargestSize % divisor != 0) continue;
        sizes[found++] = withInterpolatedCost(divisor);
        // Divisors come in pairs, so the table fills from both ends and is sorted without a sort:
        // 1 and 720720 take the outer slots, 2 and 360360 the next.
        sizes[FrameSizeCount - found] = withInterpolatedCost(LargestSize / divisor);
    }
    return sizes;
}

} // namespace

constinit const std::array<FrameSizeInfo, FrameSizeCount> frameSizes = listFrameSizes();

int getFrameSizeBelow(int n) {
    // Raising n to 1 keeps the result past the first entry, so std::prev is valid.
    const auto* above = std::ranges::upper_bound(frameSizes, std::max(n, 1), {}, &FrameSizeInfo::size);
    return static_cast<int>(std::prev(above)->size);
}

} // namespace dspunits
