/*
 * Checks how a written score becomes timed playback events. A case writes beats through a
 * ScoreBuilder, the score is turned into an event map, and describe() flattens one track of it
 * into a line of text that is compared with the expected one. The default resolution is 48 ticks
 * to a whole note, so a quarter is 12 ticks, an eighth 6 and a sixteenth 3. Later tests set fields
 * on the built score directly, for swing, pattern references and mixer values.
 */
#include "scoreio/playback/eventwriter.h"

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "support/scorebuilder.h"

namespace {

using namespace scoreio;
using fixtures::ScoreBuilder;

// Each event as "key@position+length", followed by whatever else is not at its usual value.
std::string describe(Score score, int track = 0) {
    std::ostringstream text;
    // The default of six significant digits would print a position such as 1049848800 in rounded,
    // exponential form.
    text.precision(12);
    for (const Event& event : score.getEventMap()->tracks.at(track).events) {
        if (text.tellp() > 0) text << ", ";
        text << event.key << '@' << event.posTicks << '+' << event.durTicks;
        if (event.barIndex != 0) text << " bar" << event.barIndex;
        // 79 is the velocity of a beat that no dynamics mark has reached.
        if (event.velocity != 79) text << " v" << event.velocity;
        if (event.letRingTicks != 0) text << " ring" << event.letRingTicks;
        // The delay is in seconds, so 0.025 shows as 25ms.
        if (event.delay != 0) text << ' ' << std::lround(event.delay * 1000) << "ms";
        for (const EventEffect& effect : event.effects) text << " '" << effect.type << "'";
        for (const EventPitchAlt& point : event.pitchAlt)
            text << " (" << point.pos << ' ' << point.val << ')';
    }
    return text.str();
}

struct Case {
    const char* name;
    std::function<void(ScoreBuilder&)> write;
    const char* events;
};

void check(const std::vector<Case>& cases) {
    for (const Case& each : cases) {
        // A fresh builder for each case puts its first beat at tick 0 and keeps dynamics and ties
        // from leaking between cases.
        ScoreBuilder builder;
        each.write(builder.bars(2).track());
        EXPECT_EQ(describe(builder.build()), each.events) << each.name;
    }
}

TEST(EventWriter, LoudnessAndTiming) {
    check({
        {"dynamics last until the next mark, also one on a rest",
         [](ScoreBuilder& b) {
             // "ff" gives 111 and a ghost note half of that, rounded down to 55. The "ppp" on the
             // rest still reaches the next note as 15, and "sfz" returns to 79 instead of keeping
             // the 15.
             b.play({60}, 4).dynamics = "ff";
             b.play({61, 62}, 4).notes[1].ghost = true;
             b.rest(4).dynamics = "ppp";
             b.play({63}, 4);
             b.play({64}, 4).dynamics = "sfz";
         },
         "60@0+12 v111, 61@12+12 v111, 62@12+12 v55, 63@36+12 v15, 64@48+12 bar1"},
        {"a grace note ends where its beat starts, and belongs to that bar",
         [](ScoreBuilder& b) {
             // The grace note sounds from 42 to 48, which lies in bar 0, but reports bar 1, where
             // it is written.
             b.at(48).play({59}, 8).type = "grace";
             b.at(48).play({60}, 4);
         },
         "59@42+6 bar1, 60@48+12 bar1"},
        {"notes ring for the length of the last let-ring beat after them",
         [](ScoreBuilder& b) {
             // The effect names note 5 of a one-note beat, yet the beats ring. The run ends with
             // the quarter, so the two eighths ring for its 12 ticks and the quarter itself gets
             // none.
             for (const int value : {8, 8, 4}) b.play({60}, value).addEffectToNote(5, "letRing");
             b.play({61}, 8);
             b.play({62}, 8).addEffect("letRing");
             // The rest does not break the run: the note before it rings for the 3 ticks of the
             // sixteenth that follows.
             b.rest(8);
             b.play({63}, 16).addEffect("letRing");
         },
         "60@0+6 ring12, 60@6+6 ring12, 60@12+12, 61@24+6, 62@30+6 ring3, 63@42+3"},
        {"a beat longer than a half note ends the ringing",
         [](ScoreBuilder& b) {
             // The whole note closes the first run, so both notes before it ring for its 48 ticks,
             // and it opens a new one, ringing for the 6 ticks of the last eighth. The half note
             // is not long enough to do this.
             for (const int value : {8, 2, 1, 8}) b.play({60}, value).addEffect("letRing");
         },
         "60@0+6 ring48, 60@6+24 ring48, 60@30+48 ring6, 60@78+6 bar1"},
        {"strums delay the notes, and a brush wins over an arpeggio",
         [](ScoreBuilder& b) {
             // Each further note of the strum waits another 25 ms, starting from the lowest note
             // here and from the highest for the upward brush below.
             b.play({60, 61, 62}, 4).addModifier("arpeggio", "dn");
             Beat& beat = b.play({60, 61, 62}, 4);
             beat.addModifier("arpeggio", "dn");
             beat.addModifier("brush", "up");
         },
         "60@0+12, 61@0+12 25ms, 62@0+12 50ms, 60@12+12 50ms, 61@12+12 25ms, 62@12+12"},
        {"effects reach the notes that they name",
         [](ScoreBuilder& b) {
             Beat& beat = b.play({60, 61}, 4);
             beat.notes[1].dead = true;
             beat.addModifierToNote(0, "volume", "other");
             beat.addModifier("volume", "inOut");
             // Staccato keeps 0.6 of the length, so 12 ticks become 7.2, for the named note alone.
             beat.addModifierToNote(0, "staccato");
             beat.addEffectToNote(1, "vibrato");
             beat.addEffect("palmMute");
         },
         "60@0+7.2 'palmMute' '', 61@0+12 'vibrato' 'palmMute' 'dead' 'volumeInOut'"},
    });
}

TEST(EventWriter, TiesBendsAndSlides) {
    check({
        {"a chain of ties merges into the first note on that string of that voice",
         [](ScoreBuilder& b) {
             b.play({60, 64}, 4).addLinkToNote(0, "tie");
             // Only the 64 is tied here and in the next beat, so it grows to 12 + 12 + 6 = 30
             // ticks while the 60 is struck again. The tie on the very first beat has nothing
             // before it and leaves that note as it is.
             b.play({60, 64}, 4).addLinkToNote(1, "tie");
             b.play({62, 64}, 8).links = {{.type = "hopo", .index = 0}, {.type = "tie", .index = 1}};
             // This tie merges nothing: the 62 at 24 and the 62 at 30 stay two events.
             b.play({62}, 8).addLinkToNote(AllNotes, "tie");
             // Voice 1 has no earlier note to join, so its tied 62 is played as a note of its own.
             b.at(36, 1).play({62}, 8).addLinkToNote(0, "tie");
         },
         "60@0+12, 64@0+30, 60@12+12, 62@24+6, 62@30+6, 62@36+6"},
        {"tied bends share the merged length",
         [](ScoreBuilder& b) {
             // The two bends get equal halves of the merged 48 ticks, whatever the lengths of
             // their beats. The first spans 0 to 0.5 and the second 0.5 to 1, and the point (0.5
             // 2) where they meet appears once. The last beat has no bend and adds length only.
             b.play({60}, 4).addBendToNote(0, "bend", 2, {{0, 0}, {1, 2}});
             Beat& release = b.play({60}, 4);
             release.addBendToNote(0, "bend", 2, {{0, 2}, {0.5, 2}, {1, 0}});
             release.addLinkToNote(0, "tie");
             b.play({60}, 2).addLinkToNote(0, "tie");
         },
         "60@0+48 (0 0) (0.5 2) (0.75 2) (1 0)"},
        {"slides take a sixteenth note, and at most half of the note",
         [](ScoreBuilder& b) {
             b.play({60}, 4).addModifier("slide", "inUp");
             // A sixteenth is 3 ticks, a quarter of the 12-tick note above. This note is just 3
             // ticks long, so its slide is held to half of it.
             b.play({60}, 16).addModifier("slide", "inDn");
             b.play({60}, 4).addModifier("slide", "outDn");
             Beat& shortened = b.play({60}, 2);
             shortened.addModifier("slide", "outUp");
             // The slide still starts at 1 - 3/24 = 0.875, a share of the written 24 ticks and not
             // of the shortened 14.4.
             shortened.addModifier("staccato");
         },
         "60@0+12 (0 -2) (0.25 0) (1 0), 60@12+3 (0 2) (0.5 0) (1 0), 60@15+12 (0 0) (0.75 0) (1 -2), "
         "60@27+14.4 (0 0) (0.875 0) (1 2)"},
        {"a slide to the next note is added onto a bend",
         [](ScoreBuilder& b) {
             // The bend is interpolated to 1.5 at 0.5. It still holds 2 at the end, where the 3
             // semitones up to the next note bring it to 5.
             b.play({60}, 4).addBendToNote(0, "bend", 2, {{0, 0}, {0.25, 1}, {0.75, 2}});
             b.play({63}, 4).addLinkToNote(0, "slide");
         },
         "60@0+12 (0 0) (0.25 1) (0.5 1.5) (0.75 2) (1 5), 63@12+12"},
        {"the whammy bar is not played", [](ScoreBuilder& b) { b.play({60}, 4).addWhammy("dive", 2); },
         "60@0+12"},
    });
}

TEST(EventWriter, SwingsTheNoteValueOfEachBar) {
    ScoreBuilder builder;
    builder.bars(3, "1/4").track();
    for (const int value : {8, 8, 16, 16, 8, 8, 8}) builder.play({60}, value);
    Score score = builder.build();
    // Swing splits a pair of the given note value two to one: eighths of 6 + 6 ticks become 8 + 4,
    // and in the next bar sixteenths of 3 + 3 become 4 + 2, while the eighth there keeps its 6.
    score.bars[0].tripletFeel = 8;
    score.bars[1].tripletFeel = 16;
    EXPECT_EQ(describe(score),
              "60@0+8, 60@8+4, 60@12+4 bar1, 60@16+2 bar1, 60@18+6 bar1, 60@24+6 bar2, 60@30+6 bar2");
}

TEST(EventWriter, KeepsTicksBeyond32Bits) {
    // The resolution alone exceeds 32 bits. Two eighths span 1574773200 ticks, which swing divides
    // into 1049848800 and 524924400.
    ScoreBuilder builder(6'299'092'800);
    builder.bars(1).track().play({60}, 8);
    builder.play({60}, 8);
    Score score = builder.build();
    score.bars[0].tripletFeel = 8;
    EXPECT_EQ(describe(score), "60@0+1049848800, 60@1049848800+524924400");
}

TEST(EventWriter, ReferencesPlayAStretchOfTheirPatternAndRepeatIt) {
    ScoreBuilder builder;
    builder.bars(4).track().play({60}, 2).addLinkToNote(0, "tie");
    builder.play({62}, 2).dynamics = "p";
    Score score = builder.build();
    score.tracks[0].patterns[0].durTicks = 48;
    score.tracks[0].patternRefs.clear();
    // Starting 20 ticks in skips the 60, which began earlier, and places the 62 at 24 - 20 = 4.
    // The second pass starts at 28, where the tied 60 extends that 62 to 48 ticks, and its own 62
    // follows at 52.
    score.addPatternRef(0, 0, 0, 20, 76);
    // The "p" heard under the first reference still holds here, hence velocity 47 on a note
    // written before the mark.
    score.addPatternRef(0, 0, 96, 0, 24);
    score.addPatternRef(0, 0, 120, 25, 72);
    // The tie joins the second pass to the first, but not one reference to another.
    EXPECT_EQ(describe(score), "62@4+48 v47, 62@52+24 bar1 v47, 60@96+24 bar2 v47");
}

TEST(EventWriter, EachTrackHasItsOwnSoundLoudnessAndMixerValues) {
    ScoreBuilder builder;
    builder.bars(1).track().play({60}, 4).dynamics = "fff";
    Beat& beat = builder.track("drum", 9).play({35}, 4);
    beat.addEffect("palmMute");
    // The position is stored as a float, so 0.1f shows its rounding error once it is widened for
    // the text below.
    beat.addBendToNote(0, "bend", 1, {{0.1f, 1}});
    Score score = builder.build();
    score.getMixerForTrack(1) = {.volume = 0.5, .pan = -1, .mute = true};

    const std::shared_ptr<const EventMap> map = score.getEventMap();
    EXPECT_EQ(map->resolution, 48);
    EXPECT_EQ(map->tracks.at(0).str(), map->tracks.at(0).toJSON().dump());
    EXPECT_EQ(
        map->tracks.at(1).str(),
        R"({"events":[{"barIndex":0,"delay":0.0,"durTicks":12.0,"effects":[{"type":"palmMute"}],"key":35,)"
        R"("letRingTicks":0.0,"midiBank":128,"midiPreset":9,"pitchAlt":[{"pos":0.10000000149011612,)"
        R"("val":1.0}],"posTicks":0.0,"velocity":79}],"mute":true,"pan":-1.0,"volume":0.5})");

    const Event& event = map->tracks[1].events[0];
    // The result points into the event's own effects, so it is valid only as long as the map is
    // held.
    EXPECT_EQ(findEffect("palmMute", event), event.effects.data());
    EXPECT_EQ(findEffect("vibrato", event), nullptr);
}

} // namespace
