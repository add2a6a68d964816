/*
 * Passes each frame through pincher, pitchPicker and chromaUnit, then copies the result from
 * chromaUnit into a buffer that is sized for maxFrames at construction.
 */
#include "dspunits/chroma/chromogram.h"

#include "dspunits/plot/plotter.h"

#include <algorithm>

namespace dspunits {
namespace {

constexpr int PinchWidth = 15;
constexpr int PixelsPerClass = 10;

} // namespace

Chromogram::Chromogram(ChromogramParams params)
    : Sink(params.maxFrames), pincher(PinchWidth), chromaUnit(params.firstNote, params.lastNote),
      chroma(static_cast<size_t>(maxFrames) * NotesPerOctave) {
    pincher.addOutput(&pitchPicker);
    pitchPicker.addOutput(&chromaUnit);
}

void Chromogram::beforeReceiveFirstFrame(Frame /*frame*/) {
    pincher.initSampleRate(getSampleRateOut(), requireRate(audioSampleRate));
}

void Chromogram::receiveFrame(Frame frame) {
    pincher.receive(frame);
    // The copy relies on received still being this frame's index: frame 3 fills values 36 to 47.
    std::ranges::copy(chromaUnit.getOutput(), chroma.begin() + int64_t{received} * NotesPerOctave);
}

void Chromogram::plot(const std::string& path, float range) const {
    Plotter plotter({.width = maxFrames, .height = NotesPerOctave, .yScale = PixelsPerClass, .range = range});
    // Frames that have not come are drawn too, as zeros.
    for (int frame = 0; frame < maxFrames; ++frame) plotter.receive(chromaAt(frame));
    plotter.plot(path);
}

} // namespace dspunits
