/*
 * Checks what a format reader builds from the bars, beats, chords and lyrics it is given. The
 * tests fill a TestReader through play(), addBeat(), addLyrics() and its bar fields, call finish()
 * and inspect the score; the first three call single steps without finishing. With the resolution
 * of 48 a whole note lasts 48 ticks and a quarter 12, which is the key to the positions expected
 * here.
 */
#include <gmock/gmock.h>

#include "support/testreader.h"

namespace {

using namespace scoreio;
using fixtures::TestReader;
using testing::ElementsAre;

// The beats of a pattern as "position+duration", with the first letter of a type other than "chord".
std::string rhythmOf(const Pattern& pattern) {
    std::string text;
    for (const Beat& beat : pattern.beats) {
        if (!text.empty()) text += ' ';
        if (beat.type != "chord") text += beat.type.front();
        text += std::to_string(beat.posTicks) + '+' + std::to_string(beat.durTicks);
    }
    return text;
}

// The arguments are note value, dots and tuplet. An eighth triplet takes 48 / 8 * 2 / 3 = 4 ticks
// and needs nothing finer. A dotted 32nd is 3/64 of a whole note, and 192 is the first doubling of
// 48 that makes it whole, at 9 ticks.
TEST(ReaderBase, RaisesTheResolutionUpToALimit) {
    TestReader reader(0);
    reader.updateResolution(0, 5, 7);
    reader.updateResolution(8, 0, 3);
    EXPECT_EQ(reader.result.resolution, 48);
    reader.updateResolution(32, 1, 0);
    EXPECT_EQ(reader.result.resolution, 192);
    // Only missing factors are multiplied in: 192 already holds one 3, so the 9 adds one more, and
    // the result is 192 * 3 * 25 * 7 * 11 * 13 * 19 * 23. It no longer fits in 32 bits.
    for (const int tuplet : {9, 25, 7, 11, 13, 19, 23}) reader.updateResolution(4, 0, tuplet);
    EXPECT_EQ(reader.result.resolution, 6'299'092'800);

    EXPECT_THROW(reader.updateResolution(4, 0, 2'147'483'647), ScoreIOErr);
    EXPECT_THROW(reader.updateResolution(4, 64, 0), ScoreIOErr);
    EXPECT_THROW(reader.play({}, 1e30), ScoreIOErr);
    // Refused requests must leave the resolution as it was.
    EXPECT_EQ(reader.result.resolution, 6'299'092'800);
}

// The two tunings, a semitone apart, lie on either side of the border between bass and lead. The
// drum flag outweighs the tuning and removes the transposition, while a track without strings gets
// a percussion clef but keeps -12.
TEST(ReaderBase, TellsTheKindOfTrackFromItsTuning) {
    TestReader reader(0, 0);
    const auto kindOf = [&](const std::vector<int>& tuning, bool isDrum) {
        const Track& track = reader.addTrack("Part", tuning, isDrum);
        return track.type + ' ' + track.staves[0].clefs[0].type + ' ' + std::to_string(track.transpose);
    };
    EXPECT_EQ(kindOf({34, 39}, false), "bass bass -12");
    EXPECT_EQ(kindOf({35, 40}, false), "lead treble -12");
    EXPECT_EQ(kindOf({35, 40}, true), "drum percussion 0");
    EXPECT_EQ(kindOf({}, false), "standard percussion -12");
}

TEST(ReaderBase, FillsTheMixerWithWhatTheTracksGive) {
    TestReader reader(0, 2);
    // A volume of 0 is a given value and must not be replaced by the default of 1.
    reader.result.tracks[0].volume = 0;
    reader.result.tracks[1].pan = -1;
    reader.fillMixerTracks();
    std::string mixer;
    utils::writeJSON(mixer, reader.result.mixer.tracks);
    EXPECT_EQ(mixer, R"([{"volume":0,"pan":0,"mute":false},{"volume":1,"pan":-1,"mute":false}])");
}

// A place is bar, voice and track, with zeros for what is left out. Bar 1 starts at 48 and lasts
// 36 ticks in 3/4; bar 2 inherits that and runs from 84 to 120. In bar 1 the first voice goes
// 48+9, 57+4, 61+0 and the second 48+6, 54+24, and the pattern merges them by position.
TEST(Patterns, BeatsFollowOneAnotherWithinTheirVoiceAndBar) {
    TestReader reader(3);
    reader.bars[1].timeSig = "3/4";
    reader.play({0}, 4, {0});
    reader.play({1}, 8, {0}).dots = 1;
    reader.play({1}, 8, {0}).tuplet = Tuplet(3, 2);
    reader.play({1}, 0);
    reader.play({1, 1}, 8);
    reader.play({1, 1}, 2, {0});
    reader.play({2}, 2);
    reader.play({2, 1}, 1);

    Beat graced;
    graced.type = "chord";
    graced.noteValue = 4;
    graced.notes.resize(1);
    // The three grace notes become one beat of three notes before the main one, at the same
    // position. It lasts 3 ticks, the length of the sixteenth among them.
    graced.graceNotes = {{.noteValue = 32}, {.noteValue = 16}, {}};
    reader.addBeat(graced, 0, 2, 0, 0);

    const Score& score = reader.finish();
    const Pattern& pattern = score.tracks[0].patterns[0];
    // The pickup ends at the bar line, and the second voice of the last bar is dropped.
    EXPECT_EQ(rhythmOf(pattern), "36+12 48+9 r48+6 54+24 57+4 r61+0 r84+24 g108+3 108+12");
    EXPECT_EQ(pattern.beats[7].notes.size(), 3);
    EXPECT_EQ(pattern.durTicks, 120);
    EXPECT_EQ(score.totalTicks, 120);
}

// Bar 1 ends up with 110, the last tempo in the first track, although the second track goes on to
// 130. Bar 2 asks for 110 again, which is no change and is stored as 0.
TEST(Patterns, BarsTakeThePiecesDefaultsAndTheirLastTempoChange) {
    TestReader reader(3, 2);
    reader.tempo = 90;
    reader.key = -2;
    reader.keyMinor = 1;
    reader.tripletFeel = 8;
    reader.bars[2].tripletFeel = 16;
    reader.play({1}, 2).bpm = 100;
    reader.play({1}, 2).bpm = 110;
    reader.play({1, 0, 1}, 2).bpm = 120;
    reader.play({1, 0, 1}, 2).bpm = 130;
    reader.play({2}, 1).bpm = 110;

    const std::vector<Bar>& bars = reader.finish().bars;
    EXPECT_THAT((std::array{bars[0].bpm, bars[1].bpm, bars[2].bpm}), ElementsAre(90, 110, 0));
    EXPECT_THAT((std::array{bars[1].tripletFeel, bars[2].tripletFeel}), ElementsAre(8, 16));
    EXPECT_EQ(bars[2].key, Key(-2, "m"));
}

// Chords are given to the second track and lyrics to the third, yet both layouts refer to index 0,
// because tracks without content are left out and the rest are numbered anew. The repeated "Am"
// shares one definition, and the bar played twice gives one reference of 96 ticks over a
// progression of 48.
TEST(Patterns, OnlyCompanionTracksWithContentRemain) {
    TestReader reader(3, 3);
    reader.bars[1].repeatStart = true;
    reader.bars[1].repeatCount = 1;
    for (const char* name : {"Am", "C", "Am"}) reader.play({1, 0, 1}, 4, {0}).chord.make().name = name;
    reader.play({0, 0, 2}, 1, {0});
    reader.addLyrics("la", 2, 0);

    const Score& score = reader.finish();
    ASSERT_EQ(score.chords.size(), 1);
    EXPECT_EQ(score.chords[0].str(),
              R"({"id":0,"name":"Guitar Chords","progs":[{"id":0,"name":"Chord Prog 2","chordRefs":[)"
              R"({"chordId":0,"posTicks":0},{"chordId":1,"posTicks":12},{"chordId":0,"posTicks":24}],)"
              R"("durTicks":48}],"progRefs":[{"ref":0,"posTicks":48,"durTicks":96,"startTicks":0}],)"
              R"("tuning":[40,45,50,55,59,64],"chordDefs":[{"id":0,"name":"Am"},{"id":1,"name":"C"}]})");
    ASSERT_EQ(score.lyrics.size(), 1);
    EXPECT_EQ(score.lyrics[0].name, "Guitar Lyrics");
    EXPECT_EQ(score.tracks[0].layout.str(), R"({"notation":"tab"})");
    EXPECT_EQ(score.tracks[1].layout.str(), R"({"notation":"tab","chordsRef":0})");
    EXPECT_EQ(score.tracks[2].layout.str(), R"({"notation":"tab","lyricsRef":0})");
}

// The order of play is 0 1 0 1. "lo" skips the rest and falls on tick 36 of 48, hence 0.75. Both
// voices of bar 1 start together, so their words are joined into "wide world". The second verse
// begins at bar 1, so its word waits until tick 144, and syllables left without a beat are
// dropped.
TEST(Lyrics, EachPassSingsTheNextVerse) {
    TestReader reader(2);
    reader.bars[1].repeatCount = 1;
    reader.play({0}, 2, {0});
    reader.play({0}, 4);
    reader.play({0}, 4, {0});
    reader.play({1}, 1, {0});
    reader.play({1, 1}, 2, {0});
    reader.addLyrics("Hel-lo wide world unsung", 0, 0);
    reader.addLyrics("Bye", 0, 1);
    reader.addLyrics("No such track", 2'000'000'000, 0);

    std::string lines;
    utils::writeJSON(lines, reader.finish().lyrics.at(0).lines);
    EXPECT_EQ(
        lines,
        R"([{"posTicks":0,"durTicks":48,"words":[{"text":"Hel-","posPct":0},{"text":"lo","posPct":0.75}]},)"
        R"({"posTicks":48,"durTicks":48,"words":[{"text":"wide world","posPct":0}]},)"
        R"({"posTicks":144,"durTicks":48,"words":[{"text":"Bye","posPct":0}]}])");
}

} // namespace
