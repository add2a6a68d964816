/*
 * Adds up frames until factor of them have come, then emits their mean; setting gathered back to 0
 * makes the next frame restart the sum.
 */
#include "dspunits/memory/resamplerunit.h"

namespace dspunits {

void ResamplerUnit::receive(Frame frame) {
    if (gathered == 0) sum.assign(frame.size(), 0);
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += frame[i];
    if (++gathered == factor) flush();
}

void ResamplerUnit::flush() {
    if (gathered == 0) return;
    for (float& value : sum) value /= static_cast<float>(gathered);
    gathered = 0;
    emit(sum);
}

} // namespace dspunits
