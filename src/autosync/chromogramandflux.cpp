/*
 * Turns a recording into a chromogram and a spectral flux in a single pass over its audio. The
 * reader feeds the FFT, the FFT feeds the note magnitudes, and these feed both sinks. The units
 * are linked by plain pointers, so all of them live here until readAll returns, and only the sinks
 * go to the caller.
 */
#include "autosync/chromogramandflux.h"

#include <algorithm>

#include "dspunits/audioreader.h"
#include "dspunits/spectrum/fftunit.h"
#include "dspunits/spectrum/resolution.h"
#include "utils/numbers.h"

namespace autosync {
namespace {

using dspunits::FramesPerWindow;
using dspunits::NotesPerOctave;

// The range starts an octave above the lowest key. Say an octave has 12 notes and the grid runs
// from 21 to 109: key 40 gives 52, and key 5 is raised to 9 and gives 21.
dspunits::ChromogramParams chromaRange(const dspunits::LogMagnParams& grid, int lowestKey, int frames) {
    // Whatever the key, the range has to begin on an analysed note.
    const int first =
        std::clamp(lowestKey, grid.minNote - NotesPerOctave, grid.maxNote - 1 - NotesPerOctave) +
        NotesPerOctave;
    // Rounds up to whole octaves: from 52 to 109 makes 5, so the range ends at 112, past the grid.
    const int octaves = (grid.maxNote - first + NotesPerOctave - 1) / NotesPerOctave;
    return {.firstNote = first, .lastNote = first + octaves * NotesPerOctave, .maxFrames = frames};
}

} // namespace

ChromogramAndFlux getChromogramAndFluxFromAudio(const std::string& audioPath, int cents, int lowestKey,
                                                utils::Worker* worker) {
    // The window depends on the sample rate, and the reader below needs its step when it is built,
    // so the rate is read separately first.
    const int frameSize = dspunits::windowSizeFor(xaudio::Reader(audioPath).getSampleRate());
    dspunits::AudioReader reader(audioPath, frameSize / FramesPerWindow);
    dspunits::FFTUnit fft(
        {.frameSize = frameSize, .overlap = FramesPerWindow, .channels = reader.getChannels()});
    dspunits::LogMagnParams grid = dspunits::noteGridFor(cents);
    grid.logScale = true;
    dspunits::LogMagnUnit notes(grid);
    const int frames = utils::truncateTo<int>(static_cast<double>(reader.getTotalFrames()));
    ChromogramAndFlux sinks{std::make_unique<dspunits::Chromogram>(chromaRange(grid, lowestKey, frames)),
                            std::make_unique<dspunits::SpectralFlux>(frames)};

    reader.addOutput(&fft);
    fft.addOutput(&notes);
    notes.addOutput(sinks.chromogram.get());
    notes.addOutput(sinks.flux.get());
    reader.readAll(worker);
    return sinks;
}

} // namespace autosync
