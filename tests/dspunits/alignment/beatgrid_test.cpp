/*
 * Checks the search for a beat in an onset curve. BpmUnit and PredominantLocalPulse pick tempo
 * bins from spectra, and BeatGrid turns a curve into beats for a region and then searches, moves
 * or draws them. The helpers make onsets, spectra and grids with known answers. OnsetRate ties
 * frames to times at 50 a second, so onsets 20 frames apart mean 150 bpm.
 */
#include "dspunits/alignment/beatgrid.h"

#include "dspunits/alignment/bpmunit.h"
#include "dspunits/alignment/predominantlocalpulse.h"
#include "dspunits/plot/plotter.h"

#include "support/collector.h"
#include "support/onsets.h"
#include "support/tempdir.h"
#include "support/throwstext.h"

#include <map>

namespace {

using namespace dspunits;
using namespace fixtures;
using testing::ElementsAre;
using testing::Field;

// Appends to the frames passed in and leaves out the end, so nested calls join stretches of
// onsets, the inner one first.
std::vector<int> every(int period, int from, int to, std::vector<int> frames = {}) {
    for (int frame = from; frame < to; frame += period) frames.push_back(frame);
    return frames;
}

// A spectrum of 64 bins with these peaks on a gentle slope, all in phase.
Values spectrumWith(const std::map<int, float>& peaks) {
    Values spectrum(128);
    // Real parts hold the levels and imaginary parts stay 0. The slope rises up to the last bin,
    // so it adds no peak of its own.
    for (int bin = 0; bin < 64; ++bin) spectrum[2 * bin] = peaks.contains(bin) ? peaks.at(bin) : bin * 1e-4f;
    return spectrum;
}

BeatGrid gridAt(const std::vector<int>& frames) {
    BeatGrid grid;
    grid.frameRate = OnsetRate;
    for (const int frame : frames) grid.beats.push_back({grid.getTotalBeats(), frame, frame / OnsetRate, 1});
    return grid;
}

auto atFrame(int64_t frame) {
    return Field(&BeatData::frame, frame);
}

TEST(BpmUnit, RanksThePeaksOfAllSpectraTogether) {
    // Bin 0 is 90 bpm and a bin is 1 bpm wide. Bin 30 peaks in both spectra and so ranks above bin
    // 50, although 3 is the higher single peak.
    BpmUnit unit(1.5f, 1.0f / 60);
    EXPECT_EQ(unit.getBpm(0), 0);
    // The strongest bin lies too near the edge to be a peak.
    feed(unit, {spectrumWith({{2, 9}, {30, 2}, {50, 3}}), spectrumWith({{30, 2}})});
    EXPECT_FLOAT_EQ(unit.getBpm(0), 120);
    EXPECT_FLOAT_EQ(unit.getBpm(1), 140);
    EXPECT_EQ(unit.getBpm(2), 0);
}

TEST(PredominantLocalPulse, FollowsTheTempoOfTheStrongestAgreeingFrame) {
    // Four spectra are kept. Bin 10 is 100 bpm and bin 50 is 140 bpm.
    PredominantLocalPulse pulse(
        {.totalFrames = 1000, .window = 688, .hop = 86, .minHz = 1.5f, .stepHz = 1.0f / 60});
    pulse.initSampleRate(1, OnsetRate);
    const Region all{.endPulse = 1000};
    EXPECT_THAT([&] { pulse.buildSinusoids(all, 140); }, throwsText("Memory is empty."));

    const Values slow = spectrumWith({{10, 1.2f}, {50, 1}});
    // The fifth spectrum is not kept, or the check past the last frame would find its bin 30.
    feed(pulse, {slow, spectrumWith({{10, 1}, {50, 1.1f}}), slow, slow, spectrumWith({{30, 9}})});
    EXPECT_EQ(pulse.buildSinusoids(all, 140), 50);
    // Half or double the tempo agrees too: 70 bpm leads to bin 50, which is 140.
    EXPECT_EQ(pulse.buildSinusoids(all, 70), 50);
    EXPECT_EQ(pulse.buildSinusoids(all, 100), 10);
    EXPECT_EQ(pulse.buildSinusoids({.firstPulse = 86, .endPulse = 1000}, 120), 50) << "None agrees";
    EXPECT_EQ(pulse.buildSinusoids({.firstPulse = 5000, .endPulse = 9000}, 140), 10) << "Past the last frame";
}

TEST(PredominantLocalPulse, KeepsItsBinThroughASpectrumWithoutPeaks) {
    PredominantLocalPulse pulse({.totalFrames = 8, .window = 8});
    pulse.initSampleRate(1, OnsetRate);
    pulse.receive(spectrumWith({}));
    EXPECT_EQ(pulse.findDominantBinAt(0, 7), 7);
    // With no earlier bin to keep, the middle one of the 64 is taken.
    EXPECT_EQ(pulse.findDominantBinAt(0, PredominantLocalPulse::NoBin), 32);
}

TEST(BeatGrid, PutsABeatOnEveryOnsetAndAcrossARest) {
    // The rest from frame 687 to 807 is six periods long, so the onsets after it are in phase with
    // those before.
    const auto flux = fluxWithOnsets(1500, every(20, 807, 1500, every(20, 7, 700)));
    BeatGrid grid;
    grid.calculateFromFluxAtRegion(*flux, {.endPulse = 720, .endTime = 30, .shortestBar = 2});
    EXPECT_NEAR(grid.bpm, 150, 1);
    for (const int frame : every(20, 47, 1460)) {
        const BeatData& beat = grid.beatNearFrame(frame);
        EXPECT_EQ(beat.frame, frame);
        EXPECT_FLOAT_EQ(beat.time, frame / OnsetRate);
        EXPECT_EQ(beat.index, frame / 20 - grid.beats[0].frame / 20);
    }
}

TEST(BeatGrid, TakesTheTempoFromTheMiddleOfTheRegion) {
    // 150 bpm for 30 s, then 200 bpm for 30 s.
    const auto flux = fluxWithOnsets(3000, every(15, 1500, 3000, every(20, 0, 1500)));
    const struct {
        float start, end, shortestBar, bpm;
    } cases[] = {
        {0, 30, 2, 150},  {22, 62, 2, 200},    {-30, 30, 2, 150}, // Begins before the recording.
        {40, 90, 2, 200}, {0, 30, 0.2f, 300},                     // Short bars raise the band.
        {0, 30, 0, 150},  {0, 30, 1e-9f, 150}, {0, 13, 2, 0},     // The middle holds no whole window.
        {100, 200, 2, 0}, {-90, -30, 2, 0},
    };
    // Region 22 to 62 holds 8 s at 150 bpm, but its middle, 42 s, lies in the part at 200. A
    // shortest bar of 0.2 s is 300 bpm, so the doubled tempo wins there, while 0 and 1e-9 leave
    // the band as it was.
    for (const auto& [start, end, shortestBar, bpm] : cases) {
        BeatGrid grid;
        grid.calculateFromFluxAtRegion(*flux,
                                       {.startTime = start, .endTime = end, .shortestBar = shortestBar});
        EXPECT_NEAR(grid.bpm, bpm, 1) << start << " to " << end << ", bar " << shortestBar;
        EXPECT_EQ(grid.beats.empty(), bpm == 0);
    }
}

TEST(BeatGrid, FindsNoTempoInAMomentAtAnAbsurdRate) {
    const auto flux = fluxWithOnsets(1500, every(20, 0, 1500));
    flux->initSampleRate(1e8f, 1e11f);
    BeatGrid grid;
    // At 1e8 frames a second this span still has 1000 frames, yet it is far shorter than a beat.
    grid.calculateFromFluxAtRegion(*flux, {.endTime = 1e-5f, .shortestBar = 2});
    EXPECT_EQ(grid.bpm, 0);
}

TEST(BeatGrid, FindsTheNearestBeatAndStaysOnATie) {
    BeatGrid grid = gridAt({50, 100, 150});
    // The order matters, because the search goes on from the beat found last: 1.5 s lies midway
    // between two beats and gives 0 at first, but 1 once 1.6 s has moved it on.
    for (const auto& [time, index] : {std::pair{1.5f, 0}, {9, 2}, {1.6f, 1}, {1.5f, 1}, {1.4f, 0}}) {
        EXPECT_EQ(grid.beatNearTime(time).index, index) << time;
    }
    EXPECT_THAT([] { BeatGrid().beatNearTime(1); }, throwsText("Beat grid not inited"));
}

TEST(BeatGrid, MovesItsBeats) {
    BeatGrid grid = gridAt({0, 40, 100, 150});
    // Beats are spaced evenly over groups of two intervals, so 40 moves to 50, midway between 0
    // and 100.
    grid.equalize(2);
    EXPECT_THAT(grid.beats, ElementsAre(atFrame(0), atFrame(50), atFrame(100), atFrame(150)));
    // A curve without onsets moves nothing. The next one pulls 50 and 100 by a frame each, but not
    // the last beat by two.
    grid.alignBeatsToFluxPeaks(*fluxWithOnsets(200, {}));
    grid.alignBeatsToFluxPeaks(*fluxWithOnsets(200, {49, 101, 152}));
    EXPECT_THAT(grid.beats, ElementsAre(atFrame(0), atFrame(49), atFrame(101), atFrame(150)));
}

TEST(BeatGrid, MarksTheBeatsOfARegionInAPicture) {
    const TempDir dir;
    const std::string path = dir.path("beats.bmp");
    Plotter(PlotterParams{.width = 200, .height = 41}).plot(path);
    // The end time is excluded, so the beat at 2 s leaves no mark.
    gridAt({50, 100}).mark(path, {.startTime = 1, .endTime = 2});
    const auto image = BMP_ReadFile(path);
    const auto isMarked = [&](int x, int y) { return BMP_GetPixelRGB(image.get(), x, y).red < 255; };
    EXPECT_TRUE(isMarked(50, 20));
    EXPECT_FALSE(isMarked(50, 19) || isMarked(50, 21) || isMarked(100, 20));
}

} // namespace
