/*
 * Splits the note range among several log-magnitude units and merges their results into one frame.
 * Bands that are ready early wait in delay lines. Band 0 also feeds this unit directly, and that
 * call triggers the merge.
 */
#include "dspunits/spectrum/multibandlogmagnunit.h"

#include "dspunits/notes.h"

#include <algorithm>

namespace dspunits {
namespace {

// A band's spectra come late by the frames that its FFT unit skips.
int latencyOfBand(int band, int overlap) {
    // With overlap 8, bands 0, 1 and 2 are late by 3, 7 and 15 frames, so in a set of three they
    // wait 12, 8 and 0.
    return std::max(0, (overlap << band) / 2 - 1);
}

} // namespace

MultiBandLogMagnUnit::MultiBandLogMagnUnit(LogMagnParams params, int bandCount, int overlap)
    : bands(std::max(1, bandCount)), magnitudes(static_cast<size_t>(NoteCount) * params.binsPerNote) {
    const int count = static_cast<int>(bands.size());
    const int longestLatency = latencyOfBand(count - 1, overlap);
    skipFrames = std::max(0, longestLatency - overlap / 2);

    // For notes 12 to 116 and three bands, band 0 gets 48 to 116, band 1 gets 36 to 48 and band 2
    // gets 24 to 36.
    params.minNote += NotesPerOctave * count;
    for (int index = 0; index < count; ++index) {
        Band& band = bands[index];
        band.logMagn = std::make_unique<LogMagnUnit>(params);
        if (const int wait = longestLatency - latencyOfBand(index, overlap); wait > 0) {
            band.delayLine = std::make_unique<FifoMemoryUnit>(std::ssize(magnitudes) * wait);
            band.logMagn->addOutput(band.delayLine.get());
        }
        params.step *= 2;
        params.maxNote = params.minNote;
        params.minNote -= NotesPerOctave;
    }
    // Outputs receive in the order they were connected. A delay line of band 0 therefore has the
    // current frame before this unit merges.
    bands.front().logMagn->addOutput(this);
}

Unit* MultiBandLogMagnUnit::getInputAt(int index) {
    return index >= 0 && index < std::ssize(bands) ? bands[index].logMagn.get() : nullptr;
}

void MultiBandLogMagnUnit::receive(Frame /*frame*/) {
    for (const auto& [logMagn, delayLine] : bands) {
        // The bands' note ranges do not overlap, so the order of copying does not matter.
        logMagn->copyNotes(delayLine ? delayLine->getSlots() : logMagn->getOutput(), magnitudes);
    }
    emit(magnitudes);
}

void MultiBandLogMagnUnit::sendPadding() {
    std::ranges::fill(magnitudes, 0.0f);
    emit(magnitudes);
}

} // namespace dspunits
