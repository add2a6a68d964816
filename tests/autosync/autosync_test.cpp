/*
 * Matches scores with synthetic recordings and checks the sync points that autosync::match finds.
 * Tune builds a score and its sound from the same random keys and notes when each bar really
 * begins. The fixture writes the sound to a WAV file, runs the match into its sync member and
 * compares the points with those times. Other tests cover refusals, progress and cancelling, and
 * one rebuilds the path search step by step to compare banded matrices with whole ones.
 */
#include "autosync/autosync.h"

#include "audio/errors.h"
#include "autosync/pitch.h"
#include "autosync/pulsemap.h"
#include "autosync/regionmatcher.h"
#include "autosync/ssm.h"
#include "utils/checksum.h"

#include "support/scorebuilder.h"
#include "support/signals.h"
#include "support/tempdir.h"
#include "support/wav.h"
#include "support/wholematrices.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using namespace fixtures;

constexpr int Rate = 22050;
constexpr int TicksPerBar = 48;

// The score states the written tempo, the recording runs at the played one, and the match has to
// bridge the difference.
struct Section {
    int bars;
    float written;
    double played;
};

// A tune of plucked eighth notes that never repeats, as a score and as a recording.
struct Tune {
    explicit Tune(const std::vector<Section>& sections, double leadIn = 1) : sound(leadIn * Rate) {
        // The fixed seed gives the same keys in each run, from 48 to 71.
        std::mt19937 random(7);
        for (const auto& [bars, written, played] : sections) {
            builder.bars(bars, "4/4", written);
            for (int eighth = 0; eighth < 8 * bars; ++eighth) {
                // The time is read from the sound made so far, so the rounding of notes to whole
                // frames is already in it.
                if (eighth % 8 == 0) barTimes.push_back(static_cast<double>(sound.size()) / Rate);
                keys.push_back(48 + static_cast<int>(random() % 24));
                // An eighth lasts half a beat, 30 / tempo seconds: 0.238 s at 126.
                pluck(keys.back(), 30 / played);
            }
        }
        sound.resize(sound.size() + Rate);
    }

    void pluck(int key, double seconds) {
        const double hertz = 440 * std::exp2((key - 69) / 12.0);
        for (int i = 0; i < seconds * Rate; ++i) {
            const double time = static_cast<double>(i) / Rate;
            // A sawtooth that starts loud and decays, to about 0.15 of its level after 0.238 s, so
            // each note has a clear onset.
            sound.push_back(static_cast<float>(std::exp(-8 * time) * (std::fmod(time * hertz, 1) - 0.5)));
        }
    }

    scoreio::Score score(const std::string& type = "lead", int transposition = 0) const {
        // Tracks go into a copy, so one tune can give several scores.
        ScoreBuilder copy = builder;
        copy.track(type);
        for (const int key : keys) copy.play({key + transposition}, 8);
        return copy.build();
    }

    ScoreBuilder builder;
    std::vector<int> keys;
    Signal sound;
    std::vector<double> barTimes;
};

struct Observer : utils::Worker {
    void setProgress(double fraction) override {
        // The base class is updated first, so that a callback that asks for getProgress sees the
        // new value. The callback has to be set before the match, as calling an empty
        // std::function throws.
        Worker::setProgress(fraction);
        onProgress(getTask(), fraction);
    }

    std::function<void(const std::string& task, double fraction)> onProgress;
};

class AutoSync : public testing::Test {
protected:
    std::string record(const Signal& sound) const {
        return dir.write("recording.wav", wavFile(sound, 1, Rate));
    }

    bool matches(scoreio::Score score, const std::string& path, utils::Worker* worker = nullptr) {
        try {
            autosync::match(score, path, sync, worker);
            // Only SyncFailed counts as a proper refusal: another AudioErr returns false too, but
            // fails the test.
            return true;
        } catch (audio::AudioErr error) {
            EXPECT_EQ(error, audio::AudioErr::SyncFailed);
            return false;
        }
    }

