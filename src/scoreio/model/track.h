#pragma once

// An instrument track: its staves, and its music as patterns placed on the timeline.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scoreio/model/beat.h"
#include "scoreio/model/layout.h"
#include "scoreio/model/placement.h"
#include "utils/jsonobject.h"

namespace scoreio {

struct Clef : JSONObject<Clef> {
    std::string type; // "treble", "bass", "alto", "tenor" or "percussion".
    int barId = -1;
    std::string annotation; // An octave mark, as the file gives it.

    Clef() = default;
    Clef(std::string type, int barId, std::string annotation = {})
        : type(std::move(type)), barId(barId), annotation(std::move(annotation)) {}

    static void setFields(auto& fields) {
        fields.required("type", &Clef::type);
        fields.required("barId", &Clef::barId);
        fields.optional("annotation", &Clef::annotation);
    }
};

struct Stave : JSONObject<Stave> {
    int id = -1;
    std::vector<int> tuning; // MIDI keys of the open strings, lowest first; empty for drums.
    std::vector<Clef> clefs;

    Stave() = default;
    // Without clefs, the stave gets the one that suits its tuning.
    Stave(int id, std::vector<int> tuning, std::vector<Clef> clefs = {});

    static void setFields(auto& fields) {
        fields.required("id", &Stave::id);
        fields.optional("tuning", &Stave::tuning);
        fields.required("clefs", &Stave::clefs);
    }
};

struct Pattern : JSONObject<Pattern> {
    int id = -1;
    std::string name;
    std::vector<Beat> beats; // All staves and voices, in ascending position.
    int64_t durTicks = 0;

    static void setFields(auto& fields) {
        fields.required("id", &Pattern::id);
        fields.required("name", &Pattern::name);
        fields.required("beats", &Pattern::beats);
        fields.required("durTicks", &Pattern::durTicks);
    }
};

// The MIDI bank that holds the drum kits.
constexpr int PercussionBank = 128;

struct Track : JSONObject<Track> {
    int id = -1;
    std::string name;
    std::string type; // "lead", "bass", "drum" or "standard".
    std::vector<Stave> staves;
    TrackLayout layout;
    int transpose = 0;
    int midiBank = 0;
    int midiPreset = 0;
    int capo = 0;
    std::vector<Pattern> patterns;
    std::vector<PatternRef> patternRefs;

    // The mixer values of an imported file, out of range until it gives them; not stored.
    float volume = -1;
    float pan = -2;

    // Whether the user's settings for one track make sense for the other.
    bool compatibleWith(const Track& other) const;

    static void setFields(auto& fields) {
        fields.required("id", &Track::id);
        fields.required("name", &Track::name);
        fields.required("type", &Track::type);
        fields.required("staves", &Track::staves);
        fields.required("layout", &Track::layout);
        fields.optional("transpose", &Track::transpose);
        fields.required("midiBank", &Track::midiBank);
        fields.required("midiPreset", &Track::midiPreset);
        fields.optional("capo", &Track::capo);
        fields.required("patterns", &Track::patterns);
        fields.required("patternRefs", &Track::patternRefs);
    }
};

} // namespace scoreio
