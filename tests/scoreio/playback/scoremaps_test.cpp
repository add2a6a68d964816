/*
 * Covers the data that a score derives for playback and analysis: the metronome track, the default
 * sync points, the pulse map and the event map. Small scores from ScoreBuilder pin exact positions
 * and times, a stored score is then damaged value by value to show that the results stay finite,
 * and oversized scores must be refused with ScoreIOErr before they are unrolled. Event and pulse
 * maps are cached in the score and handed out as shared pointers, so the order of edits and
 * requests matters.
 */
#include "scoreio/model/score.h"

#include <functional>

#include <gmock/gmock.h>

#include "scoreio/errors.h"
#include "scoreio/limits.h"
#include "support/fullscore.h"
#include "support/scorebuilder.h"

namespace {

using namespace scoreio;
using fixtures::ScoreBuilder;
using nlohmann::json;
using testing::ElementsAre;
using testing::FieldsAre;

TEST(ScoreMaps, TheMetronomeClicksOnEveryBeatOfTheDenominator) {
    // A beat of the last signature is shorter than a tick.
    Score score = ScoreBuilder().bars(1, "2/4").bars(1, "0/4").bars(1, "2/7").bars(1, "8/64").build();
    const std::shared_ptr<const EventMap> map = score.getMetronomeMap(76, 77);
    EXPECT_EQ(map->resolution, 48);
    ASSERT_EQ(map->tracks.size(), 1);

    // FieldsAre goes by declaration order and needs a matcher for each field, so a new field in
    // Event has to be added here too.
    const auto click = [](int key, int bar, double pos, double dur) {
        return FieldsAre(128, 1, key, 127, bar, pos, dur, 0, 0, testing::IsEmpty(), testing::IsEmpty());
    };
    // Key 76 marks the first beat of a bar and 77 the others, and the empty 0/4 bar gets no click.
    // In 2/7 the bar is 13 ticks and a beat 6, both rounded down, so a third click fits at 36. The
    // 8/64 bar has a single click that fills its 6 ticks.
    EXPECT_THAT(map->tracks[0].events,
                ElementsAre(click(76, 0, 0, 12), click(77, 0, 12, 12), click(76, 2, 24, 6),
                            click(77, 2, 30, 6), click(77, 2, 36, 6), click(76, 3, 37, 6)));
}

TEST(ScoreMaps, TheDefaultSyncHasAPointAtEveryLaterTempoMark) {
    // The default tempo is 120 quarters a minute, so a 4/4 bar lasts 2 seconds. In the last case
    // the point at tick 120 comes from a mark that repeats tempo 60: the mark counts, not the
    // change. An empty signature keeps the one before it, so that bar adds 36 ticks and 3 seconds.
    const std::pair<Score, const char*> cases[] = {
        {Score(), R"([{"t":0,"b":0},{"t":0,"b":0}])"},
        {ScoreBuilder().bars(1, "").build(), R"([{"t":0,"b":0},{"t":2,"b":48}])"},
        {ScoreBuilder().bars(2, "3/4", 90).build(), R"([{"t":0,"b":0},{"t":4,"b":72}])"},
        {ScoreBuilder().bars(1).bars(2, "6/8", 60).bars(1, "", 60).build(),
         R"([{"t":0,"b":0},{"t":2,"b":48},{"t":8,"b":120},{"t":11,"b":156}])"},
    };
    for (auto [score, points] : cases) {
        const json sync = score.getDefaultSync().serialize();
        EXPECT_EQ(sync["points"], json::parse(points));
        EXPECT_EQ(sync["totalTime"], sync["points"].back()["t"]);
    }
}

TEST(ScoreMaps, PulsesFollowTheTempoAndHoldThePitchedNotes) {
    ScoreBuilder builder(1440);
    // The bars last 1, 0.5 and 4 seconds. The first two share a tempo and form one region although
    // each has its own mark.
    builder.bars(1, "4/4", 240).bars(1, "2/4", 240).bars(1, "4/4", 60);
    builder.track().play({60}, 96);
    builder.play({-5, 60}, 48);
    builder.track("drum").play({37}, 1);
    const std::shared_ptr<const PulseMap> map = builder.build().getPulseMap();

    EXPECT_EQ(map->resolution, 96);
    // A pulse is 1/96 of a whole note, here 1440 / 96 = 15 ticks, and the 3600 ticks of the score
    // make 240 pulses.
    EXPECT_EQ(map->pulseLength, 15);
    EXPECT_EQ(map->totalTime, 5.5);
    EXPECT_THAT(map->regions, ElementsAre(FieldsAre(0, 0, 144, 1.5), FieldsAre(144, 1.5, 240, 5.5)));
    ASSERT_EQ(map->pulses.size(), 240);
    EXPECT_DOUBLE_EQ(map->pulses[120].time, 1.25);
    // Pulse 168 lies 24 pulses into the slow region: 1.5 + 24/96 * 4 = 2.5 seconds.
    EXPECT_DOUBLE_EQ(map->pulses[168].time, 2.5);

    const auto near = [](const std::vector<float>& chroma) {
        return testing::Pointwise(testing::FloatEq(), chroma);
    };
    // A note also sounds in the next three pitch classes up the circle of fifths, each weaker by a
    // factor of 2.2.
    const float fifth = 1 / 2.2f;
    const float ninth = fifth * fifth;
    EXPECT_THAT(map->pulses[0].chroma, near({1, 0, ninth, 0, 0, 0, 0, fifth, 0, ninth * fifth, 0, 0}));
    // Key -5 wraps to pitch class 7. Where two notes reach the same class the stronger value
    // counts and they are not summed, so class 7 stays at 1.
    EXPECT_THAT(map->pulses[2].chroma, near({1, 0, fifth, 0, ninth * fifth, 0, 0, 1, 0, ninth, 0, 0}));
    // The drum note lasts far beyond this pulse, so the zeros show that drums are left out of the
    // chroma.
    EXPECT_THAT(map->pulses[3].chroma, testing::Each(0));
}

TEST(ScoreMaps, AreKeptUntilATempoChangeAndOutliveIt) {
    Score score = ScoreBuilder().bars(1).build();
    const auto events = score.getEventMap();
    const auto pulses = score.getPulseMap();
    // Changing the resolution does not discard the cached maps; it takes effect once the tempo
    // change below forces new ones.
    score.setResolution(96);
    EXPECT_EQ(score.getEventMap(), events);
    EXPECT_EQ(score.getPulseMap(), pulses);

    score.addTempoChange(0, 60);
    EXPECT_EQ(score.getEventMap()->resolution, 96);
    EXPECT_EQ(score.getPulseMap()->totalTime, 4);
    // The old map belongs to its holder as well and keeps its 2 seconds.
    EXPECT_EQ(pulses->totalTime, 2);
}

// Adds up every number that is derived from the score, so that one that is not finite shows.
double sumOfMaps(Score& score) {
    double sum = 0;
    for (const SyncPoint& point : score.getDefaultSync().points) sum += double{point.t} + point.b;
    for (const auto& map : {score.getEventMap(), score.getMetronomeMap(1, 2)}) {
        for (const EventMapTrack& track : map->tracks) {
            for (const Event& event : track.events) {
                sum += event.posTicks + event.durTicks + event.letRingTicks;
                for (const EventPitchAlt& point : event.pitchAlt) sum += double{point.pos} + point.val;
            }
        }
    }
    for (const Pulse& pulse : score.getPulseMap()->pulses) sum += pulse.time;
    // A NaN survives any further addition and an infinity can only stay or become NaN, so one test
    // of the total covers each term.
    return sum + score.getPulseMap()->totalTime;
}

TEST(ScoreMaps, StayFiniteWhicheverValueOfTheStoredScoreIsDamaged) {
    Score sound(json::parse(fixtures::fullScoreText()));
    std::vector<Beat>& beats = sound.tracks[0].patterns[0].beats;
    beats[0].addModifier("slide", "inUp");
    beats[0].addBendToNote(0, "bend", 1);
    beats[0].modifiers.erase(beats[0].modifiers.begin());
    beats.push_back(beats[0]);
    // A beat without length puts a zero where relative positions within a note are worked out.
    beats[1].durTicks = 0;

    const json stored = sound.serialize();
    // Each value goes into each field whatever its type, so the list mixes wrong types, malformed
    // signatures, integer limits and a number too small for a normal float.
    const json values = R"([null,0,1,-1,1e-40,2147483647,-2147483648,9223372036854775807,-9223372036854775808,
        "3","/","4/0","-3/4","3/-4","1/4096","2147483647/1","grace",[]])"_json;
    const json leaves = stored.flatten();
    // Flattening yields only the leaves, so whole lists that are to be replaced have to be named
    // here.
    std::vector<std::string> paths = {"/resolution", "/bars", "/mixer/tracks", "/tracks/0/patterns"};
    for (const auto& [path, value] : leaves.items()) {
        if (path.starts_with("/bars/0") || path.starts_with("/tracks/0/pattern")) paths.push_back(path);
    }
    for (const std::string& path : paths) {
        for (const json& value : values) {
            json damaged = stored;
            damaged[json::json_pointer(path)] = value;
            // Built outside the try block: damaged values must load without an exception, and only
            // the making of the maps may refuse them.
            Score score(damaged);
            try {
                EXPECT_TRUE(std::isfinite(sumOfMaps(score))) << path << " = " << value;
            } catch (ScoreIOErr error) {
                EXPECT_EQ(error, ScoreIOErr::Read);
                EXPECT_TRUE(value == "2147483647/1" || value > 1e9 || value < -1e9) << path << " = " << value;
            }
        }
    }
}

