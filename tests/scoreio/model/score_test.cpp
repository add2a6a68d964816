/*
 * Covers the Score model as a whole: its JSON form and defaults, the upgrade of old layouts,
 * changes of resolution, bar inheritance, and the data carried over when a file is imported again.
 * Many tests start from the full sample score or from freshImport(), whose tracks match it, and
 * compare serialized text or JSON, so an unexpected change in a written field shows up. The order
 * of calls matters for bars, because getTotalTicks() expands them and shrink() reduces them again.
 */
#include "scoreio/model/score.h"

#include <functional>

#include <gmock/gmock.h>

#include "support/fullscore.h"
#include "support/scorebuilder.h"

namespace {

using namespace scoreio;
using nlohmann::json;
using testing::ElementsAre;

Score fullScore() {
    return Score(json::parse(fixtures::fullScoreText()));
}

// Collects one field across the bars, so a whole column can be compared at once.
template <class Value>
std::vector<Value> column(const Score& score, Value Bar::*member) {
    std::vector<Value> values;
    values.reserve(score.bars.size());
    for (const Bar& bar : score.bars) values.push_back(bar.*member);
    return values;
}

TEST(Score, WritesEveryFieldAsItWasRead) {
    EXPECT_EQ(fullScore().str(), fixtures::fullScoreText());
}

TEST(Score, NewRecordsWriteOnlyTheirMandatoryFields) {
    // Some records carry a value that must still be left out: a key without accidentals even in
    // minor, and a tuplet with a zero in it. Note and ChordFret have a field called str that hides
    // the function, hence the qualified calls.
    const std::pair<std::string, std::string> cases[] = {
        {Score().str(),
         R"({"version":1.1,"resolution":48,"totalTicks":0,"info":{},"bars":[],"tracks":[],"mixer":{"tracks":[],)"
         R"("synth":{"volume":1,"pan":0,"mute":false},"auxiliary":{"volume":1,"pan":0,"mute":false},)"
         R"("metronome":{"volume":1,"pan":0,"mute":true}},"lyrics":[],"chords":[],"sync":[],"settings":{}})"},
        {Track().str(), R"({"id":-1,"name":"","type":"","staves":[],"layout":{"notation":""},"midiBank":0,)"
                        R"("midiPreset":0,"patterns":[],"patternRefs":[]})"},
        {Bar{.key = {0, "m"}}.str(), R"({"posTicks":0,"durTicks":0})"},
        {Stave().str(), R"({"id":-1,"clefs":[]})"},
        {Clef().str(), R"({"type":"","barId":-1})"},
        {Beat{.tuplet = {0, 2}}.str(), R"({"type":"","staveId":0,"voiceId":0,"posTicks":0,"durTicks":0})"},
        {Note().JSONObject::str(), R"({"key":0,"acc":""})"},
        {Modifier().str() + Effect().str() + Link().str(), R"({"type":""}{"type":""}{"type":""})"},
        {ChordsTrack().str(), R"({"id":-1,"name":"","progs":[],"progRefs":[]})"},
        {Chord().str() + ChordFret().JSONObject::str(), R"({"id":-1,"name":""}{"str":0,"fret":0})"},
        {SyncData().str(), R"({"checksum":"","totalTime":0,"points":[]})"},
    };
    for (const auto& [written, expected] : cases) EXPECT_EQ(written, expected);
}

// A new score has resolution 48 and a muted metronome, but a parsed one gets 0 and false for what
// is missing. The version becomes the current one even when the file's is higher, and the file's
// is kept in prevVersion.
TEST(Score, MissingKeysReadAsFieldDefaultsAndNotAsANewScore) {
    Score score;
    score.parse({{"version", 2.5}});
    EXPECT_EQ(score.version, 1.1);
    EXPECT_EQ(score.prevVersion, 2.5);
    EXPECT_EQ(score.resolution, 0);
    EXPECT_FALSE(score.mixer.metronome.mute);
}

// A missing version is refused in the same way as a text or a boolean, and so is a document that
// is no object.
TEST(Score, NeedsANumericVersion) {
    for (const char* text : {"{}", R"({"version":"1.1"})", R"({"version":true})", "[1]", "null"}) {
        EXPECT_THROW(Score{json::parse(text)}, json::type_error) << text;
    }
}

// Old layouts are matched to tracks by index and replace what the track holds, so the chordsRef of
// 3 is gone. A layout beyond the last track creates a new, unnamed one.
TEST(Score, UpgradeMovesOldLayoutsIntoTheTracks) {
    json stored = json::parse(R"({"version":0.2,"tracks":[{"name":"Bass","layout":{"chordsRef":3}}],
        "layout":{"tracks":[{"notation":"tab"},{"notation":"drum","lyricsRef":1}]}})");
    const Score upgraded(stored);
    EXPECT_EQ(upgraded.version, 1.1);
    EXPECT_EQ(upgraded.prevVersion, 0.2);
    ASSERT_EQ(upgraded.tracks.size(), 2);
    EXPECT_EQ(upgraded.tracks[0].name, "Bass");
    EXPECT_EQ(upgraded.tracks[0].layout.str(), R"({"notation":"tab"})");
    EXPECT_EQ(upgraded.tracks[1].layout.str(), R"({"notation":"drum","lyricsRef":1})");

