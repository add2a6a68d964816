#include "audio/analyzer/analyzer.h"

#include "audio/errors.h"
#include "dspunits/spectrum/resolution.h"
#include "dspunits/spectrum/tuning.h"
#include "utils/log.h"
#include "utils/numbers.h"

#include <algorithm>

namespace audio {
namespace {

using dspunits::FramesPerWindow;
using dspunits::noteGridFor;
using dspunits::windowSizeFor;

constexpr int Bands = 4;

// A tile's edge depends on the frames that follow it, so the analysis stays this far ahead.
constexpr int LookAheadFrames = 10;

constexpr int RowHeight = 10;
constexpr int FluxHeight = 80;
constexpr float FluxGain = 0.06f;

[[noreturn]] void fail(const char* reason) {
    logger::error << reason << "\n";
    throw AudioErr::Analyze;
}

int64_t countRows(const TileSettings& settings) {
    return dspunits::NotesPerOctave * (int64_t{settings.octaves} + settings.extraOctaves);
}

TileSettings checked(TileSettings settings) {
    if (settings.tileFrames < 1 || countRows(settings) < 1) {
        fail("Failed to init analyzer. The settings make no tile.");
    }
    return settings;
}

} // namespace

Analyzer::Analyzer(const std::string& path, TileSettings settings)
    : settings(checked(settings)), recording(path), cents(tuningOf(recording)),
      reader(recording, windowSizeFor(recording.getSampleRate()) / FramesPerWindow),
      totalFrames(utils::truncateTo<int>(static_cast<double>(reader.getTotalFrames()))),
      multiBandFFT({.frameSize = windowSizeFor(recording.getSampleRate()),
                    .overlap = FramesPerWindow,
                    .channels = reader.getChannels()},
                   Bands),
      logMagn(noteGridFor(cents)), multiBandLogMagn(noteGridFor(cents), Bands, FramesPerWindow),
      pianoRoll(totalFrames, dspunits::Retention::Recent),
      spectralFlux(totalFrames, dspunits::Retention::Recent) {
    reader.addOutput(&multiBandFFT);
    multiBandFFT.addOutput(&multiBandLogMagn);
    multiBandLogMagn.addOutput(&pianoRoll);
    multiBandFFT.getFFTUnitAt(0)->addOutput(&logMagn);
    logMagn.addOutput(&spectralFlux);

    if (totalFrames < 1) fail("Failed to init analyzer. No audio frames could be read.");
    analyzeUpTo(0);
}

int Analyzer::processNextTile(const std::string& fluxPath, const std::string& rollPath) {
    const int frames = std::min(totalFrames - nextFrame, settings.tileFrames);
    if (frames <= 0) return 0;

    analyzeUpTo(nextFrame + frames);
    if (!rollPath.empty() && !drawRoll(rollPath, frames)) fail("Failed to write a piano-roll tile.");
    if (!fluxPath.empty() && !drawFlux(fluxPath, frames)) fail("Failed to write a flux tile.");
    nextFrame += frames;
    // Hours of frames would fill the memory: keep what the next tile draws, from the frame before it on.
    pianoRoll.forgetBefore(nextFrame - 1);
    spectralFlux.forgetBefore(nextFrame - 1);
    return frames;
}

// The piano roll lags the most, so the flux is ready whenever it is.
void Analyzer::analyzeUpTo(int64_t endFrame) {
    const int64_t wanted = std::min<int64_t>(endFrame + LookAheadFrames, totalFrames);
    while (pianoRoll.getStoredFrames() < wanted) {
        if (reader.readFrame() > 0) continue;

        // Silence pushes the last notes out of the long windows. The flux would take a recording that ends
        // abruptly for one more onset, so it hears none of this.
        logMagn.removeOutput(&spectralFlux);
        reader.sendPadding();
    }
}

bool Analyzer::drawRoll(const std::string& path, int frames) const {
    const int64_t minNote = int64_t{dspunits::NotesPerOctave} * settings.firstOctave;
    return pianoRoll.plotSVGTile(path,
                                 {nextFrame, frames, minNote, minNote + countRows(settings), RowHeight});
}

bool Analyzer::drawFlux(const std::string& path, int frames) const {
    const dspunits::SpectralFluxPlotParams params{nextFrame, frames, FluxHeight, FluxGain};
    return spectralFlux.plotSVGTile(path, params) && spectralFlux.savePeaks(path + ".json", params);
}

int Analyzer::getFFTFramesForSampleRate(int rate) {
    return dspunits::windowSizeFor(rate);
}

int Analyzer::getFFTOverlapForSampleRate(int /*rate*/) {
    return FramesPerWindow;
}

int Analyzer::findPitchShift(const std::string& path) {
    return dspunits::estimateTuning(path, nullptr);
}

int Analyzer::tuningOf(xaudio::Reader& recording) {
    const int found = dspunits::estimateTuning(recording, nullptr);
    if (recording.getTotalSamples() > 0) recording.seekToSample(0);
    return found;
}

std::string Analyzer::getTilePath(const std::string& directory, int index) {
    return directory + "/" + std::to_string(index) + ".svg";
}

} // namespace audio
