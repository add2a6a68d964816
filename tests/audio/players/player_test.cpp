/*
 * Checks what comes out of a Player against the signal written to its WAV file. Each test writes a
 * file to a temporary directory, sets up a player, starts it and pulls its output through listen,
 * which hands back interleaved frames, left before right. Expected positions add the lead-in
 * before the file to the player's own delay.
 */
#include "audio/players/player.h"

#include <gmock/gmock.h>

#include "scoreio/model/mixer.h"
#include "support/listen.h"
#include "support/tempdir.h"
#include "support/wav.h"

namespace {

using namespace fixtures;
using audio::Player;
using audio::Speed;

// The lead-in lasts 0.035 s, which is 1543.5 frames at 44100 Hz. Where the exact time matters, the
// half frame is added back.
constexpr size_t LeadIn = 1543;
constexpr size_t Latency = 4368;

// The frame around which the signal's energy lies.
double centreOf(const Signal& signal) {
    double moment = 0;
    for (size_t i = 0; i < signal.size(); ++i) moment += i * std::pow(signal[i], 2);
    // The squared rms times the length is the sum of the squares, so this is the mean index
    // weighted by energy: {0, 0, 1, 1} gives 5 / 2 = 2.5. Silence would divide zero by zero.
    return moment / (signal.size() * std::pow(rms(signal), 2));
}

TEST(Player, PlaysTheWholeFileUntouchedAfterItsLeadInAndDelay) {
    const TempDir dir;
    const Signal file = noise(2 * 9000);
    Player player(dir.write("a.wav", wavFile(file, 2)));
    EXPECT_NEAR(player.getPlaybackTime(), -(LeadIn + Latency + 0.5) / 44100, 1e-9);
    player.play();

    Signal expected(2 * 20000);
    std::ranges::copy(file, expected.begin() + 2 * (LeadIn + Latency));
    EXPECT_EQ(listen(player, 20000), expected);
    EXPECT_FALSE(player.isPlaying());

    player.seek(0.1);
    player.play();
    // 0.1 s is frame 4410; less 1543.5 of lead-in, that is file frame 2866. It follows Latency
    // frames of delay, and the last value is its right side.
    EXPECT_EQ(listen(player, Latency + 1).back(), file[2 * 2866 + 1]);
}

TEST(Player, PansAMonoFileAndKeepsTimeWhileMuted) {
    const TempDir dir;
    const Signal file = noise(20000);
    Player player(dir.write("a.wav", wavFile(file)));
    player.play();
    player.mix({.mute = true});
    EXPECT_EQ(rms(listen(player, LeadIn + Latency + 5000)), 0);

    player.mix({.volume = 0.5, .pan = 0.5});
    // A pan of 0.5 scales the left by 1 - 0.5 and the right by 1 + 0.5, and the volume halves
    // both.
    EXPECT_THAT(listen(player, 1), testing::ElementsAre(file[5000] * 0.25f, file[5000] * 0.75f));
}

// No gap, no click and no waver of the pitch: nothing tells a wrap from the same cut made in the file.
TEST(Player, LoopsAPassageJustAsIfTheFileRepeatedIt) {
    // At this rate the lead-in is a whole number of frames.
    constexpr int Rate = 32000;
    constexpr size_t Passage = 5000;
    constexpr int Passes = 4;
    const TempDir dir;
    // 331 Hz makes 51.7 cycles in 5000 frames, so each wrap cuts the wave in mid-cycle and a
    // shifted joint would show.
    const Signal passage = sine(331, Passage, 0.5, Rate);
    Signal repeated;
    for (int pass = 0; pass <= Passes; ++pass)
        repeated.insert(repeated.end(), passage.begin(), passage.end());
    // The sine runs on past the loop end, so material from beyond it would differ from the
    // repeated file.
    const Signal once = sine(331, 2 * Passage, 0.5, Rate);

    for (const auto& [speed, pitch] : {std::pair{0.25, 0}, {0.5, -12}, {0.63, 0}, {0.9, 2}, {1.0, 0}}) {
        Player looped(dir.write("once.wav", wavFile(once, 1, Rate)));
        Player straight(dir.write("repeated.wav", wavFile(repeated, 1, Rate)));
        looped.setLoopStart(1120.5 / Rate);
        looped.setLoopEnd((1120.5 + Passage) / Rate);
        for (Player* player : {&looped, &straight}) {
            player->setSpeed(Speed(speed));
            player->setPitch(pitch);
            player->play();
        }
        const auto frames = static_cast<size_t>(Passes * Passage / speed);
        const Signal expected = listen(straight, frames, 777);
        // Two silent outputs would also match, so the reference has to sound.
        ASSERT_GT(rms(expected), 0.2);
        Signal difference = listen(looped, frames);
        std::ranges::transform(difference, expected, difference.begin(), std::minus());
        EXPECT_LT(rms(difference), 1e-6) << speed;
    }
}

TEST(Player, HasTheSharedDelayAtEverySpeedAndPitch) {
    const TempDir dir;
    Signal file = sine(1000, 12000);
    // A bell-shaped envelope puts the centre of the energy at file frame 3000.
    for (size_t i = 0; i < file.size(); ++i) file[i] *= std::exp(-std::pow((i - 3000.0) / 100, 2));
    Player player(dir.write("a.wav", wavFile(file)));

    // With -12 at half speed, and 12 at double, resampling does all the work and the stretcher's own delay
    // differs.
    for (const auto& [speed, pitch] :
         {std::pair{0.25, 0}, {0.5, 0}, {0.5, -12}, {0.731, 3}, {0.999, 0}, {1.0, -2}, {1.5, 0}, {2.0, 12}}) {
        player.setSpeed(Speed(speed));
        player.setPitch(pitch);
        player.seek(0);
        const double start = player.getPlaybackTime();
        player.play();
        // At half speed the 4543 source frames take 9086 output frames; the delay is already
        // counted in output frames.
        const double due = (LeadIn + 3000) / speed + static_cast<double>(player.getDelay());
        const double centre = centreOf(channelOf(listen(player, 50000), 0));
        EXPECT_NEAR(centre, due, 22) << speed << ", " << pitch;
        // The playback time is that of what is heard.
        EXPECT_NEAR(start + centre * speed / 44100, 3000.0 / 44100, 0.0005) << speed << ", " << pitch;
    }
}

} // namespace