    // The same document marked as version 1 is not upgraded, and its separate layout list adds no
    // track.
    stored["version"] = 1;
    EXPECT_EQ(Score(stored).tracks.size(), 1);
    EXPECT_TRUE(Score(json{{"version", 0.2}}).tracks.empty());
}

TEST(Score, UpgradeReadsMistypedOldLayoutsAsMissing) {
    // A value of the wrong type counts as empty but keeps its place: in the last case 7 becomes an
    // unnamed track, so the second layout still goes to "B".
    const std::pair<const char*, const char*> cases[] = {
        {R"("layout":5,"tracks":[{"name":"A"}])", R"([{"name":"A","layout":""}])"},
        {R"("layout":{"tracks":"tab"},"tracks":[{"name":"A"}])", R"([{"name":"A","layout":""}])"},
        {R"("layout":{"tracks":{"notation":"tab"}},"tracks":[{"name":"A"}])",
         R"([{"name":"A","layout":""}])"},
        {R"("layout":{"tracks":[{"notation":"tab"}]},"tracks":5)", R"([{"name":"","layout":"tab"}])"},
        {R"("layout":{"tracks":[{"notation":"tab"},{}]},"tracks":[7,{"name":"B"}])",
         R"([{"name":"","layout":"tab"},{"name":"B","layout":""}])"},
    };
    for (const auto& [members, expected] : cases) {
        const Score score(json::parse(std::string(R"({"version":0.2,)") + members + "}"));
        json tracks = json::array();
        for (const Track& track : score.tracks) {
            tracks.push_back({{"name", track.name}, {"layout", track.layout.notation}});
        }
        EXPECT_EQ(tracks, json::parse(expected)) << members;
    }
}

TEST(Score, ANewResolutionScalesAndTruncatesEveryTickAndNothingElse) {
    // Flattening gives one entry for each path, so the tick fields can be picked out by the end of
    // their names. Going from 48 to 72 multiplies by 3/2, and multiplying before dividing rounds
    // down just once.
    json expected = fullScore().serialize().flatten();
    for (const auto& [path, value] : expected.items()) {
        if (path.ends_with("Ticks")) value = value.get<int>() * 3 / 2;
    }
    expected["/resolution"] = 72;

    Score score = fullScore();
    // The offset does not appear in the JSON, as the comparison with the untouched expectation
    // shows, so it is checked by itself: 5 * 3 / 2 gives 7.
    int64_t& wordOffset = score.lyrics[0].lines[0].words[0].offsetTicks = 5;
    score.setResolution(72);
    EXPECT_EQ(score.serialize().flatten(), expected);
    EXPECT_EQ(wordOffset, 7);

    // Without an old resolution there is no ratio to scale by, so the ticks stay at 108 * 3 / 2 =
    // 162.
    score.resolution = 0;
    score.setResolution(48);
    EXPECT_EQ(score.totalTicks, 162);
}

// Lengths follow from the time signature: 48 * 7 / 16 is 21, while "4/0" and "3" give a length of
// 0.
TEST(Score, BarsInheritWhenExpandedAndKeepOnlyChangesWhenShrunk) {
    const json stored = json::parse(R"({"version":1.1,"resolution":48,"totalTicks":0,"bars":[
        {"posTicks":0,"durTicks":36,"timeSig":"3/4"},
        {"posTicks":36,"durTicks":36,"key":{"acc":2,"mode":"m"}},
        {"posTicks":72,"durTicks":21,"timeSig":"7/16"},
        {"posTicks":93,"durTicks":0,"timeSig":"4/0","key":{"acc":2,"mode":""}},
        {"posTicks":93,"durTicks":0,"timeSig":"3"},
        {"posTicks":93,"durTicks":36,"timeSig":"3/4"}]})");
    Score score(stored);
    // Wrong positions and lengths show that they are worked out anew and not taken from the file.
    for (Bar& bar : score.bars) bar.posTicks = bar.durTicks = 1;

    // 36 + 36 + 21 + 0 + 0 + 36 = 129. The call also fills the empty signatures and keys from the
    // bar before.
    EXPECT_EQ(score.getTotalTicks(), 129);
    EXPECT_THAT(column(score, &Bar::timeSig), ElementsAre("3/4", "3/4", "7/16", "4/0", "3", "3/4"));
    EXPECT_THAT(column(score, &Bar::key),
                ElementsAre(Key(), Key(2, "m"), Key(2, "m"), Key(2, ""), Key(2, ""), Key(2, "")));

    score.shrink();
    // The last "3/4" stays because the bar before it has "3", and a change from minor to no mode
    // counts as a new key.
    EXPECT_EQ(score.serialize()["bars"], stored["bars"]);
    // The sum is returned without being stored in totalTicks.
    EXPECT_EQ(score.totalTicks, 0);
    EXPECT_EQ(score.getTotalTicks(), 129);
    // The added bar has no signature, inherits 3/4 and brings 36 more ticks.
    score.addBar({});
    EXPECT_EQ(score.getTotalTicks(), 165);
}

