/*
 * Copies each frame, rescales the copy by the rule of the chosen type and emits it. Sums are taken
 * in double precision, and threshold guards the divisor.
 */
#include "dspunits/chroma/normalizerunit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace dspunits {
namespace {

double sumOf(Frame values) {
    return std::accumulate(values.begin(), values.end(), 0.0);
}

double lengthOf(Frame values) {
    double sum = 0;
    for (const double value : values) sum += value * value;
    return std::sqrt(sum);
}

// A whole of zero gives 0 instead of NaN, as for a constant frame with a threshold of 0.
float shareOf(double part, double whole) {
    return whole > 0 ? static_cast<float>(part / whole) : 0;
}

} // namespace

void NormalizerUnit::receive(Frame values) {
    if (std::ranges::any_of(values, [](float value) { return std::isnan(value); })) {
        throw std::runtime_error("found NaN in NormalizerUnit");
    }
    output.assign(values.begin(), values.end());
    // An empty frame has no mean, minimum or maximum, so it is passed on empty.
    if (!values.empty()) {
        switch (type) {
        case NormType::Euclidean: divideByNorm(lengthOf(values)); break;
        case NormType::Sum: divideByNorm(sumOf(values)); break;
        case NormType::AboveMean: keepAboveMean(sumOf(values) / static_cast<double>(values.size())); break;
        case NormType::Range: stretchToRange(); break;
        case NormType::Binary:
            for (float& value : output) value = value >= threshold ? scale : 0;
            break;
        }
    }
    emit(output);
}

void NormalizerUnit::divideByNorm(double norm) {
    const auto divisor = static_cast<float>(norm);
    if (divisor <= threshold) {
        // The flat frame has Euclidean length 1 whatever the type, and scale is not applied:
        // twelve values become about 0.289 each.
        std::ranges::fill(output, 1 / std::sqrt(static_cast<float>(output.size())));
        return;
    }
    for (float& value : output) value = value / divisor * scale;
}

// With threshold 0 and scale 1, the values 1 and 3 have mean 2 and become 0 and 0.5.
void NormalizerUnit::keepAboveMean(double mean) {
    const double norm = std::max<double>(mean, threshold);
    for (float& value : output) value = scale * std::clamp(shareOf(value - mean, norm), 0.0f, 1.0f);
}

void NormalizerUnit::stretchToRange() {
    const double min = std::ranges::min(output);
    // A spread below the threshold is divided by the threshold, so the largest value then stays
    // below scale.
    const double norm = std::max<double>(threshold, std::ranges::max(output) - min);
    for (float& value : output) value = scale * shareOf(value - min, norm);
}

} // namespace dspunits
