#pragma once

// A reader without a file: a test hands it bars and beats as an importer would, and gets the finished score.

#include <vector>

#include "scoreio/formats/readerbase.h"

namespace fixtures {

class TestReader : public scoreio::ReaderBase {
public:
    using ReaderBase::bars;
    using ReaderBase::key;
    using ReaderBase::keyMinor;
    using ReaderBase::tempo;
    using ReaderBase::tripletFeel;

    explicit TestReader(size_t barCount, int trackCount = 1) {
        score = &result;
        mode = scoreio::ScoreReadMode::Full;
        bars.resize(barCount);
        for (int track = 0; track < trackCount; ++track) addTrack("Guitar", {40, 45, 50, 55, 59, 64}, false);
    }

    struct Place {
        int bar = 0;
        int voice = 0;
        int track = 0;
    };

    // One fret for each string from the lowest up, or -1; without any it is a rest. Keys are 100 times the
    // string plus the fret, so that a test can read both from one number.
    scoreio::Beat& play(Place place, double noteValue, const std::vector<int>& frets = {}) {
        scoreio::Beat beat;
        beat.noteValue = noteValue;
        for (int string = 0; string < std::ssize(frets); ++string) {
            const int fret = frets[string];
            if (fret >= 0) beat.addNote({.key = 100 * string + fret, .str = string, .fret = fret});
        }
        beat.type = beat.notes.empty() ? "rest" : "chord";
        return addBeat(std::move(beat), place.track, place.bar, 0, place.voice);
    }

    scoreio::Score& finish() {
        postProcessBeats();
        postProcessScore();
        return result;
    }

    scoreio::Score result;
};

} // namespace fixtures