// A tempo is compared with the last one that was set, not with the bar before: the 120 after the 0
// is no change and is cleared, but the 120 after 140 stays.
TEST(Score, CleanupKeepsOnlyTempoChanges) {
    Score score;
    for (const float bpm : {120, 120, 0, 120, 140, 140, 120}) score.addBar({.bpm = bpm});
    score.cleanup();
    EXPECT_THAT(column(score, &Bar::bpm), ElementsAre(120, 0, 0, 0, 140, 0, 120));
}

// The track types and the tuning agree with the full sample score, which updateWithScore()
// requires before it takes over layouts and mixer.
Score freshImport() {
    Score score;
    score.addTrack("lead", {Stave(0, {40, 45})});
    score.addTrack("drum", {});
    return score;
}

TEST(Score, TakesTheUsersDataFromAStoredScoreWithMatchingTracks) {
    const json stored = fullScore().serialize();
    json expected = freshImport().serialize();
    // These paths are what the user may have edited. Everything else, such as bars and patterns,
    // must come from the new import.
    for (const char* path : {"/settings", "/sync", "/mixedTracks", "/tracks/0/layout", "/mixer/tracks/0",
                             "/mixer/synth", "/mixer/auxiliary", "/mixer/metronome"}) {
        expected[json::json_pointer(path)] = stored.at(json::json_pointer(path));
    }
    Score score = freshImport();
    score.updateWithScore(fullScore());
    EXPECT_EQ(score.serialize(), expected);
}

// One difference in the first track, in type, tuning or number of staves, is enough to hold back
// all layouts and mixer values.
TEST(Score, TakesOnlySettingsAndSyncOnceATrackHasChanged) {
    const std::function<void(Track&)> changes[] = {
        [](Track& track) { track.type = "bass"; },
        [](Track& track) { track.staves[0].tuning[0] = 38; },
        [](Track& track) { track.staves.emplace_back(); },
    };
    for (const auto& change : changes) {
        Score stored = fullScore();
        // The change is made to the stored score, so the fresh import stays the same in each
        // round.
        change(stored.tracks[0]);
        Score expected = freshImport();
        expected.settings = stored.settings;
        expected.sync = stored.sync;

        Score score = freshImport();
        score.updateWithScore(stored);
        EXPECT_EQ(score.str(), expected.str());
    }
}

// The checksum identifies a recording. Setting "a" again replaces the first entry in place, as the
// returned address shows.
TEST(Score, KeepsOneSetOfSyncDataForEachRecording) {
    Score score = fixtures::ScoreBuilder().bars(1).build();
    score.setSync({.checksum = "a", .pitch = 1});
    score.setSync({.checksum = "b", .points = {{1, 2}}});
    score.setSync({.checksum = "", .pitch = 9});
    EXPECT_EQ(&score.setSync({.checksum = "a", .pitch = 2}), score.sync.data());
    EXPECT_EQ(score.getSync("a").pitch, 2);

    score.clearSync({.checksum = "unknown"});
    // The argument is itself an element of the list that is being cleared. With "a" gone, "b"
    // moves up to index 0.
    score.clearSync(score.sync[0]);
    EXPECT_EQ(score.getSyncIndex("b"), 0);
    for (const char* checksum : {"a", ""}) {
        // An unknown recording gets a default made from the score: one bar of 48 ticks lasting 2
        // seconds. The empty checksum gives the same, without the pitch of 9 set for it above.
        EXPECT_EQ(score.getSync(checksum).str(),
                  R"({"checksum":"","totalTime":2,"points":[],"totalTicks":48,"resolution":48})");
    }
}

} // namespace
