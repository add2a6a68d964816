/*
 * Checks the clock that PlayerBase keeps for its subclasses: start delay, loops, tail, and reports
 * of the playback time. Counter stands in for a real player, counting the frames it is asked to
 * render and noting that count at each jump, while its callback appends to the shared list of
 * reports. The tests drive it with listen and compare these records with positions worked out by
 * hand. At 10000 frames a second the latency of 3000 frames is 0.3 s.
 */
#include "audio/players/playerbase.h"

#include <limits>

#include <gmock/gmock.h>

#include "support/listen.h"

namespace {

using audio::Speed;
using fixtures::listen;

constexpr int Rate = 10000;
constexpr int Latency = 3000;

struct Report {
    double time;
    bool playing;
    bool ending;
};
// Shared by all Counters and emptied by the constructor of each, so a test can follow one Counter
// at a time.
std::vector<Report> reports;

// Two seconds long. It sounds a constant, and keeps count of what it was asked for.
class Counter : public audio::PlayerBase {
public:
    Counter() : PlayerBase(audio::PlayerType::Bare, Rate) {
        setLatencySamples(Latency);
        reports.clear();
        setPlaybackTimeCallback([](double time, bool playing, bool ending, uint32_t) {
            reports.push_back({time, playing, ending});
        });
    }

    int64_t getTotalSamples() const override { return 2 * Rate; }

    // With times at 0 the loop goes on without end; otherwise it is the number of passes heard,
    // the first included.
    void loop(double start, double end, int times) {
        setLoopStart(start);
        setLoopEnd(end);
        setLoopTimes(times);
    }

