/*
 * Exercises the editing side of the score model: each test starts from an empty Score, adds
 * tracks, patterns, chords or lyrics through its methods, and reads the result back through
 * getters, fields or serialised text. References between parts are plain indexes into lists, so
 * much of what is checked is that ids, names and references still agree after an insertion or a
 * removal. Out-of-range arguments are part of the contract too: depending on the method they yield
 * null, an empty value, no change or an exception.
 */
#include "scoreio/model/score.h"

#include <gmock/gmock.h>

#include "support/scorebuilder.h"

namespace {

using namespace scoreio;
using testing::ElementsAre;
using testing::Field;

TEST(ScoreEditing, NewTracksSuitTheirInstrument) {
    Score score;
    score.addTrack("drum", {Stave(0, {})});
    score.addTrack("bass", {Stave(0, {34, 39})}, -12);
    // The clef follows the track type and not the pitch: a "standard" track gets a treble clef
    // even with its one string tuned to 35.
    score.addTrack("standard", {Stave(0, {35})});

    std::vector<std::string> tracks;
    for (const Track& track : score.tracks) {
        std::ostringstream text;
        text << track.id << ' ' << track.name << ' ' << track.midiBank << ':' << track.midiPreset << ' '
             << track.layout.notation << ' ' << track.staves[0].clefs.at(0).type << ' ' << track.transpose;
        tracks.push_back(text.str());
    }
    EXPECT_THAT(tracks, ElementsAre("0 Track 1 128:0 drum percussion 0", "1 Track 2 0:24 tab bass -12",
                                    "2 Track 3 0:24 standard treble 0"));
    EXPECT_EQ(score.mixer.tracks.size(), 3);
    EXPECT_EQ(score.getTuningAtString(1, 0, 1), 39);
    // Strings count from 0 in tuning order, so string 2 is one past the end of {34, 39} and reads
    // as 0 instead of throwing.
    EXPECT_EQ(score.getTuningAtString(1, 0, 2), 0);
    EXPECT_EQ(score.getTrackType(3), "");
    EXPECT_THROW(score.getStave(0, 1), std::out_of_range);
}

TEST(ScoreEditing, ClefsAreKeptOnlyWhereTheyChange) {
    Score score;
    score.addTrack("lead", {Stave(0, {40})});
    // The clef at bar 2 repeats the one in force and is dropped. The one at bar 3 has the same
    // type but another annotation, which is enough to count as a change.
    for (const Clef& clef : {Clef("bass", 0), Clef("bass", 2), Clef("bass", 3, "8vb")})
        score.addClef(clef, 0, 0);
    EXPECT_EQ(score.getStave(0, 0).serialize()["clefs"],
              R"([{"type":"bass","barId":0},{"type":"bass","barId":3,"annotation":"8vb"}])"_json);
}

TEST(ScoreEditing, FindsTheBarAtAPosition) {
    EXPECT_EQ(Score().getBarAtTicks(0), nullptr);
    const Score score = fixtures::ScoreBuilder().bars(3).build();
    // A bar owns its first tick but not its end, so 47 is in bar 0 and 48 in bar 1. Positions
    // outside the score are clamped to the first or last bar.
    for (const auto& [ticks, bar] : {std::pair{-5, 0}, {47, 0}, {48, 1}, {95, 1}, {96, 2}, {1000, 2}}) {
        EXPECT_EQ(score.getBarAtTicks(ticks), &score.bars[bar]) << ticks;
    }
}

TEST(ScoreEditing, ReferencesDefaultToTheLastPattern) {
    Score score;
    score.addTrack("lead", {});
    EXPECT_EQ(score.getPattern(0, Score::Last), nullptr);
    EXPECT_THROW(score.addPatternRef(0, Score::Last, 0, 0, 0), std::out_of_range);

    score.addPattern(0);
    score.addPattern(0);
    // The arguments run position, start, duration, while the text checked below prints the
    // duration before the start.
    score.addPatternRef(0, Score::Last, 10, 20, 30);
    EXPECT_EQ(score.getPattern(0, Score::Last)->name, "Pattern 2");
    EXPECT_EQ(score.getPattern(0, 2), nullptr);
    ASSERT_EQ(score.tracks[0].patternRefs.size(), 1);
    EXPECT_EQ(score.getPatternRef(0, 0)->str(), R"({"ref":1,"posTicks":10,"durTicks":30,"startTicks":20})");
}

TEST(ScoreEditing, BeatsAndChordsAreOrderedByPositionThenByArrival) {
    Score score;
    score.addTrack("lead", {});
    score.addPattern(0);
    score.addPattern(0);
    score.addChordsTrack({});
    score.addProg(0);

    std::vector<Beat> beats;
    // Sorting by position and then by arrival turns arrivals 0 to 4 into 4, 0, 3, 1, 2.
    for (const int pos : {6, 12, 12, 6, 0}) {
        const int arrival = static_cast<int>(beats.size());
        beats.push_back({.voiceId = arrival, .posTicks = pos});
        EXPECT_EQ(score.addBeat(beats.back(), 0, 0).voiceId, arrival);
        score.addChord(arrival, 0, 0, pos);
    }
    // The second pattern gets the same beats in two batches. The later batch is itself unsorted
    // and shares position 12 with the earlier one, so appending it would not do.
    score.addBeats({beats.begin(), beats.begin() + 2}, 0, 1);
    score.addBeats({beats.begin() + 2, beats.end()}, 0, 1);

    const auto inOrder = [](auto member) {
        return ElementsAre(Field(member, 4), Field(member, 0), Field(member, 3), Field(member, 1),
                           Field(member, 2));
    };
    for (const Pattern& pattern : score.tracks[0].patterns)
        EXPECT_THAT(pattern.beats, inOrder(&Beat::voiceId));
    EXPECT_THAT(score.getProg(0, 0)->chordRefs, inOrder(&ChordRef::chordId));
}

TEST(ScoreEditing, EqualChordsShareOneDefinition) {
    Score score;
    score.addChordsTrack({});
    Chord chord{.name = "Am", .frets = {{1, 1, 0}, {2, 2}}};
    EXPECT_EQ(chord.hash(), "Am|1,1,0|2,2");
    EXPECT_EQ(score.addChordDef(0, chord).id, 0);
    // The hash covers the name and the frets but not baseFret, so this chord matches the stored
    // one, which comes back with its own baseFret of 0.
    chord.baseFret = 5;
    EXPECT_EQ(score.addChordDef(0, chord).baseFret, 0);
    chord.frets[1].finger = 3;
    EXPECT_EQ(score.addChordDef(0, chord).id, 1);
}

TEST(ScoreEditing, RemovingATrackRenumbersTheLayouts) {
    Score score;
    for (int i = 0; i < 3; ++i) {
        TrackLayout& layout = score.addTrack("lead", {}).layout;
        layout.chordsRef = score.addChordsTrack({}).id;
        layout.lyricsRef = score.addLyricsTrack().id;
    }
    // Indexes -1 and 3 are out of range and must change nothing. Removing 1 then clears the
    // reference of track 1 and lowers that of track 2 from 2 to 1.
    for (const int index : {-1, 3, 1}) score.removeChordsTrack(index);
    for (const int index : {-1, 3, 0}) score.removeLyricsTrack(index);

    EXPECT_EQ(score.getLayoutForTrack(0).str(), R"({"notation":"tab","chordsRef":0})");
    EXPECT_EQ(score.getLayoutForTrack(1).str(), R"({"notation":"tab","lyricsRef":0})");
    EXPECT_EQ(score.getLayoutForTrack(2).str(), R"({"notation":"tab","chordsRef":1,"lyricsRef":1})");
    // Ids are renumbered after a removal, but names stay, so "Chords Track 3" now has id 1.
    EXPECT_EQ(score.getChordsTrack(1)->str(), R"({"id":1,"name":"Chords Track 3","progs":[],"progRefs":[]})");
    EXPECT_EQ(score.getLyricsTrack(0)->str(), R"({"id":0,"name":"Lyrics Track 2","lines":[]})");
    EXPECT_EQ(score.getChordsTrack(-1), nullptr);
}

TEST(ScoreEditing, RemovingAProgressionDropsAndRenumbersItsReferences) {
    Score score;
    const ChordsTrack& track = score.addChordsTrack({});
    for (int i = 0; i < 3; ++i) score.addProg(0);
    // Without the first reference the list is 0, 0, 2, 0, 1. Dropping progression 0 leaves 2 and
    // 1, which become 1 and 0 in the same order.
    for (const int prog : {2, 0, 0, 2, 0, 1}) score.addProgRef(0, prog, 0, 0, 0);
    score.removeProgRef(0, 0);
    score.removeProg(1, 0);
    score.removeProg(0, 3);
    score.removeProg(0, 0);

    EXPECT_THAT(track.progRefs, ElementsAre(Field(&ProgRef::ref, 1), Field(&ProgRef::ref, 0)));
    EXPECT_THAT(track.progs, ElementsAre(Field(&Prog::id, 0), Field(&Prog::id, 1)));
    EXPECT_EQ(track.progs[0].name, "Chord Prog 2");
}

} // namespace
