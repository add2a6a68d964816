#pragma once

// A note, and the playing techniques that a beat attaches to its notes. Techniques are named by
// open vocabularies: a text that playback does not know is stored and written like any other.

#include <string>
#include <vector>

#include "scoreio/model/ticks.h"
#include "utils/jsonobject.h"

namespace scoreio {

// The note index of a modifier or effect that applies to the whole beat.
constexpr int AllNotes = -1;

struct Note : JSONObject<Note> {
    int key = 0;  // The sounding MIDI key.
    int str = -1; // An index into the stave's tuning, so 0 is the lowest string.
    int fret = -1;
    int lf = -1; // Left-hand finger.
    int rf = -1; // Right-hand finger.
    bool ghost = false;
    bool dead = false;
    std::string acc;

    // The note value of a grace note while importing; not stored.
    double noteValue = 0;

    // What tells this note from the others of its voice: its string, or without one its pitch.
    int getStringOrKey() const { return str >= 0 ? str : key; }
    std::string getStringId(int staveId, int voiceId) const;

    static void setFields(auto& fields) {
        fields.required("key", &Note::key);
        fields.optional("str", &Note::str);
        fields.optional("fret", &Note::fret);
        fields.optional("lf", &Note::lf);
        fields.optional("rf", &Note::rf);
        fields.optional("ghost", &Note::ghost);
        fields.optional("dead", &Note::dead);
        fields.required("acc", &Note::acc);
    }
};

struct PitchAlt : JSONObject<PitchAlt> {
    float pos = 0; // A fraction of the note's length.
    float val = 0; // Semitones.

    PitchAlt() = default;
    PitchAlt(float pos, float val) : pos(pos), val(val) {}

    static void setFields(auto& fields) {
        fields.required("pos", &PitchAlt::pos);
        fields.required("val", &PitchAlt::val);
    }
};

// Changes how notes are played: "bend", "whammy", "slide", "volume", "brush", "staccato", ...
struct Modifier : JSONObject<Modifier> {
    std::string type;
    std::string subType;
    float alter = 0;
    float durSec = 0;
    std::vector<PitchAlt> pitchAlt;
    int index = AllNotes;

    static void setFields(auto& fields) {
        fields.required("type", &Modifier::type);
        fields.optional("subType", &Modifier::subType);
        fields.optional("alter", &Modifier::alter);
        fields.optional("durSec", &Modifier::durSec);
        fields.optional("pitchAlt", &Modifier::pitchAlt);
        fields.optional("index", &Modifier::index);
    }
};

// Is named on the played note: "vibrato", "harmonics", "letRing" or "palmMute".
struct Effect : JSONObject<Effect> {
    std::string type;
    std::string subType;
    int index = AllNotes;

    static void setFields(auto& fields) {
        fields.required("type", &Effect::type);
        fields.optional("subType", &Effect::subType);
        fields.optional("index", &Effect::index);
    }
};

// Joins a note to the one before it on the same string: "tie", "slide" or "hopo".
struct Link : JSONObject<Link> {
    std::string type;
    int index = -1;

    // Where the beat that the link leaves ends, while importing; not stored.
    int64_t endTicks = 0;

    void updateTicks(double factor) { scaleTicks(endTicks, factor); }

    static void setFields(auto& fields) {
        fields.required("type", &Link::type);
        fields.optional("index", &Link::index);
    }
};

} // namespace scoreio
