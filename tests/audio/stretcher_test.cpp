/*
 * Sends noise, sines and a short burst through Stretcher and checks pitch, level, purity and delay
 * of what comes out. Most tests go through run, which splits the signal into blocks, works out how
 * much input belongs to each and joins the outputs. A Stretch holds speed, pitch in semitones and
 * cents. The last two tests call processSamples themselves, to reach extreme arguments, reset and
 * release.
 */
#include "audio/stretcher.h"

#include "support/signals.h"

#include <gtest/gtest.h>

#include <climits>

namespace audio {
namespace {

using namespace fixtures;

// Frames of silence per channel that come first when neither speed nor pitch is changed.
constexpr int Latency = 4368;

// Feeds the signal in blocks whose output lengths come from the list in turn. Each block has buffers of its
// own, so that a sanitizer sees any access beyond them.
Signal run(const Signal& input, const Stretch& stretch, const std::vector<int>& blocks = {2048},
           int channels = 1) {
    Stretcher stretcher(44100, channels);
    Signal output;
    for (size_t i = 0, read = 0, written = 0;; ++i) {
        // A length of 0 may be in the list, but some length and the speed must be above zero, or
        // the loop never ends.
        const int outFrames = blocks[i % blocks.size()];
        written += outFrames;
        // The end is worked out from the total written so far, so truncation does not add up: at
        // speed 0.5, blocks of one frame read 0, 1, 0, 1 frames.
        const auto end = static_cast<size_t>(written * stretch.speed);
        if (end * channels > input.size()) return output;

        const Signal in(input.begin() + read * channels, input.begin() + end * channels);
        // A frame that the stretcher leaves unwritten stays NAN and spoils whatever is measured
        // later.
        Signal out(static_cast<size_t>(outFrames) * channels, NAN);
        stretcher.processSamples(in.data(), out.data(), end - read, outFrames, stretch.pitch, stretch.cents);
        output.insert(output.end(), out.begin(), out.end());
        read = end;
    }
}

void expectTone(const Signal& output, double hertz, const Stretch& stretch) {
    SCOPED_TRACE(testing::Message() << hertz << " Hz at speed " << stretch.speed << ", pitch "
                                    << stretch.pitch);
    // The delay counts output frames. Twice its length is dropped, so that the start of the tone
    // has passed before the measurement.
    const auto steady = std::span(output).subspan(2 * Stretcher::getDelay(stretch));
    const double pitch = pitchOf(steady);
    const Tone tone = toneAt(steady, pitch);
    // The speed has no part in the expected pitch: a stretched tone has to keep its own.
    EXPECT_NEAR(centsBetween(hertz, pitch), 100 * stretch.pitch + stretch.cents, 5);
    EXPECT_GT(decibels(tone.amplitude / 0.5), -1);
    EXPECT_LT(decibels(tone.amplitude / 0.5), 4);
    EXPECT_LT(decibels(tone.rest / tone.amplitude), -40);
}

TEST(Stretcher, PassesThroughExactlyAfterItsLatency) {
    const Signal input = noise(2 * 30000);
    const Signal output = run(input, {}, {2048, 0, 1, 10000, 777}, 2);

    // The samples of both channels alternate, so the silence is two values a frame. The resize
    // below drops the end of the input, which is still inside the stretcher when run returns.
    Signal expected(2 * Latency);
    expected.insert(expected.end(), input.begin(), input.end());
    expected.resize(output.size());
    EXPECT_EQ(output, expected);
}

TEST(Stretcher, SinesComeOutInTuneAndClean) {
    const Stretch stretches[] = {{1, 2}, {1, -12}, {1, 12}, {1, 0, 30}, {1, -5, -45}, {0.5},
                                 {0.75}, {1.5},    {2},     {0.75, -2}, {0.5, -12},   {2, 12}};
    for (const double hertz : {110.0, 196.0, 440.0, 659.3, 1000.0}) {
        const Signal input = sine(hertz, 50000);
        for (const Stretch& stretch : stretches) expectTone(run(input, stretch), hertz, stretch);
    }
}

TEST(Stretcher, JoinsBlocksOfAnyLengths) {
    const Signal input = sine(440, 60000);
    for (const Stretch stretch : {Stretch{0.5}, {0.5, -12}, {1, 3}, {2}}) {
        expectTone(run(input, stretch, {2048, 0, 2, 10000, 334, 6}), 440, stretch);
    }
}

TEST(Stretcher, KeepsChannelsApart) {
    const Stretch stretch{0.75, 1};
    const Signal output =
        run(interleave({sine(300, 40000), sine(700, 40000), sine(950, 40000)}), stretch, {2048}, 3);
    expectTone(channelOf(output, 0, 3), 300, stretch);
    expectTone(channelOf(output, 1, 3), 700, stretch);
    expectTone(channelOf(output, 2, 3), 950, stretch);
}

TEST(Stretcher, StatesTheDelayItReallyHas) {
    constexpr size_t BurstAt = 10000;
    Signal input(30000);
    const Signal burst = noise(40);
    // The burst is centred on BurstAt: its 40 frames start at 9980.
    std::ranges::copy(burst, &input[BurstAt - burst.size() / 2]);

    for (const Stretch stretch : {Stretch{0.25}, {0.5}, {0.5, -12}, {0.9, 2}, {1}, {1, -3}, {1.5}, {2, 12}}) {
        const Signal output = run(input, stretch);
        double energy = 0;
        double moment = 0;
        for (size_t i = 0; i < output.size(); ++i) {
            energy += output[i] * output[i];
            moment += output[i] * output[i] * i;
        }
        // The centre of the output's energy marks where the burst came out. At speed 0.5 it
        // belongs at frame 20000, and what it lies beyond that is the delay.
        EXPECT_NEAR(moment / energy - BurstAt / stretch.speed, Stretcher::getDelay(stretch),
                    100 / stretch.speed)
            << "speed " << stretch.speed << ", pitch " << stretch.pitch;
    }
}

TEST(Stretcher, StaysInItsBuffersWhateverItIsAsked) {
    // One stretcher serves all combinations, so whatever an extreme call leaves behind meets the
    // next one.
    Stretcher stretcher(44100, 2);
    for (const int pitch : {0, 1, -60, 130, INT_MAX, INT_MIN}) {
        for (const int inFrames : {0, 1, 2, 5000}) {
            for (const int outFrames : {0, 1, 3, 9000}) {
                const Signal input = noise(2 * inFrames);
                Signal output(2 * outFrames, NAN);
                // The pitch is passed as the cents too, so both are at the limits of int together.
                stretcher.processSamples(input.data(), output.data(), inFrames, outFrames, pitch, pitch);
                EXPECT_TRUE(std::isfinite(rms(output)))
                    << inFrames << " to " << outFrames << ", pitch " << pitch;
            }
        }
    }
}

TEST(Stretcher, StartsAfreshAfterAResetAndDoesNothingOnceReleased) {
    const Signal input = noise(10000);
    for (const Stretch stretch : {Stretch{1}, {1, 2}, {0.5}}) {
        Stretcher stretcher(44100, 1);
        const auto process = [&] {
            // The 7 marks untouched output: after release, process has to return it in all places,
            // even though reset was called in between.
            Signal output(input.size() / stretch.speed, 7);
            stretcher.processSamples(input.data(), output.data(), input.size(), output.size(), stretch.pitch,
                                     stretch.cents);
            return output;
        };
        const Signal first = process();
        stretcher.reset();
        EXPECT_EQ(process(), first);

        stretcher.release();
        stretcher.reset();
        EXPECT_EQ(process(), Signal(first.size(), 7));
    }
}

} // namespace
} // namespace audio
