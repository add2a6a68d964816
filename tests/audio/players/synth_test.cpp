/*
 * Checks when, how loudly and at what pitch a Synth plays its notes, judged from the rendered
 * sound. synthOf builds a two-preset bank, a tick map and one track for each list of events, and
 * returns a synth that is already playing. The tests change its speed, position, tuning, mix or
 * map between calls to listen. Each call goes on from where the last one ended, so their order and
 * lengths set the time of every change.
 */
#include "audio/players/synth.h"

#include <gmock/gmock.h>

#include "scoreio/model/mixer.h"
#include "scoreio/model/syncdata.h"
#include "support/bankwriter.h"
#include "support/listen.h"
#include "support/tempdir.h"

namespace {

using namespace fixtures;
using audio::Speed;
using audio::Synth;
using scoreio::Event;
using testing::ElementsAre;
using testing::FloatNear;

constexpr int Rate = 10000;
// Events number presets from 1 and the bank from 0, so Steady is the bank's preset 0 and Sine its
// preset 1.
enum Preset { Steady = 1, Sine = 2 };

// With the plain map a tick lasts a millisecond, that is 10 frames.
std::shared_ptr<const audio::Sync> mapOf(float secondsPerThousandTicks = 1) {
    scoreio::SyncData data;
    data.totalTicks = 10000;
    data.totalTime = 10 * secondsPerThousandTicks;
    return std::make_shared<const audio::Sync>(data);
}

Event note(double posTicks, double durTicks, Preset preset = Steady) {
    return {0, preset, 69, 127, posTicks, durTicks, 0};
}

std::unique_ptr<Synth> synthOf(const std::vector<std::vector<Event>>& tracks) {
    const TempDir dir;
    const Bank bank = Bank().add(0, 0, steadySample()).add(0, 1, sineSample());
    auto events = std::make_shared<scoreio::EventMap>();
    for (const auto& track : tracks) events->tracks.push_back({.events = track});
    auto synth =
        std::make_unique<Synth>(events, std::vector<scoreio::MixerItem>(), mapOf(),
                                std::make_shared<audio::SoundBank>(dir.write("a.sf2", bank.toBytes())), Rate);
    synth->play();
    return synth;
}

// The level of one steady note on one side.
constexpr float Level = 0.4886f;

Signal left(Synth& synth, size_t frames) {
    return channelOf(listen(synth, frames), 0);
}

// The frames at which the sound begins and ends, in turn.
std::vector<int> edges(const Signal& signal) {
    std::vector<int> frames;
    for (size_t i = 0; i < signal.size(); ++i) {
        // An even count of edges means silence so far and an odd one means sound: {0, 1, 1, 0}
        // gives 1 and 3. A sample of exactly zero within a note would count as its end.
        if ((signal[i] != 0) != (frames.size() % 2 == 1)) frames.push_back(static_cast<int>(i));
    }
    return frames;
}

auto at(double frame) {
    return testing::AllOf(testing::Ge(frame - 1), testing::Le(frame + 1));
}

TEST(Synth, PlaysNotesOnTimeAtEverySpeedWhateverTheirOrder) {
    Event strummed = note(1000, 500);
    // The delay moves the start 0.125 s later and the end as much earlier: the note sounds from
    // 1.125 s to 1.375 s instead of from 1 s to 1.5 s.
    strummed.delay = 0.125;
    for (const double speed : {0.3, 1.0, 2.0}) {
        const auto synth = synthOf({{strummed, note(400, 100)}});
        synth->setLatencySamples(4368);
        synth->setSpeed(Speed(speed));
        const auto heard = [&](double time) {
            // Times in the music shrink with the speed, but the delay is in output frames: at
            // double speed 1.125 s falls on frame 5625 plus the delay.
            return at(time * Rate / speed + static_cast<double>(synth->getDelay()));
        };
        EXPECT_THAT(edges(left(*synth, 7 * Rate)),
                    ElementsAre(heard(0.4), heard(0.5), heard(1.125), heard(1.375)));
    }
}

TEST(Synth, ResumesOnlyTheNotesThatLastBeyondASeekOrAWrap) {
    // Only the first note spans the loop from 1 s to 1.5 s. The third ends just where it starts
    // and the fourth starts just where it ends, so neither may add to the level in any of the four
    // passes.
    const auto synth = synthOf({{note(0, 3000), note(100, 100), note(900, 100), note(1500, 500)}});
    synth->seek(1);
    synth->setLoopStart(1);
    synth->setLoopEnd(1.5);
    EXPECT_THAT(left(*synth, 2 * Rate), testing::Each(FloatNear(Level, 0.001f)));
}

TEST(Synth, PlaysANoteAgainAfterASeekBackToIt) {
    const auto synth = synthOf({{note(100, 100), note(300, 100, Sine)}});
    const auto first = edges(left(*synth, Rate / 2));
    EXPECT_THAT(first, ElementsAre(at(Rate / 10), at(Rate / 5), at(Rate * 3 / 10), at(Rate * 2 / 5)));
    synth->seek(0);
    // The comparison is exact, so a replay may not shift an edge even by one frame.
    EXPECT_EQ(edges(left(*synth, Rate / 2)), first);
}

TEST(Synth, FitsABendToTheNewLengthAfterAChangeOfSpeed) {
    Event bent = note(0, 1000, Sine);
    // The points pair a fraction of the note's length with a bend in semitones: level for a
    // quarter, up by 2 until the half, then held.
    bent.pitchAlt = {{0, 0}, {0.25, 0}, {0.5, 2}, {1, 2}};
    const auto synth = synthOf({{bent}});
    left(*synth, 100);
    synth->setSpeed(Speed(0.25));

    // The 9900 source frames left take 39600 frames at quarter speed, which reaches just to the
    // end of the note.
    const Signal sound = left(*synth, 4 * Rate - 400);
    const auto cents = [&](size_t first) {
        return centsBetween(440, pitchOf(std::span(sound).subspan(first, 3000), Rate));
    };
    // The bend now runs from frame 9600 to 19600 of this sound, so the two windows of 3000 frames
    // lie before and after it. A bend still fitted to the old length would be over by frame 6000.
    EXPECT_NEAR(cents(6000), 0, 5);
    EXPECT_NEAR(cents(30000), 200, 5);
}

TEST(Synth, SilencesTheSoundingNoteWhenTunedAndTransposesTheNext) {
    const auto synth = synthOf({{note(0, 1000, Sine), note(1000, 1000, Sine)}});
    left(*synth, 5000);
    synth->mix({.pitch = -3, .cents = 25});
    // Stops 10 frames short of the second note, which starts at frame 10000.
    EXPECT_EQ(rms(left(*synth, 4990)), 0);
    // Three semitones down and 25 cents up make -300 + 25 = -275.
    EXPECT_NEAR(centsBetween(440, pitchOf(left(*synth, 5000), Rate)), -275, 5);
}

// Levels are in units of one steady note, and two tracks play one each. A track without an item
// plays unchanged, and an item without a track does nothing. In the fourth case the player's pan
// leaves no trace of the tracks' own: 2 * (1 - 0.5) = 1 on the left and 2 * (1 + 0.5) = 3 on the
// right.
TEST(Synth, MixesEachTrackWithItsOwnValuesAndThePlayers) {
    const struct {
        std::vector<scoreio::MixerItem> tracks;
        scoreio::MixerItem player;
        float left, right;
    } cases[] = {
        {{}, {}, 2, 2},
        {{{.mute = true}}, {.volume = 0.5}, 0.5, 0.5},
        {{{.volume = 0.25, .pan = -1}, {.mute = true}, {}}, {}, 0.5, 0},
        {{{.pan = 0.5}, {.pan = -1}}, {.pan = 0.5}, 1, 3},
        {{}, {.mute = true}, 0, 0},
    };
    for (const auto& [tracks, player, left, right] : cases) {
        const auto synth = synthOf({{note(0, 1000)}, {note(0, 1000)}});
        synth->mixTracks(tracks);
        synth->mix(player);
        listen(*synth, 1000);
        EXPECT_THAT(listen(*synth, 1),
                    ElementsAre(FloatNear(left * Level, 0.001f), FloatNear(right * Level, 0.001f)));
    }
}

TEST(Synth, FollowsANewMapWithItsSettingsAndFadesInOnlyWhilePlaying) {
    const auto synth = synthOf({{note(0, 1000)}});
    synth->mixTracks({{.volume = 0.5}});
    synth->setSpeed(Speed(0.5));
    // Half a second of the music is over when the map changes.
    left(*synth, Rate);
    synth->setSync(mapOf(2));

    const Signal sound = left(*synth, 4 * Rate);
    // The fade is half done at frame 7500 and over by frame 16000. The level it reaches is Level /
    // 2, as the track's volume outlives the change of map.
    EXPECT_NEAR(sound[7500], Level / 4, 0.001);
    EXPECT_NEAR(sound[16000], Level / 2, 0.001);
    // The position stays at 0.5 s rather than at its tick. The note now ends at 2 s, and the 1.5 s
    // left take 30000 frames at half speed.
    EXPECT_THAT(edges(sound), ElementsAre(at(0), at(3 * Rate)));
    EXPECT_EQ(synth->getTotalSamples(), 20 * Rate);

    synth->pause();
    synth->setSync(mapOf(4));
    synth->play();
    // The note now lasts until 4 s and still sounds here, at its full level from the first frame.
    EXPECT_NEAR(left(*synth, 1)[0], Level / 2, 0.001);
}

} // namespace
