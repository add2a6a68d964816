#include "autosync/chromogramandflux.h"

#include <algorithm>
#include <optional>

#include "dspunits/audioreader.h"
#include "dspunits/spectrum/fftunit.h"
#include "dspunits/spectrum/logmagnunit.h"
#include "utils/numbers.h"

namespace autosync {
namespace {

using dspunits::NotesPerOctave;

// A recording below the full rate gets frames half as long, which last about the same time.
constexpr float FullRate = 44100;
constexpr int FullFrameSize = 7920;

constexpr int MinNote = 12;
constexpr int MaxNote = 116;
constexpr int BinsPerNote = 10;

dspunits::ChromogramParams chromaRange(int lowestKey, int frames) {
    // Whatever the key, the range has to begin on an analysed note.
    const int first =
        std::clamp(lowestKey, MinNote - NotesPerOctave, MaxNote - 1 - NotesPerOctave) + NotesPerOctave;
    const int octaves = (MaxNote - first + NotesPerOctave - 1) / NotesPerOctave;
    return {.firstNote = first, .lastNote = first + octaves * NotesPerOctave, .maxFrames = frames};
}

} // namespace

ChromogramAndFlux getChromogramAndFluxFromAudio(const std::string& audioPath, int cents, int lowestKey,
                                                utils::Worker* worker) {
    int frameSize = FullFrameSize;
    std::optional<dspunits::AudioReader> reader(std::in_place, audioPath, frameSize / FramesPerWindow);
    if (reader->getSampleRateOut() < FullRate) {
        frameSize /= 2;
        reader.emplace(audioPath, frameSize / FramesPerWindow);
    }
    dspunits::FFTUnit fft(
        {.frameSize = frameSize, .overlap = FramesPerWindow, .channels = reader->getChannels()});
    dspunits::LogMagnUnit notes({.minNote = MinNote,
                                 .maxNote = MaxNote,
                                 .tuningCents = cents,
                                 .binsPerNote = BinsPerNote,
                                 .logScale = true});
    const int frames = utils::truncateTo<int>(static_cast<double>(reader->getTotalFrames()));
    ChromogramAndFlux sinks{std::make_unique<dspunits::Chromogram>(chromaRange(lowestKey, frames)),
                            std::make_unique<dspunits::SpectralFlux>(frames)};

    reader->addOutput(&fft);
    fft.addOutput(&notes);
    notes.addOutput(sinks.chromogram.get());
    notes.addOutput(sinks.flux.get());
    reader->readAll(worker);
    return sinks;
}

} // namespace autosync
