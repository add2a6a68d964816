#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace utils {

// Truncates toward zero like a cast, but is defined for any value: it saturates, and NaN gives 0.
template <std::signed_integral Integer>
Integer truncateTo(double value) {
    constexpr Integer Lowest = std::numeric_limits<Integer>::min();
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(Lowest)) return Lowest;
    if (value >= -static_cast<double>(Lowest)) return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(value);
}

} // namespace utils
