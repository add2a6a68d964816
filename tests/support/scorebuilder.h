#pragma once

// Small scores for tests, written the way one would read them aloud:
//
//     ScoreBuilder builder;
//     builder.bars(2, "4/4", 90).track("lead");
//     builder.play({60, 64}, 4).addEffect("vibrato");
//     builder.rest(4);
//     scoreio::Score score = builder.build();

#include <string>
#include <vector>

#include "scoreio/model/score.h"

namespace fixtures {

class ScoreBuilder {
public:
    explicit ScoreBuilder(int64_t resolution = scoreio::Score::DefaultResolution) {
        score.setResolution(resolution);
    }

    // The first of the bars sets the tempo, unless that is 0.
    ScoreBuilder& bars(int count, const std::string& timeSig = "4/4", float bpm = 0) {
        for (int i = 0; i < count; ++i) {
            scoreio::Bar& bar = score.addBar({});
            bar.timeSig = timeSig;
            bar.bpm = i == 0 ? bpm : 0;
        }
        return *this;
    }

    // Starts a track with one pattern. The beats that follow go into it, one after the other.
    ScoreBuilder& track(const std::string& type = "lead", int midiPreset = 1) {
        std::vector<int> tuning;
        if (type != "drum") tuning = {40, 45, 50, 55, 59, 64};
        scoreio::Track& added = score.addTrack(type, {scoreio::Stave(0, tuning)});
        added.midiPreset = midiPreset;
        score.addPattern(added.id);
        return at(0);
    }

    // Moves to a position in ticks, from which another voice can be written.
    ScoreBuilder& at(int64_t ticks, int voiceId = 0) {
        cursor = ticks;
        voice = voiceId;
        return *this;
    }

    // A beat of a note value (4 is a quarter note), its keys on strings 0, 1, ... The reference lasts until
    // the next beat is added.
    scoreio::Beat& play(const std::vector<int>& keys, int noteValue) {
        scoreio::Beat beat;
        beat.type = keys.empty() ? "rest" : "chord";
        beat.voiceId = voice;
        beat.posTicks = cursor;
        beat.durTicks = score.resolution / noteValue;
        beat.notes.reserve(keys.size());
        for (const int key : keys) beat.addNote({.key = key, .str = static_cast<int>(beat.notes.size())});
        cursor += beat.durTicks;
        return score.addBeat(std::move(beat), score.getTrackCount() - 1, 0);
    }

    scoreio::Beat& rest(int noteValue) { return play({}, noteValue); }

    // Hands over the score, expanded, each track playing its pattern once through all the bars.
    scoreio::Score build() {
        const int64_t length = score.getTotalTicks();
        for (scoreio::Track& each : score.tracks) {
            each.patterns.front().durTicks = length;
            score.addPatternRef(each.id, 0, 0, 0, length);
        }
        return std::move(score);
    }

private:
    scoreio::Score score;
    int64_t cursor = 0;
    int voice = 0;
};

} // namespace fixtures
