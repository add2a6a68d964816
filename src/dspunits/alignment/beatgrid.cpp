/*
 * Finds a tempo in the middle of a region of the onset curve, then analyses the whole curve in a
 * narrow band around that tempo and takes the peaks of the resulting pulse curve as beats. The
 * tempo has to come first, since it sets the band. Lookups share a cursor that remembers the last
 * beat found, so they change the grid's state. The remaining methods adjust the beats afterwards
 * or draw them.
 */
#include "dspunits/alignment/beatgrid.h"

#include "dspunits/alignment/bpmunit.h"
#include "dspunits/alignment/predominantlocalpulse.h"
#include "dspunits/plot/plotter.h"
#include "dspunits/spectrum/stftunit.h"
#include "utils/numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace dspunits {
namespace {

constexpr float WindowSeconds = 8;
constexpr float OneBpmInHz = 1 / SecondsPerMinute;

constexpr double HighestBpm = 600;
// The share of the region left out at either end, where the recording may still or already be in another.
constexpr double RegionMargin = 0.2;

constexpr int PulseOverlap = 8;
constexpr double EighthOfAnOctave = 1.0905077326652577;

constexpr int MarkMargin = 20;

float toHz(double bpm) {
    return static_cast<float>(bpm) / SecondsPerMinute;
}

// Very short bars raise the band, so that each still gets about a beat.
double lowestBpmFor(const Region& region, float frameRate) {
    // A bar shorter than a frame cannot be heard in the curve, and would ask for a band without end.
    if (region.shortestBar * frameRate < 1) return BeatGrid::LowestBpm;
    // A bar of 0.3 s gives 200 a minute, and after the division about 141. Bars longer than about
    // 0.42 s leave the usual lower limit in force.
    return std::max(BeatGrid::LowestBpm, double{SecondsPerMinute} / region.shortestBar / std::numbers::sqrt2);
}

// A region can begin before the recording, or end after it.
Frame middleOf(const Region& region, const SpectralFlux& flux) {
    const auto frameAt = [&](double time) {
        return std::clamp(utils::truncateTo<int>(flux.getSampleRateOut() * time), 0, flux.getMaxFrames());
    };
    // A region from 10 to 40 s loses 6 s at either end, which leaves 16 to 34 s. One of 20 s still
    // keeps 12 s, enough for the window of 8 s.
    const double margin = RegionMargin * (region.endTime - region.startTime);
    const int first = frameAt(region.startTime + margin);
    // When the region lies wholly outside the recording, both ends are clamped to the same frame
    // and the span is empty.
    return flux.getValues().subspan(first, std::max(0, frameAt(region.endTime - margin) - first));
}

} // namespace

void BeatGrid::initBpmAndReferenceFrame(const SpectralFlux& flux, const Region& region) {
    const float audioRate = requireRate(flux.getAudioSampleRate());
    const float rate = flux.getSampleRateOut();
    const Frame middle = middleOf(region, flux);
    // Zero stays as the result if the middle turns out too short, and callers take it to mean that
    // there is no tempo.
    bpm = 0;
    // The sine table grows with the rate, which a file may state as it likes: make none without a window.
    if (static_cast<float>(middle.size()) < std::floor(WindowSeconds * rate)) return;

    const double low = lowestBpmFor(region, rate);
    // The upper limit is at least twice the lower one, so a raised band still covers an octave:
    // from 400 it reaches 800 rather than 600.
    STFTUnit stft({.windowSeconds = WindowSeconds,
                   .overlap = 1,
                   .minHz = toHz(low),
                   .maxHz = toHz(std::max(HighestBpm, 2 * low)),
                   .stepHz = OneBpmInHz});
    // The rate is set before the first frequency and the step are read for the tempo unit.
    stft.initSampleRate(rate, audioRate);
    BpmUnit tempo(stft.getFirstHz(), stft.getStepHz());
    stft.addOutput(&tempo);
    stft.receive(middle);
    bpm = tempo.getBpm(0);
}

