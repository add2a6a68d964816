#pragma once

// Symmetric window functions. Each fills the weights and answers their sum.

#include <numbers>
#include <span>

namespace dspunits {

inline constexpr float TwoPi = 2 * std::numbers::pi_v<float>;

float createHannWindow(std::span<float> window);
float createHammingWindow(std::span<float> window);

} // namespace dspunits
