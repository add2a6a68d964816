/*
 * Feeds short frames with easily traced numbers through the memory units and compares what they
 * store or emit. A Memory is read back by frame number, while the ring, FIFO, resampler and blur
 * units pass their results on to a Collector wired behind them. The Collector must be attached
 * before the first frame is fed, or early output would be missed.
 */
#include "dspunits/memory/blurunit.h"
#include "dspunits/memory/memory.h"
#include "dspunits/memory/resamplerunit.h"
#include "dspunits/memory/ringmemoryunit.h"

#include "support/collector.h"
#include "support/throwstext.h"

namespace {

using namespace dspunits;
using namespace fixtures;
using testing::ElementsAre;

TEST(Memory, KeepsFramesUpToItsCapacity) {
    Memory memory(3);
    EXPECT_THAT([&] { memory.vectorAt(0); }, throwsText("Memory is empty."));
    EXPECT_TRUE(memory.last().empty());
    feed(memory, {{1, 2}, {3, 4}});
    EXPECT_THAT(memory.last(), ElementsAre(3, 4));
    // The first frame sets the width, so a slot not yet filled reads as two zeros instead of
    // throwing.
    EXPECT_THAT(memory.vectorAt(2), ElementsAre(0, 0));
    // One of the three slots is free: {5, 6} takes it and {7, 8} is dropped.
    feed(memory, {{5, 6}, {7, 8}});
    EXPECT_THAT(memory.last(), ElementsAre(5, 6));

    memory.reset();
    // After a reset the old width still holds, so this gives zeros and does not throw as it did at
    // the start.
    EXPECT_THAT(memory.vectorAt(0), ElementsAre(0, 0));
    feed(memory, {{9, 9}});
    EXPECT_THAT(memory.vectorAt(0), ElementsAre(9, 9));
}

TEST(Memory, ForgetsEarlyFramesAndKeepsTheNumbersOfTheOthers) {
    Memory memory(5, Retention::Recent);
    feed(memory, {{1, 2}, {3, 4}, {5, 6}});
    memory.forgetBefore(2);
    EXPECT_THROW(memory.vectorAt(1), std::out_of_range);
    // A negative number lies before the beginning and reads as silence, unlike frame 1, which did
    // exist and was forgotten.
    EXPECT_THAT(memory.vectorAt(-1), ElementsAre(0, 0));
    feed(memory, {{7, 8}});
    EXPECT_THAT(memory.vectorAt(2), ElementsAre(5, 6));
    EXPECT_THAT(memory.vectorAt(3), ElementsAre(7, 8));
    // Forgetting beyond the four frames received must not shift the numbering: the next frame is
    // still number 4.
    memory.forgetBefore(9);
    feed(memory, {{9, 9}});
    EXPECT_THAT(memory.vectorAt(4), ElementsAre(9, 9));
    EXPECT_THROW(memory.vectorAt(3), std::out_of_range);
}

TEST(RingMemoryUnit, EmitsWhatFallsOutAndBreaksTiesBySlot) {
    RingMemoryUnit ring(3);
    Collector out(ring);
    // The ring starts out full of zeros, so three zeros fall out before the 1 does.
    ring.receive(Values{1, 2, 3, 4});
    EXPECT_EQ(out.frames, (Frames{{0}, {0}, {0}, {1}}));
    EXPECT_EQ((Values{ring.first(), ring.at(1), ring.last()}), (Values{2, 3, 4}));

    ring.reset();
    ring.receive(Values{5, 1, 5});
    EXPECT_EQ(ring.maxIndex(), 2);
}

TEST(FifoMemoryUnit, DelaysFramesByItsCapacity) {
    FifoMemoryUnit fifo(5);
    Collector out(fifo);
    // Five slots are no multiple of the frame width of two, so output frames straddle input
    // frames. The third one joins the last initial zero with the value 1.
    feed(fifo, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}});
    EXPECT_EQ(out.frames, (Frames{{0, 0}, {0, 0}, {0, 1}, {2, 3}, {4, 5}, {6, 7}}));
    EXPECT_THAT(fifo.getSlots(), ElementsAre(8, 9, 10, 11, 12));
    fifo.receive(Values{1, 2, 3, 4, 5, 6});
    EXPECT_THAT(fifo.getSlots(), ElementsAre(1, 2, 3, 4, 5));
}

TEST(ResamplerUnit, AveragesGroupsAndFlushesTheRest) {
    ResamplerUnit resampler(3);
    Collector out(resampler);
    // The first three frames average to (1 + 2 + 6) / 3 = 3 and 3 / 3 = 1. The two left over are
    // divided by two, not three, giving 5 and 1.5, and a second flush adds nothing.
    feed(resampler, {{1, 0}, {2, 0}, {6, 3}, {4, 1}, {6, 2}});
    EXPECT_EQ(out.frames.size(), 1);
    resampler.flush();
    resampler.flush();
    EXPECT_EQ(out.frames, (Frames{{3, 1}, {5, 1.5}}));
}

TEST(BlurUnit, SpreadsAFrameEvenlyAroundItsPlace) {
    BlurUnit blur(5);
    Collector out(blur);
    // The results fit weights of 0, 0.25, 0.5, 0.25 and 0: the single 4 in frame 2 becomes 1, 2, 1
    // with its peak still at frame 2. Nothing precedes frame 0, so the constant 4 starts as 4 *
    // 0.75 = 3.
    feed(blur, {{0, 4}, {0, 4}, {4, 4}, {0, 4}, {0, 4}, {0, 4}});
    blur.finish();
    const Frames expected{{0, 3}, {1, 4}, {2, 4}, {1, 4}};
    ASSERT_EQ(out.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_THAT(out.frames[i], testing::Pointwise(testing::FloatNear(1e-5), expected[i]));
    }
}

} // namespace
