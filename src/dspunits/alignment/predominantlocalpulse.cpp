/*
 * Turns the spectra of an onset curve into a curve whose peaks mark the pulse. As spectra arrive,
 * each is stored with its magnitudes, its mean magnitude and its own tempo, under one common
 * index. Once they are in, buildSinusoids picks a reference spectrum and goes from it to both
 * ends, handing the bin of each spectrum to the next. Each step adds a windowed cosine to the
 * shared curve, which is never cleared, so a second run adds to the first.
 */
#include "dspunits/alignment/predominantlocalpulse.h"

#include "dspunits/alignment/bpmunit.h"
#include "dspunits/bpmoctaves.h"
#include "dspunits/onsets/peakpickerunit.h"
#include "dspunits/plot/plotter.h"
#include "dspunits/windows.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dspunits {
namespace {

constexpr int PeakWindow = 7;
constexpr double TempoToleranceOctaves = 0.1;
constexpr int PlotHeight = 100;

} // namespace

PredominantLocalPulse::PredominantLocalPulse(PredominantLocalPulseParams params)
    : Sink(params.totalFrames), params(params),
      frameCount(std::max(0, (params.totalFrames - params.window) / params.hop + 1)), spectra(frameCount),
      magnitudeFrames(frameCount), hann(params.window), curve(maxFrames) {
    createHannWindow(hann);
}

void PredominantLocalPulse::beforeReceiveFirstFrame(Frame /*spectrum*/) {
    magnitude.initSampleRate(getSampleRateOut(), requireRate(audioSampleRate));
}

void PredominantLocalPulse::receiveFrame(Frame spectrum) {
    magnitude.receive(spectrum);
    const Frame magnitudes = magnitude.getOutput();
    spectra.receive(spectrum);
    magnitudeFrames.receive(magnitudes);

    const double sum = std::accumulate(magnitudes.begin(), magnitudes.end(), 0.0);
    meanMagnitudes.push_back(static_cast<float>(sum / static_cast<double>(magnitudes.size())));
    BpmUnit tempo(params.minHz, params.stepHz);
    tempo.receive(spectrum);
    frameTempos.push_back(tempo.getBpm(0));

    // The capacity is counted in onset frames, and a spectrum stands for a hop of them.
    received += params.hop - 1;
}

// The region's pulse indexes stand in for onset frames here, so they can lie far past the last spectrum.
int PredominantLocalPulse::findReferenceFrame(const Region& region, float bpm) const {
    const int stored = spectra.getReceived();
    const auto start =
        static_cast<int>(std::clamp<int64_t>(region.firstPulse / params.hop, 0, std::max(0, stored - 1)));
    // Ends after the last spectrum whose whole window lies before the region's end. With an
    // endPulse of 500, a window of 200 and a hop of 10 it is 31, as spectrum 30 covers frames 300
    // to 499.
    const int64_t end = std::min<int64_t>((region.endPulse - params.window) / params.hop + 1, stored);

    // Stays at the first spectrum when none in the range agrees with the tempo or the range is
    // empty.
    int reference = start;
    float strongest = 0;
    for (int frame = start; frame < end; ++frame) {
        const bool agrees = std::abs(bpmLogDiffNormalized(frameTempos[frame], bpm)) < TempoToleranceOctaves;
        if (agrees && meanMagnitudes[frame] > strongest) {
            strongest = meanMagnitudes[frame];
            reference = frame;
        }
    }
    return reference;
}

int PredominantLocalPulse::buildSinusoids(const Region& region, float bpm) {
    const int reference = findReferenceFrame(region, bpm);
    const int referenceBin = buildSinusiodAt(reference, NoBin);
    int bin = referenceBin;
    for (int frame = reference - 1; frame >= 0; --frame) bin = buildSinusiodAt(frame, bin);
    for (int frame = reference + 1; frame < frameCount; ++frame) {
        // The first step forward starts again from the reference bin, since bin may by now hold
        // that of the earliest spectrum.
        bin = buildSinusiodAt(frame, frame == reference + 1 ? referenceBin : bin);
    }
    return bin;
}

int PredominantLocalPulse::findDominantBinAt(int frame, int previousBin) const {
    const Frame magnitudes = magnitudeFrames.vectorAt(frame);
    const auto bins = static_cast<int>(magnitudes.size());
    PeakPickerUnit picker(PeakWindow);
    picker.receive(magnitudes);
    // A spectrum without peaks keeps its neighbour's bin; with no neighbour, the middle bin stands
    // in.
    if (picker.peaks.empty()) return previousBin >= 0 ? previousBin : bins / 2;

    if (previousBin >= 0) {
        for (PeakData& peak : picker.peaks) {
            // Each bin of distance costs 1 / bins. With 100 bins and a previous bin of 40, a peak
            // of 0.5 at 42 scores 0.48 and beats one of 0.7 at 80, which scores 0.3.
            peak.value -= static_cast<float>(std::abs(peak.pos - previousBin)) / static_cast<float>(bins);
        }
    }
    return static_cast<int>(std::ranges::max(picker.peaks, {}, &PeakData::value).pos);
}

int PredominantLocalPulse::buildSinusiodAt(int frame, int previousBin) {
    const int bin = findDominantBinAt(frame, previousBin);
    const float hz = static_cast<float>(bin) * params.stepHz + params.minHz;
    const float anglePerFrame = hz / requireRate(audioSampleRate) * TwoPi;
    const Frame spectrum = spectra.vectorAt(frame);
    const float phase = std::atan2(spectrum[2 * bin + 1], spectrum[2 * bin]);

    const int start = params.hop * frame;
    for (int k = std::max(0, -start); k < std::min(params.window, maxFrames - start); ++k) {
        // At 2 Hz and 100 onset frames a second, one turn takes 50 frames. The cosine peaks where
        // k * anglePerFrame equals the phase, so a phase of half a turn puts the first peak at k =
        // 25.
        curve[start + k] += std::cos(static_cast<float>(k) * anglePerFrame - phase) * hann[k];
    }
    return bin;
}

void PredominantLocalPulse::plot(const std::string& path, float /*range*/) const {
    Plotter plotter({.width = maxFrames, .height = 1, .yScale = PlotHeight});
    for (const float& value : curve) plotter.receive(Frame(&value, 1));
    plotter.plot(path);
}

} // namespace dspunits
