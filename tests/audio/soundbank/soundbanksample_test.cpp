/*
 * Renders single notes through small banks built in memory and measures the frames that come out.
 * The play helper renders a SoundBankSample, on request from a later frame or in blocks of a given
 * size, and the tests read one of its channels. Pitch is measured by centsAt on a sine, level by
 * centibels on a constant, and read position on a ramp whose points equal their index. The last
 * test calls audio::Voice directly and renders nothing.
 */
#include "audio/soundbank/soundbanksample.h"

#include <gmock/gmock.h>

#include "notes.h"

namespace {

using audio::SoundBankSample;
using enum audio::Generator;
using fixtures::Bank;
using fixtures::BankZone;
using notes::event;
using notes::load;
using notes::note;
using notes::play;
using notes::Rate;

// The pitch of a sine in cents above 440 Hz, from its rising zero crossings around an instant.
double centsAt(const std::vector<float>& frames, double seconds) {
    std::vector<double> crossings;
    // The window of 20 ms holds about nine periods of 440 Hz, and a moving pitch reads as its mean
    // over them. The instant has to be at least 10 ms in, or the start would be negative.
    for (auto i = static_cast<size_t>((seconds - 0.01) * Rate);
         i < static_cast<size_t>((seconds + 0.01) * Rate); ++i) {
        if (frames.at(i) >= 0 || frames.at(i + 1) < 0) continue;
        // A straight line between the two frames places the crossing: -0.1 followed by 0.3 crosses
        // a quarter of a frame after i. The divisor cannot be zero, as the first frame is below
        // zero and the second is not.
        crossings.push_back(static_cast<double>(i) + frames[i] / (frames[i] - frames[i + 1]));
    }
    // Silence or a lone crossing has no period, and NAN fails the EXPECT_NEAR that receives it.
    if (crossings.size() < 2) return NAN;
    const double period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    return 1200 * std::log2(Rate / period / 440);
}

// The attenuation in centibels of a frame of a constant at full scale.
double centibels(float frame) {
    // Half of full scale gives 60 centibels, and a frame of 0 gives infinity, which the envelope
    // test expects once a note has died away.
    return -200 * std::log10(frame);
}

scoreio::Event withEffect(const char* effect, scoreio::Event base = event()) {
    base.effects.push_back({effect});
    return base;
}

// A point is a place in the note from 0 to 1 and a pitch in semitones: {0.5, 2} is a whole tone up
// at half its length.
scoreio::Event withBend(std::vector<scoreio::EventPitchAlt> curve) {
    auto bent = event();
    bent.pitchAlt = std::move(curve);
    return bent;
}

audio::SoundBank sineBank() {
    return load(fixtures::sineAndClickBank());
}

TEST(Note, TakesItsPlaceOnTheOutputTimeLine) {
    const auto place = [](const SoundBankSample& placed) {
        return std::pair(placed.getStartSample(), placed.getEndSample());
    };
    using Place = std::pair<int64_t, int64_t>;
    const auto played = event();
    // Times are divided by the speed: a note at 2 s that lasts 1 s runs from 4 s to 6 s at half
    // speed. The offset set below replaces the 2 s and is not added to them.
    SoundBankSample slow(played, 2, 1, 0.5, 0, 0, Rate);
    EXPECT_EQ(place(slow), Place(4 * Rate, 6 * Rate));
    slow.setOffset(3);
    EXPECT_EQ(place(slow), Place(6 * Rate, 8 * Rate));
    slow.setSpeed(2);
    EXPECT_EQ(place(slow), Place(1.5 * Rate, 2 * Rate));

    auto ringing = event();
    ringing.letRingTicks = ringing.durTicks;
    EXPECT_EQ(note(ringing).getLength(), 2 * Rate);
    // A bend cancels the ringing, so the length falls back from two seconds to the written one.
    ringing.pitchAlt = {{0, 0}, {1, 2}};
    EXPECT_EQ(note(ringing).getLength(), Rate);
    EXPECT_EQ(note(event(), -0.05).getLength(), 0);
}

TEST(Note, HasItsPitch) {
    struct Case {
        BankZone generators;
        int key, pitch, cents;
        int8_t correction;
        uint8_t rootKey;
        double expected;
    };
    // The transposition is scaled along with the key: (73 + 2 - 69) * 50 + 100 = 400. A key
    // outside the KeyRange still sounds, an overriding root of -1 counts as none, and a root key
    // of 255 is taken as 60, which puts key 62 at 200 cents.
    const Case cases[] = {
        {{}, 69, 0, 0, 0, 69, 0},
        {{}, 57, 0, 0, 0, 69, -1200},
        {{}, 69, 2, -30, 0, 69, 170},
        {{{KeyRange, fixtures::range(40, 70)}}, 81, 0, 0, 0, 69, 1200},
        {{{CoarseTune, 3}, {FineTune, -20}}, 69, 0, 0, 7, 69, 287},
        {{{ScaleTuning, 50}, {CoarseTune, 1}}, 73, 2, 0, 0, 69, 400},
        {{{OverridingRootKey, 64}}, 69, 0, 0, 0, 69, 500},
        {{{OverridingRootKey, -1}}, 69, 0, 0, 0, 69, 0},
        {{}, 62, 0, 0, 0, 255, 200},
    };
    for (const Case& test : cases) {
        auto sample = fixtures::sineSample();
        sample.pitchCorrection = test.correction;
        sample.rootKey = test.rootKey;
        const auto bank = load(Bank().add(0, 0, sample, test.generators));
        const auto played = event(test.key);
        const auto sound = play(bank, {played, 0, 1, 1, test.pitch, test.cents, Rate});
        EXPECT_NEAR(centsAt(sound.left, 0.5), test.expected, 0.1) << &test - cases;
    }
}

TEST(Note, FollowsItsBendWhereverItIsEntered) {
    const auto bank = sineBank();
    const auto curve = withBend({{0, 0}, {0.25, 0}, {0.5, 2}, {1, 2}});
    const auto bent = note(curve);
    const auto whole = play(bank, bent).left;
    EXPECT_NEAR(centsAt(whole, 0.2), 0, 0.1);
    // The frequency ratio moves in a straight line, not the cents: halfway to two semitones it is
    // (1 + 1.1225) / 2 = 1.0612, or 103 cents instead of 100.
    EXPECT_NEAR(centsAt(whole, 0.375), 103, 1);
    EXPECT_NEAR(centsAt(whole, 0.75), 200, 0.1);
    // Entered 0.3 s in, the note is at 0.375 s after another 0.075 s, so the bend has to read as
    // it does in the whole note.
    EXPECT_NEAR(centsAt(play(bank, bent, Rate * 3 / 10).left, 0.075), 103, 1);
    EXPECT_NEAR(centsAt(play(bank, bent, Rate * 6 / 10).left, 0.3), 200, 0.1);

    // A tie leaves a curve that begins in the middle of the note.
    const auto tied = play(bank, note(withBend({{0.6, 2}, {0.7, 0}}))).left;
    // Before its first point the curve holds that point's pitch, and after its last point that
    // one's.
    EXPECT_NEAR(centsAt(tied, 0.5), 200, 0.1);
    EXPECT_NEAR(centsAt(tied, 0.8), 0, 0.1);
}

TEST(Note, IsSetUpAgainAfterAChangeOfSpeedOrTuning) {
    const auto bank = sineBank();
    const auto curve = withBend({{0, 0}, {1, 2}});
    auto bent = note(curve);
    // The note is set up at speed 1 before the speed changes. With the bend still timed for that
    // speed, it would be complete at 1 s and read 200 cents; at half speed 1 s is its middle.
    bank.initSample(bent);
    bent.setSpeed(0.5);
    EXPECT_NEAR(centsAt(play(bank, bent).left, 1), 103, 1);
    bank.initSample(bent);
    bent.tune(1, 50);
    EXPECT_NEAR(centsAt(play(bank, bent).left, 1), 253, 1);
}

TEST(Note, SwingsWithVibratoWhereItsPitchIsSteady) {
    const auto bank = sineBank();
    const auto plain = play(bank, note(withEffect("vibrato"), 2)).left;
    // The swing has a period of 0.2 s and goes upwards only, from about the written pitch. It has
    // stopped by 1.95 s, shortly before the note ends.
    for (const double top : {0.2, 0.4, 1.8}) {
        EXPECT_NEAR(centsAt(plain, top), 73, 3) << top;
        EXPECT_NEAR(centsAt(plain, top + 0.1), 2, 3) << top;
    }
    EXPECT_NEAR(centsAt(plain, 1.95), 0, 0.1);

    // In this note of 2 s the pitch is steady from 0.5 s to 1.5 s. The swing starts there, so its
    // first top comes at 0.7 s, on top of the 200 cents of the bend.
    const auto held =
        play(bank, note(withEffect("vibrato", withBend({{0, 0}, {0.25, 2}, {0.75, 2}, {1, 0}})), 2)).left;
    EXPECT_NEAR(centsAt(held, 0.25), 103, 1);
    EXPECT_NEAR(centsAt(held, 0.7), 273, 3);

    // This bend has no steady stretch, so the vibrato must leave the frames exactly equal.
    const auto rising = withBend({{0, 0}, {1, 2}});
    EXPECT_EQ(play(bank, note(withEffect("vibrato", rising))).left, play(bank, note(rising)).left);
}

TEST(Note, FollowsItsVolumeEnvelope) {
    // The stages end at 1/8, 3/8, 1/2 and 1 second.
    const BankZone shaped = {{VolEnvDelay, -3600}, {VolEnvAttack, -2400}, {VolEnvHold, -3600},
                             {VolEnvDecay, -1200}, {VolEnvSustain, 300},  {InitialAttenuation, 489}};
    struct Case {
        BankZone generators;
        scoreio::Event played;
        std::vector<std::pair<size_t, double>> levels;
    };
    // Halfway up the attack, at frame 11025, the level is about midway between 999 and 50, so the
    // attack is straight in centibels. With volumeIn one rise that ends at about frame 40000
    // replaces the bank's own delay and attack. Where palmMute and dead meet, the faster fall of
    // dead wins.
    const Case cases[] = {
        {{}, event(69, 127), {{0, 999}, {43, 975}, {86, 0}, {87, 2}, {40000, 2}}},
        {{}, event(69, 64), {{40000, 119}}},
        {{}, event(69, 0), {{40000, 960}}},
        {shaped, event(), {{5000, 999}, {11025, 523}, {20000, 50}, {33075, 200}, {100000, 350}}},
        {shaped, withEffect("volumeIn"), {{20000, 523}, {40001, 50}}},
        {{}, withEffect("palmMute"), {{186, 2}, {50236, 502}, {99800, 998}, {99900, INFINITY}}},
        {{}, withEffect("dead", withEffect("palmMute")), {{10196, 502}, {20186, INFINITY}}},
    };
    for (const Case& test : cases) {
        const auto bank = load(Bank().add(0, 0, fixtures::steadySample(), test.generators));
        const auto frames = play(bank, note(test.played, 3)).left;
        for (const auto& [frame, level] : test.levels) {
            // DoubleNear accepts two equal infinities, which the INFINITY levels rely on.
            EXPECT_THAT(centibels(frames.at(frame)), testing::DoubleNear(level, 1.01))
                << &test - cases << " at " << frame;
        }
        // The last 200 frames fade out in a straight line: with 150 frames left the level is 150 /
        // 200 of that just before the fade.
        EXPECT_FLOAT_EQ(frames[frames.size() - 150], 0.75F * frames[frames.size() - 201]);
    }
}

TEST(Note, InterpolatesAndLoopsOrEndsWithItsData) {
    struct Case {
        uint32_t loopStart, loopEnd;
        int key;
        // The sample's points rise by one each, so a frame's value is the position it was read at.
        std::vector<std::pair<size_t, double>> positions;
    };
    // Key 57 reads at half speed, so frame 4301 is at 2150.5, which a loop of 400 points from 500
    // folds back to 550.5. A loop that ends with the data interpolates from the last point to its
    // start: (999 + 500) / 2 = 749.5. One that ends beyond the data is ignored. Key 105 steps 8
    // points at a time, more than the loop of 3 holds.
    const Case cases[] = {
        {0, 0, 57, {{301, 150.5}, {1997, 998.5}, {1998, 0}, {5000, 0}}},
        {500, 900, 57, {{1799, 899.5}, {1800, 500}, {4301, 550.5}}},
        {500, 1000, 57, {{1998, 999}, {1999, 749.5}, {2000, 500}, {40001, 500.5}}},
        {500, 1001, 69, {{998, 998}, {999, 0}, {5000, 0}}},
        {500, 503, 105, {{1000, 500}, {1001, 502}, {1002, 501}}},
    };
    for (const Case& test : cases) {
        fixtures::BankSample ramp{.loopStart = test.loopStart, .loopEnd = test.loopEnd};
        for (int16_t point = 0; point < 1000; ++point) ramp.points.push_back(point);
        const auto bank = load(Bank().add(0, 0, ramp, {{InitialAttenuation, -100}}));
        const auto frames = play(bank, note(event(test.key))).left;
        for (const auto& [frame, position] : test.positions) {
            EXPECT_NEAR(frames.at(frame) * 32767, position, 0.001) << &test - cases << " at " << frame;
        }
    }
}

TEST(Note, SoundsTheSameInBlocksOfAnySize) {
    const auto bank = sineBank();
    for (const auto& played : {event(76), withEffect("dead"), withEffect("vibrato"), event(40, 90, 128)}) {
        const SoundBankSample late(played, 0.01, 0.5, 1, 0, 0, Rate);
        const auto whole = play(bank, late, 0, Rate).left;
        EXPECT_THAT(std::span(whole).first(441), testing::Each(0));
        for (const size_t block : {1, 7, 600}) {
            // The right channel of the cut rendering is compared with the left of the whole one,
            // so the channels have to agree as well.
            const auto cut = play(bank, late, 0, block).right;
            // On the very frame where the level steps, rounding may fall a centibel either way.
            const auto close = [](float a, float b) { return std::abs(a - b) <= 0.012 * std::abs(a) + 1e-4; };
            EXPECT_TRUE(std::ranges::equal(whole, cut, close)) << block;
        }
    }
}

TEST(Note, RestartsItsSampleAtASeekUnlessItIsADrumAndIsSilentOnceOver) {
    const auto bank = sineBank();
    // A sine that ran on would be near its peak at frame 1025, after 10.23 periods. Starting
    // again, it gives 0 and reaches its peak about 25 frames later.
    const auto tone = play(bank, note(event(69)), 1025).left;
    EXPECT_EQ(tone[0], 0);
    EXPECT_GT(tone[25], 0.4);

    const auto drum = event(40, 127, 128);
    auto click = note(drum);
    const auto entered = play(bank, click, 300).left;
    EXPECT_NEAR(centibels(entered[0]), 2, 0.01);
    EXPECT_EQ(entered[140], 0);

    bank.initSample(click);
    // The first position is the very end of the note, which already counts as finished. Being
    // finished is not final: the seek back to frame 100 below makes the note sound again.
    for (const int64_t position : {Rate, 10 * Rate}) {
        click.seek(position);
        EXPECT_TRUE(click.isFinished());
        EXPECT_EQ(click.processSample(), 0);
    }
    click.seek(100);
    EXPECT_GT(click.processSample(), 0.9);
}

TEST(Voice, JoinsAnAppendedVolumeEnvelopeWithoutAJump) {
    audio::Voice voice({}, 1000, {{100, 1000}, {200, 0}, {400, 200}}, {{0, 1}});
    // The new envelope takes over at 300, where the old one stands at 100 on its way from 0 to
    // 200. That level replaces the 0 of the first new point, so 400 lies midway between 100 and
    // 900.
    voice.appendVolEnv({{300, 0}, {500, 900}});
    for (const auto& [position, level] :
         {std::pair(0, 1000), {150, 500}, {300, 100}, {400, 500}, {900, 900}}) {
        EXPECT_EQ(voice.volEnvValAt(position), level);
    }
}

} // namespace