    // The bars that have a point on their first tick, at the right time.
    std::vector<int> barsFound(const Tune& played) const {
        std::vector<int> bars;
        for (const scoreio::SyncPoint& point : sync.points) {
            const int bar = static_cast<int>(point.b) / TicksPerBar;
            // A point on tick 100 falls in bar 2, which starts at 96, and is left out. The 0.06 s
            // allowed are about a quarter of an eighth at 126.
            const bool isRight =
                point.b == bar * TicksPerBar && std::abs(point.t - played.barTimes.at(bar)) < 0.06;
            if (isRight) bars.push_back(bar);
        }
        return bars;
    }

    // All tests share this tune, so those that need another one change a copy.
    static inline const Tune tune{{{12, 120, 126}}};
    TempDir dir;
    scoreio::SyncData sync;
};

TEST_F(AutoSync, FindsEachLongTempoAndReportsItsTasksInOrder) {
    const Tune suite({{12, 120, 112}, {3, 90, 90}, {16, 160, 166}}, 3);
    Observer worker;
    std::vector<std::string> tasks;
    double progress = 0;
    worker.onProgress = [&](const std::string& task, double) {
        if (tasks.empty() || tasks.back() != task) tasks.push_back(task);
        // The exchange stores the new progress and returns the last one, so the total may never
        // fall, even where a new task begins.
        EXPECT_GE(worker.getProgress(), std::exchange(progress, worker.getProgress()));
    };
    const std::string path = record(suite.sound);
    // A point from before must not survive the match, or the count below would be 29.
    sync.points.emplace_back(1000, 0, 1000);
    ASSERT_TRUE(matches(suite.score(), path, &worker));

    EXPECT_THAT(barsFound(suite), testing::IsSupersetOf({0, 1, 6, 11, 16, 23, 30}));
    // The two long sections get one point a bar. The three bars at 90 between them are too few for
    // a region and get none.
    EXPECT_EQ(sync.points.size(), 12 + 16);
    EXPECT_EQ(sync.checksum, utils::sha256File(path));
    EXPECT_FLOAT_EQ(sync.totalTime, static_cast<float>(suite.sound.size()) / Rate);
    EXPECT_EQ(std::pair(sync.totalTicks, sync.resolution),
              (std::pair<int64_t, int64_t>(31 * TicksPerBar, TicksPerBar)));
    EXPECT_THAT(tasks, testing::ElementsAre("pitchShift", "readFrames", "region0", "region1"));
    EXPECT_EQ(progress, 1);

    // With the match over, a cancel must no longer reach its worker.
    autosync::cancel();
    EXPECT_FALSE(worker.isCancelled());
}

TEST_F(AutoSync, KeepsTheRegionsThatAShortenedRecordingHolds) {
    Tune suite({{12, 120, 120}, {16, 160, 160}});
    // The lead-in and the first section take 1 + 24 s, so only one second of the second section is
    // left and its region yields no points.
    suite.sound.resize(26 * Rate);
    ASSERT_TRUE(matches(suite.score(), record(suite.sound)));
    EXPECT_EQ(barsFound(suite).size(), 12);
    EXPECT_EQ(sync.points.size(), 12);
}

TEST_F(AutoSync, TakesAScoreInAnyKeyEvenOutsideTheMidiRange) {
    const std::string path = record(tune.sound);
    // This puts the keys between -53 and -30, all below the MIDI range.
    EXPECT_TRUE(matches(tune.score("lead", -101), path));
    EXPECT_EQ(barsFound(tune).size(), 12);
    // Next to nothing sounds above such keys, so this may go either way, but has to stay within the notes.
    matches(tune.score("lead", 70), path);
}