void BeatGrid::calculateFromFluxAtRegion(const SpectralFlux& flux, const Region& region) {
    totalFrames = flux.getMaxFrames();
    frameRate = flux.getSampleRateOut();
    beats.clear();
    // An old position could lie beyond the end of the new list.
    cursor = 0;
    initBpmAndReferenceFrame(flux, region);
    if (bpm <= 0) return;

    // For a tempo of 120 the band runs from about 110 to 131 a minute, in steps of half a beat, so
    // the pulse can follow moderate changes of tempo without jumping to its double or half.
    STFTUnit stft({.windowSeconds = WindowSeconds,
                   .overlap = PulseOverlap,
                   .minHz = toHz(bpm / EighthOfAnOctave),
                   .maxHz = toHz(bpm * EighthOfAnOctave),
                   .stepHz = OneBpmInHz / 2});
    stft.initSampleRate(frameRate, frameRate);
    PredominantLocalPulse pulse({.totalFrames = flux.getMaxFrames(),
                                 .window = stft.getWindowLength(),
                                 .hop = stft.getHop(),
                                 .minHz = stft.getFirstHz(),
                                 .stepHz = stft.getStepHz()});
    stft.addOutput(&pulse);
    stft.receive(flux.getValues());
    // The sinusoids are built once the whole curve has been received and finished, and the pulse
    // curve is read only after that.
    stft.finish();
    pulse.buildSinusoids(region, bpm);
    pickBeats(pulse.getCurve(), stft.getLastHz());
}

void BeatGrid::pickBeats(Frame pulseCurve, float highestHz) {
    // At 100 frames a second and a highest pulse of 2.5 Hz, half a period is 20 frames and the
    // picker gets 41. The minimum of 1 keeps its length at 3 or more.
    const int halfPeriod = std::max(1, utils::truncateTo<int>(0.5 * frameRate / highestHz));
    PeakPickerUnit picker(2 * halfPeriod + 1);
    picker.threshold = 0;
    picker.receive(pulseCurve);
    for (const auto& [frame, strength] : picker.peaks) {
        // The index is taken before the beat is added, so it equals the beat's position in the
        // list.
        beats.push_back(
            {.index = getTotalBeats(), .frame = frame, .time = timeOf(frame), .strength = strength});
    }
}

template <class Position>
const BeatData& BeatGrid::beatNear(Position target, Position BeatData::*position) {
    if (beats.empty()) throw std::runtime_error("Beat grid not inited");
    // The search walks from the last beat found towards the target, so it relies on positions that
    // ascend. At equal distances it stays where it is.
    const auto distance = [&](size_t index) { return std::abs(target - beats[index].*position); };
    while (cursor + 1 < beats.size() && distance(cursor + 1) < distance(cursor)) ++cursor;
    while (cursor > 0 && distance(cursor - 1) < distance(cursor)) --cursor;
    return beats[cursor];
}

const BeatData& BeatGrid::beatNearTime(float time) {
    return beatNear(time, &BeatData::time);
}

const BeatData& BeatGrid::beatNearFrame(int64_t frame) {
    return beatNear(frame, &BeatData::frame);
}

void BeatGrid::equalize(int count) {
    if (count <= 0) return;
    for (int first = 0; first < getTotalBeats() - count - 1; ++first) {
        const float interval = (beats[first + count].time - beats[first].time) / static_cast<float>(count);
        // Walking back from the fixed end spaces the beats between: with a count of 2, times of 0,
        // 1.2 and 2 s become 0, 1 and 2 s. The next run starts from the times already moved.
        for (int i = first + count - 1; i >= first; --i) {
            beats[i].time = beats[i + 1].time - interval;
            beats[i].frame = utils::truncateTo<int64_t>(beats[i].time * frameRate);
        }
    }
}

void BeatGrid::alignBeatsToFluxPeaks(SpectralFlux& flux) {
    for (BeatData& beat : beats) {
        const int64_t onset = flux.peakNearFrame(beat.frame);
        // A negative onset means that none was found. A beat more than one frame away keeps its
        // place.
        if (onset < 0 || std::abs(onset - beat.frame) > 1) continue;
        beat.frame = onset;
        beat.time = timeOf(onset);
    }
}

void BeatGrid::mark(const std::string& path, const Region& region) const {
    Plotter plotter(path);
    for (const BeatData& beat : beats) {
        // The end is exclusive, so a beat on the border of two adjoining regions belongs to the
        // later one.
        if (beat.time < region.startTime || beat.time >= region.endTime) continue;
        for (int y = MarkMargin; y < plotter.getHeight() - MarkMargin; ++y) {
            plotter.markPixel(static_cast<int>(beat.frame), y);
        }
    }
    plotter.plot(path);
}

} // namespace dspunits
