/*
 * Searches the thresholds in their stored order for each value.
 */
#include "dspunits/chroma/quantizerunit.h"

#include <algorithm>

namespace dspunits {

void QuantizerUnit::receive(Frame values) {
    output.resize(values.size());
    std::ranges::transform(values, output.begin(), [this](float value) {
        // The comparison is strict, so a value equal to a threshold moves on: by default 0.05 maps
        // to 0.25.
        const auto above =
            std::ranges::find_if(thresholds, [value](float threshold) { return threshold > value; });
        return above == thresholds.end() ? 1.0f : levels[above - thresholds.begin()];
    });
    emit(output);
}

} // namespace dspunits