TEST_F(AutoSync, FailsWithoutMusicOnBothSides) {
    Signal swellingRumble = noise(tune.sound.size());
    // Each sample keeps 0.98 of the one before, which leaves mostly what lies below some 70 Hz.
    // The next loop raises it evenly from silence to full level.
    for (size_t i = 1; i < swellingRumble.size(); ++i)
        swellingRumble[i] = 0.98f * swellingRumble[i - 1] + 0.1f * swellingRumble[i];
    for (size_t i = 0; i < swellingRumble.size(); ++i)
        swellingRumble[i] *= static_cast<float>(i) / swellingRumble.size();

    const std::pair<const char*, Signal> recordings[] = {
        {"silence", Signal(tune.sound.size())},
        {"noise", noise(tune.sound.size())},
        {"rumble", swellingRumble},
        {"seven seconds", {tune.sound.begin(), tune.sound.begin() + 7 * Rate}},
        {"nothing", {}},
    };
    for (const auto& [name, sound] : recordings) EXPECT_FALSE(matches(tune.score(), record(sound))) << name;
    EXPECT_FALSE(matches(tune.score(), dir.write("text.wav", "No recording")));
    EXPECT_FALSE(matches(tune.score(), dir.path("missing.wav")));

    const std::string path = record(tune.sound);
    EXPECT_FALSE(matches(tune.score("drum"), path));
    // Nine bars of score are too few, although the recording is the one that matches with twelve.
    EXPECT_FALSE(matches(Tune({{9, 120, 120}}).score(), path));
    // The checksum is filled in even when the match fails.
    EXPECT_EQ(sync.checksum, utils::sha256File(path));
}

TEST_F(AutoSync, TakesMusicUnderLoudNoiseOrOnOneNote) {
    Signal noisy = noise(tune.sound.size());
    // Halving the sum keeps the mix in the range of its two parts.
    std::ranges::transform(noisy, tune.sound, noisy.begin(), [](float a, float b) { return (a + b) / 2; });
    EXPECT_TRUE(matches(tune.score(), record(noisy)));

    Tune drone = tune;
    // Clearing the sound removes the lead-in as well, so barTimes no longer holds for the drone
    // and only success is checked.
    drone.sound.clear();
    std::ranges::fill(drone.keys, 52);
    for (const int key : drone.keys) drone.pluck(key, 0.25);
    EXPECT_TRUE(matches(drone.score(), record(drone.sound)));
}

TEST_F(AutoSync, RefusesWhatWouldNotFitInMemory) {
    Observer worker;
    // Any report at all fails the test: the length has to be refused before the first frame is
    // read. The file is made by the ffmpeg program, which must be installed.
    worker.onProgress = [](const std::string&, double) { ADD_FAILURE() << "Five hours were read"; };
    // Five hours of silence fill a few kilobytes as FLAC.
    const std::string path = dir.path("long.flac");
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i anullsrc=r=4000:cl=mono -t 18000 "
                                "-c:a flac -frame_size 65535 '" +
                                path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_FALSE(matches(tune.score(), path, &worker));

    Tune endless = tune;
    endless.builder.bars(6000);
    // Here the recording is fine and may be read, but the score of 6012 bars has to be refused
    // before the matrices of its region are worked on.
    worker.onProgress = [](const std::string& task, double) { EXPECT_NE(task, "region0"); };
    EXPECT_FALSE(matches(endless.score(), record(tune.sound), &worker));
}