TEST(ScoreMaps, APatternWithoutLengthIsPlayedOnce) {
    ScoreBuilder builder;
    builder.bars(2).track().play({60}, 4);
    Score score = builder.build();
    // A repeat would advance by 0 ticks and never reach the end of the placement.
    score.tracks[0].patterns[0].durTicks = 0;
    EXPECT_EQ(score.getEventMap()->tracks[0].events.size(), 1);
}

TEST(ScoreMaps, APlacementPlaysNothingPastTheLastBar) {
    ScoreBuilder builder;
    builder.bars(2).track().play({60}, 4);
    Score score = builder.build();
    score.tracks[0].patterns[0].durTicks = score.resolution / 4;
    score.tracks[0].patternRefs[0].durTicks *= 1000;
    // Two bars hold 96 ticks and a pass takes 48 / 4 = 12, so 8 passes fit, however long the
    // placement claims to be.
    EXPECT_EQ(score.getEventMap()->tracks[0].events.size(), 8);
}

TEST(ScoreMaps, RefuseAScoreThatUnrollsToAnAbsurdSize) {
    // Each entry overloads another quantity: notes, passes, bend points or text. The entry without
    // notes makes no events, so counting those alone would let it run, and tied passes merge into
    // one event whose effects or bend points would still pile up.
    const std::pair<int64_t, std::function<void(Beat&)>> loops[] = {
        {3'000'000, [](Beat& beat) { beat.addNote({}); }},
        {MaxEvents + 1, [](Beat&) {}},
        {1'000'000'000'000, [](Beat& beat) { beat.notes.clear(); }},
        {100'000, [](Beat& beat) { beat.addBendToNote(0, "bend", 1, std::vector<PitchAlt>(100'000)); }},
        {100'000,
         [](Beat& beat) {
             beat.addEffect(std::string(1'000'000, 'x'));
             beat.addLinkToNote(0, "tie");
         }},
        {1'000'000,
         [](Beat& beat) {
             beat.addBendToNote(0, "bend", 1);
             beat.addLinkToNote(0, "tie");
         }},
    };
    for (const auto& [passes, change] : loops) {
        ScoreBuilder builder;
        change(builder.bars(1).track().play({60}, 1));
        Score score = builder.build();
        // A placement plays nothing past the last bar, so that bar is made as long as a signature can.
        score.bars[0].timeSig = "2147483647/1";
        score.tracks[0].patternRefs[0].durTicks *= passes;
        EXPECT_THROW(score.getEventMap(), ScoreIOErr);
    }

    // Two bars of 3,000,000 beats would need 6,000,000 clicks.
    Score longBars = ScoreBuilder().bars(2, "3000000/4").build();
    EXPECT_THROW(longBars.getMetronomeMap(1, 2), ScoreIOErr);
    EXPECT_THROW(longBars.getPulseMap(), ScoreIOErr);

    ScoreBuilder longSignature;
    // Each later bar takes over the signature, so a text of a million characters would be stored
    // about a thousand times.
    EXPECT_THROW(longSignature.bars(1, std::string(1'000'000, '4')).bars(1000, "").build(), ScoreIOErr);
}

} // namespace
