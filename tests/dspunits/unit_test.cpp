/*
 * Tests how units pass on frames, sample rates and the end of the stream, and how AudioReader
 * feeds them from a file. Small subclasses defined here stand in for real units and show which
 * frames and hooks arrive. The reader tests cut a short stereo file into blocks, so frames and
 * channel values are counted apart: a block holds two values per frame.
 */
#include "dspunits/audioreader.h"
#include "dspunits/sink.h"

#include "support/collector.h"
#include "support/signals.h"
#include "support/tempdir.h"
#include "support/throwstext.h"
#include "support/wav.h"

namespace {

using namespace dspunits;
using namespace fixtures;

// Passes frames on unchanged but reports half its rate, which makes the steps of a chain visible.
// Its padding is a single zero.
struct Halver : Unit {
    explicit Halver(int skip = 0) { skipFrames = skip; }
    float getSampleRateOut() const override { return sampleRate / 2; }
    void receive(Frame frame) override { emit(frame); }
    void sendPadding() override { emit(Values{0}); }
};

TEST(Unit, MakesUpForSkippedFramesAtTheEnd) {
    // As many frames come out as went in: a skip of 3 swallows 1, 2 and 3, and finish adds three
    // zeros behind 4 and 5.
    const std::pair<Frames, Frames> cases[] = {
        {{{1}, {2}, {3}, {4}, {5}}, {{4}, {5}, {0}, {0}, {0}}},
        // The skip that is left over swallows one padding frame, which is made up for in turn.
        {{{1}, {2}}, {{0}, {0}}},
    };
    for (const auto& [input, expected] : cases) {
        Halver unit(3);
        Collector out(unit);
        feed(unit, input);
        unit.finish();
        EXPECT_EQ(out.frames, expected);
        EXPECT_EQ(out.finishes, 1);
    }
}

TEST(Unit, HandsRatesDownASubtreeThatWasWiredEarlier) {
    Halver root;
    Halver child;
    const Collector leaf(child);
    Halver direct;
    root.initSampleRate(100, 8000);
    // A null output is ignored, so optional units can be wired without a check.
    root.addOutput(nullptr);
    root.addOutput(&child);
    // A direct output is not told the rates, and its audio rate stays 0.
    root.addDirectOutput(&direct);
    // The leaf was attached before a rate was known. The root halves 100 to 50 for the child,
    // which hands on 25, while the audio rate goes down unchanged.
    EXPECT_EQ(leaf.getSampleRateOut(), 25);
    EXPECT_EQ(leaf.getAudioSampleRate(), 8000);
    EXPECT_EQ(direct.getAudioSampleRate(), 0);
}

TEST(Sink, RunsItsHooksUntilItIsFull) {
    struct Log : Sink {
        Log() : Sink(2) {}
        // The offsets of 100 and 200 tell the hooks apart in the log. With a capacity of 2 the
        // second frame is followed by the closing hook, and the third reaches none.
        void beforeReceiveFirstFrame(Frame frame) override { calls.push_back(100 + frame[0]); }
        void receiveFrame(Frame frame) override { calls.push_back(frame[0]); }
        void afterReceiveLastFrame(Frame frame) override { calls.push_back(200 + frame[0]); }
        Values calls;
    } sink;
    feed(sink, {{1}, {2}, {3}});
    EXPECT_EQ(sink.calls, (Values{101, 1, 2, 202}));
}

class AudioReaderTest : public testing::Test {
protected:
    TempDir dir;
    // A thousand stereo frames. The members depend on each other in this order: path needs both
    // the folder and the samples.
    Signal samples = noise(2 * 1000);
    std::string path = dir.write("noise.wav", wavFile(samples, 2, 8000));
};

TEST_F(AudioReaderTest, FillsUpTheLastBlock) {
    AudioReader reader(path);
    Collector out(reader);
    reader.readAll(nullptr);
    // 1000 / 512 gives one full block, which is what this counts. The incomplete second block is
    // still sent, filled up with zeros.
    EXPECT_EQ(reader.getTotalFrames(), 1);
    EXPECT_EQ(out.getSampleRateOut(), 8000);
    samples.resize(2 * 1024);
    EXPECT_EQ(out.frames,
              (Frames{{samples.begin(), samples.begin() + 1024}, {samples.begin() + 1024, samples.end()}}));

    reader.reset();
    EXPECT_EQ(reader.readFrame(), 512);
    EXPECT_EQ(out.frames.back(), out.frames.front());
}

TEST_F(AudioReaderTest, ReadsARegion) {
    AudioReader reader(path, 100);
    Collector out(reader);
    // At 8000 Hz the region runs from frame 500 to 720. These 220 frames need three blocks of 100.
    reader.readRegion(0.0625f, 0.09f);
    ASSERT_EQ(out.frames.size(), 3);
    EXPECT_EQ(out.frames[0][0], samples[2 * 500]);
    EXPECT_EQ(out.finishes, 1);
}

TEST_F(AudioReaderTest, ReportsProgressAndCanBeCancelled) {
    // 1000 is no multiple of 300, yet the progress has to end at exactly 1.
    AudioReader reader(path, 300);
    utils::Worker worker;
    reader.readAll(&worker);
    EXPECT_EQ(worker.getProgress(), 1);
    reader.reset();
    worker.cancel();
    EXPECT_THAT([&] { reader.readAll(&worker); }, throwsText("cancelled"));
}

} // namespace
