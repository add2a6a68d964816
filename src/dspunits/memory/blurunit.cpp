/*
 * Keeps the latest frames in history and emits, for each position, their mean weighted by the
 * window.
 */
#include "dspunits/memory/blurunit.h"

#include "dspunits/windows.h"

namespace dspunits {

BlurUnit::BlurUnit(int windowLength) : window(windowLength), weightSum(createHannWindow(window)) {
    skipFrames = windowLength / 2;
}

void BlurUnit::receive(Frame frame) {
    // The frame length is known only now. Later frames must keep it until reset() drops the
    // history.
    if (!history) {
        history.emplace(std::ssize(window) * std::ssize(frame));
        output.resize(frame.size());
    }
    history->receive(frame);

    const Frame frames = history->getSlots();
    for (size_t i = 0; i < output.size(); ++i) {
        double sum = 0;
        for (size_t w = 0; w < window.size(); ++w) sum += frames[w * output.size() + i] * window[w];
        // Slots still zero from the start count in weightSum, so the first outputs are damped.
        output[i] = static_cast<float>(sum / weightSum);
    }
    emit(output);
}

} // namespace dspunits
