#pragma once

// Chord diagrams and the progressions that place them in time.

#include <cstdint>
#include <string>
#include <vector>

#include "scoreio/model/placement.h"
#include "utils/jsonobject.h"

namespace scoreio {

struct ChordFret : JSONObject<ChordFret> {
    int str = 0;
    int fret = 0;
    int finger = -1;

    ChordFret() = default;
    ChordFret(int str, int fret, int finger = -1) : str(str), fret(fret), finger(finger) {}

    static void setFields(auto& fields) {
        fields.required("str", &ChordFret::str);
        fields.required("fret", &ChordFret::fret);
        fields.optional("finger", &ChordFret::finger);
    }
};

struct Chord : JSONObject<Chord> {
    int id = -1;
    std::string name;
    std::vector<ChordFret> frets; // Only the strings that are played.
    int baseFret = 0;             // The first fret that the diagram shows, less one.

    // Equal for chords of the same name and fingering, wherever their diagrams begin.
    std::string hash() const;

    static void setFields(auto& fields) {
        fields.required("id", &Chord::id);
        fields.required("name", &Chord::name);
        fields.optional("frets", &Chord::frets);
        fields.optional("baseFret", &Chord::baseFret);
    }
};

struct ChordRef : JSONObject<ChordRef> {
    int chordId = -1;
    int64_t posTicks = 0; // From the start of the progression.

    static void setFields(auto& fields) {
        fields.required("chordId", &ChordRef::chordId);
        fields.required("posTicks", &ChordRef::posTicks);
    }
};

struct Prog : JSONObject<Prog> {
    int id = -1;
    std::string name;
    std::vector<ChordRef> chordRefs; // In ascending position.
    int64_t durTicks = 0;

    static void setFields(auto& fields) {
        fields.required("id", &Prog::id);
        fields.required("name", &Prog::name);
        fields.required("chordRefs", &Prog::chordRefs);
        fields.required("durTicks", &Prog::durTicks);
    }
};

struct ChordsTrack : JSONObject<ChordsTrack> {
    int id = -1;
    std::string name;
    std::vector<int> tuning;
    std::vector<Chord> chordDefs;
    std::vector<Prog> progs;
    std::vector<ProgRef> progRefs;

    static void setFields(auto& fields) {
        fields.required("id", &ChordsTrack::id);
        fields.required("name", &ChordsTrack::name);
        fields.required("progs", &ChordsTrack::progs);
        fields.required("progRefs", &ChordsTrack::progRefs);
        fields.optional("tuning", &ChordsTrack::tuning);
        fields.optional("chordDefs", &ChordsTrack::chordDefs);
    }
};

} // namespace scoreio