    int64_t rendered = 0;
    // The frames rendered before each jump.
    std::vector<int64_t> jumps;

private:
    void render(std::span<float> block, int64_t) override {
        std::ranges::fill(block, 1);
        rendered += audio::frameCount(block);
    }
    void relocate() override { jumps.push_back(rendered); }
};

TEST(Speed, IsTheSimplestFractionWithinItsRange) {
    const Speed speed(0.7f);
    EXPECT_EQ(speed.source, 7);
    EXPECT_EQ(speed.output, 10);
    // 1/pi is no fraction, so the nearest one within the allowed range has to do.
    EXPECT_NEAR(Speed(std::numbers::inv_pi).factor(), std::numbers::inv_pi, 4e-6);
    for (const double factor :
         {0.0, -1.0, 1e-9, 1e9, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(Speed{factor}, std::invalid_argument) << factor;
    }
}

TEST(PlayerBase, WaitsOutItsStartDelayWithoutReporting) {
    Counter player;
    player.play(3000);
    EXPECT_EQ(fixtures::rms(listen(player, 2048)), 0);
    EXPECT_TRUE(reports.empty());

    player.play(0);
    const auto left = fixtures::channelOf(listen(player, 2048), 0);
    // The second play call leaves the running start delay alone: 2048 frames of it are over, and
    // the remaining 952 pass before the sound begins.
    EXPECT_EQ(std::ranges::find(left, 1.0f) - left.begin(), 952);
    EXPECT_EQ(player.getSamplePos(), 1096);
}

TEST(PlayerBase, WrapsWithinAFrameOfTheLoopEndOnEveryPass) {
    for (const double speed : {0.25, 0.37, 1.0, 1.5, 7.3}) {
        // The second loop is shorter than a block.
        for (const double length : {0.5625, 0.0625}) {
            Counter player;
            player.setSpeed(Speed(speed));
            player.seek(1);
            player.loop(1, 1 + length, 0);
            // Keeps only the jumps made by wraps, not those that the set-up may cause.
            player.jumps.clear();
            player.play();
            const double pass = length * Rate / speed;
            // The half pass at the end keeps the 200th wrap clear of the last frame listened to.
            listen(player, static_cast<size_t>(200.5 * pass));

            ASSERT_EQ(player.jumps.size(), 200);
            for (size_t index = 0; index < player.jumps.size(); ++index) {
                // Each wrap is measured from the start, so rounding must not add up. At speed 0.37
                // the longer pass takes 15202.7 frames, and even the 200th wrap may be off by no
                // more than one.
                ASSERT_NEAR(player.jumps[index], (index + 1) * pass, 1) << speed << ", pass " << index;
            }
        }
    }
}

TEST(PlayerBase, StopsWhenTheLastPassHasBeenHeard) {
    Counter player;
    player.setSpeed(Speed(0.5));
    player.seek(1);
    player.loop(1, 1.5, 2);
    for (const int round : {1, 2}) {
        player.seek(1);
        player.play();
        listen(player, 5 * Rate);
        // Two passes of 5000 source frames take 20000 frames at half speed. The delay is then
        // rendered as well, to let the end of the last pass out.
        EXPECT_EQ(player.rendered, round * (2 * Rate + player.getDelay()));
        EXPECT_FALSE(reports.back().playing);
        EXPECT_NEAR(reports.back().time, 1, 0.001);
    }
    // No report may leave the loop, neither while the delay holds back the first pass nor while
    // the last one runs out.
    for (const Report& report : reports) EXPECT_TRUE(report.time >= 1 && report.time < 1.5 && !report.ending);
}

TEST(PlayerBase, ShortensItsTailWithItsDelay) {
    Counter player;
    player.setSpeed(Speed(0.25));
    player.loop(0, 0.1, 1);
    player.play();
    // The single pass of 1000 source frames takes 4000 frames, so the tail is 100 frames old, or
    // 25 source frames past the wrap.
    listen(player, 4100);
    player.setSpeed(Speed(2));
    // At double speed the delay holds back twice as much of the material.
    EXPECT_DOUBLE_EQ(player.getPlaybackTime(), (25.0 - 2 * Latency) / Rate);
    listen(player, 2 * Rate);
    // The tail is measured anew from the change of speed: 3000 frames follow the 4100 already
    // rendered.
    EXPECT_EQ(player.rendered, 4100 + Latency);
}

TEST(PlayerBase, WrapsAtOnceFromBeyondTheLoopAndIgnoresOneThatRunsBackwards) {
    Counter player;
    player.seek(1.5);
    player.loop(0.25, 0.5, 0);
    EXPECT_EQ(player.getResumeTime(), 0.25);
    player.play();
    listen(player, 100);
    // The wrap lands on the loop start at 2500, and 100 frames follow.
    EXPECT_EQ(player.getSamplePos(), 2600);

    player.loop(0.5, 0.25, 0);
    listen(player, 100);
    EXPECT_EQ(player.getSamplePos(), 2700);
}

TEST(PlayerBase, ReportsItsProgressThenItsEndThenItsStop) {
    Counter player;
    player.play();
    listen(player, 3 * Rate, 200);

    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.rendered, 2 * Rate + Latency);
    for (size_t index = 1; index + 1 < reports.size(); ++index) {
        EXPECT_NEAR(reports[index].time - reports[index - 1].time, 0.035, 0.026);
        EXPECT_TRUE(reports[index].playing);
        // The material is used up 0.3 s before its end is heard, so ending is set from about 1.7 s
        // on, with 0.01 s to spare.
        EXPECT_EQ(reports[index].ending, reports[index].time > 1.69);
    }
    EXPECT_THAT(reports.back(), testing::FieldsAre(2.0, false, false));
}

TEST(PlayerBase, ReportsOnWithoutAPauseWhenItSpeedsUp) {
    Counter player;
    player.play();
    listen(player, Rate / 2, 200);
    player.setSpeed(Speed(2));
    reports.clear();
    listen(player, Rate / 5, 200);
    ASSERT_GE(reports.size(), 4);
    // At the change the time heard falls from 0.5 - 0.3 = 0.2 to 0.5 - 0.6 = -0.1. Reports that
    // waited for the time to pass its old value would pause here.
    EXPECT_NEAR(reports.back().time, 0.5 + 0.4 - 2.0 * Latency / Rate, 0.05);
}

TEST(PlayerBase, ReportsNothingWhileTesting) {
    Counter player;
    player.test(1.5);
    listen(player, Rate);
    // Three blocks of 2048 frames lead from 15000 to 21144, the first block end beyond the
    // material. The tail of 3000 frames counts from there, and then the player stops.
    EXPECT_EQ(player.getSamplePos(), 2 * Rate + 1144 + Latency);
    EXPECT_TRUE(reports.empty());

    player.finishTest(0.5);
    EXPECT_DOUBLE_EQ(player.getPlaybackTime(), 0.2);
    player.play();
    listen(player, 2048);
    EXPECT_EQ(reports.size(), 1);
}

} // namespace