// A song long enough for matrices far wider than the cells that they keep near the diagonal.
TEST_F(AutoSync, FindsWithBandsAndAStreamedCostThePathThatWholeMatricesGive) {
    using Path = dspunits::DynamicTimeWarpingPath;
    const Tune song({{90, 120, 126}}, 2);
    const std::string path = record(song.sound);
    scoreio::Score score = song.score();
    const dspunits::PulseMap scorePulses = autosync::getPulseMapFromScore(score);
    ASSERT_EQ(scorePulses.regions.size(), 1);
    const auto recording = autosync::getChromogramAndFluxFromAudio(
        path, autosync::getPitchShiftForAudio(path, nullptr), scorePulses.lowestKey, nullptr);

    dspunits::Region region = scorePulses.regions[0];
    dspunits::BeatGrid grid;
    grid.calculateFromFluxAtRegion(*recording.flux, region);
    // The step of the score's region follows the beat found in the recording, so that rows and
    // columns stand for similar lengths of music.
    region.step = autosync::stepForBeat(region.secondsPerStep(), grid.bpm);
    const dspunits::PulseMap pulses = autosync::getPulseMapFromChromogram(*recording.chromogram, grid);
    // The region spans all pulses of the recording, and its end includes the duration of the last
    // one.
    const dspunits::Region beats{.startTime = pulses.pulses.front().time,
                                 .endPulse = std::ssize(pulses.pulses),
                                 .endTime = pulses.pulses.back().time + pulses.pulses.back().duration};

    // A second matrix of the score, at the step of a quarter, supplies the levels that the
    // recording's matrix is set to. It has to be normalized before its levels are read.
    dspunits::Region whole = region;
    whole.step = autosync::PulsesPerQuarter;
    const auto levels = autosync::getSSMFromPulseMap(scorePulses, whole);
    levels->normalize(0, 0);
    const auto scoreMatrix = autosync::getSSMFromPulseMap(scorePulses, region);
    // The same matrix without normalizing gives the raw distances for the comparison below.
    const auto plain = autosync::getSSMFromPulseMap(scorePulses, region);
    scoreMatrix->normalize(0, 0);
    const auto recordingMatrix = autosync::getSSMFromPulseMap(pulses, beats);
    recordingMatrix->setLevels(levels->getLevels());
    const int rows = scoreMatrix->getMaxFrames();
    const int cols = recordingMatrix->getMaxFrames();
    // With smaller matrices the bands would hold all cells, and the comparison would show nothing.
    ASSERT_GT(std::min(rows, cols), 2 * dspunits::SelfSimilarityMatrix::Reach + 100);

    // The extremes of the whole matrix, cells far from the diagonal included, set its range.
    std::vector<std::vector<float>> distances;
    for (int row = 0; row < rows; ++row) distances.push_back(plain->rowAt(row));
    float lowest = 999999;
    float highest = -999999;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < rows; ++col) {
            // The diagonal has no say in the range, so its cells may lie outside it, and the clamp
            // below brings them back to 0 to 1. With a range from 2 to 10, a distance of 6 becomes
            // 0.5.
            if (col == row) continue;
            lowest = std::min(lowest, distances[row][col]);
            highest = std::max(highest, distances[row][col]);
        }
    }
    for (const int row : {0, rows / 2, rows - 1}) {
        for (const int col : {0, 300, rows - 1}) {
            EXPECT_EQ(scoreMatrix->cellAt(row, col),
                      std::min(1.0f, std::max(0.0f, distances[row][col] - lowest) / (highest - lowest)));
        }
    }

    const dspunits::DTWPadding estimate = Path::getPaddingForRegions(region, beats);
    // The reference path is found on the full cost matrix, with no band and no streaming.
    const dspunits::Matrix<float> values = valuesFrom(rawCostFrom(*scoreMatrix, *recordingMatrix));
    const Path ofWhole(values, estimate);
    const std::vector<dspunits::DTWPoint> expected = pathThrough(values, ofWhole.padding);
    // Two empty or very short paths would be equal too, so the reference has to be of a real
    // length.
    EXPECT_GT(std::ssize(expected), rows / 2);
    // The smoothed rows made again for the path, and kept for it.
    for (const size_t stored : {size_t{0}, dspunits::CostMatrix::MostStoredCells}) {
        const dspunits::CostMatrix cost(*scoreMatrix, *recordingMatrix, {},
                                        Path::searchedDiagonals(estimate, rows, cols), stored);
        const Path streamed(cost, estimate);
        EXPECT_EQ(streamed.padding, ofWhole.padding);
        EXPECT_EQ(streamed.points, expected);
    }
}

TEST_F(AutoSync, StopsAtTheFirstCheckAfterACancel) {
    const std::string path = record(tune.sound);
    const std::pair<std::string, double> moments[] = {
        {"pitchShift", 0.5}, {"readFrames", 0.1}, {"region0", 0.7}};
    for (const auto& moment : moments) {
        Observer worker;
        worker.onProgress = [&](const std::string& task, double fraction) {
            // No report may follow the cancel, so the worker is never found cancelled here, not
            // even in the second match.
            EXPECT_FALSE(worker.isCancelled());
            if (task == moment.first && fraction >= moment.second) autosync::cancel();
        };
        EXPECT_FALSE(matches(tune.score(), path, &worker)) << moment.first;
        // The worker stays cancelled, so a further match with it has to fail before it reports
        // anything.
        EXPECT_FALSE(matches(tune.score(), path, &worker)) << "Cancelled before the start";
    }
}

} // namespace
