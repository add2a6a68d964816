/*
 * Splits the frame into equal runs of sub-bins, one for each note, and averages the middle of each
 * run.
 */
#include "dspunits/chroma/pitchpickerunit.h"

#include <numeric>

namespace dspunits {

void PitchPickerUnit::receive(Frame values) {
    const size_t binsPerNote = values.size() / NoteCount;
    // Rounds down: of 10 sub-bins with a fraction of 0.25, 2 are dropped at either end and 6
    // averaged.
    const auto edge = static_cast<size_t>(static_cast<float>(binsPerNote) * edgeFraction);
    if (binsPerNote > 2 * edge) {
        for (size_t note = 0; note < output.size(); ++note) {
            const Frame inner = values.subspan(note * binsPerNote + edge, binsPerNote - 2 * edge);
            const double sum = std::accumulate(inner.begin(), inner.end(), 0.0);
            output[note] = static_cast<float>(sum / static_cast<double>(inner.size()));
        }
    }
    emit(output);
}

} // namespace dspunits
