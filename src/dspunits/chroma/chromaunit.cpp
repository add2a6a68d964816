/*
 * Adds up the notes an octave apart and divides every class by the length of the whole note range.
 */
#include "dspunits/chroma/chromaunit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dspunits {

void ChromaUnit::receive(Frame values) {
    output.fill(0);
    const int64_t end = std::min<int64_t>(lastNote, std::ssize(values));
    for (int64_t note = std::max<int64_t>(firstNote, 0); note < end; ++note) {
        if (std::isnan(values[note])) throw std::runtime_error("found NaN in ChromaUnit");
        output[(note - firstNote) % NotesPerOctave] += values[note];
    }
    // Notes missing from the frame count in the divisor too, so a short frame lowers the values.
    if (lastNote > firstNote) {
        for (float& value : output) value /= static_cast<float>(lastNote - firstNote);
    }
    emit(output);
}

} // namespace dspunits
