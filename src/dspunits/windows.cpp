/*
 * Fills a span with raised-cosine weights and sums them in the same pass; Hann and Hamming differ
 * only in the offset.
 */
#include "dspunits/windows.h"

#include <cmath>

namespace dspunits {
namespace {

constexpr float HannOffset = 0.5f;
constexpr float HammingOffset = 0.54f;

float createRaisedCosine(std::span<float> window, float offset) {
    // Dividing by size - 1 ends the window on a full turn: five Hann weights are 0, 0.5, 1, 0.5,
    // 0. A single weight stays at phase 0.
    const float step = window.size() > 1 ? TwoPi / static_cast<float>(window.size() - 1) : 0;
    float phase = 0;
    float sum = 0;
    for (float& weight : window) {
        weight = offset - (1 - offset) * std::cos(phase);
        sum += weight;
        phase += step;
    }
    return sum;
}

} // namespace

float createHannWindow(std::span<float> window) {
    return createRaisedCosine(window, HannOffset);
}

float createHammingWindow(std::span<float> window) {
    return createRaisedCosine(window, HammingOffset);
}

} // namespace dspunits
