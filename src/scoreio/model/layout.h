#pragma once

// How the front end shows tracks. The engine only stores these records.

#include <string>
#include <vector>

#include "utils/jsonobject.h"

namespace scoreio {

struct TrackLayout : JSONObject<TrackLayout> {
    std::string notation; // "tab", "standard" or "drum".
    int chordsRef = -1;   // The chords track and the lyrics track shown with this one.
    int lyricsRef = -1;

    static void setFields(auto& fields) {
        fields.required("notation", &TrackLayout::notation);
        fields.optional("chordsRef", &TrackLayout::chordsRef);
        fields.optional("lyricsRef", &TrackLayout::lyricsRef);
    }
};

struct Jump : JSONObject<Jump> {
    int barId = -1;
    int trackId = -1;

    static void setFields(auto& fields) {
        fields.required("barId", &Jump::barId);
        fields.required("trackId", &Jump::trackId);
    }
};

// A track that the user composes from bars of other tracks.
struct MixedTrack : JSONObject<MixedTrack> {
    int id = -1;
    std::string name;
    std::string type;
    TrackLayout layout;
    std::vector<Jump> jumps;

    static void setFields(auto& fields) {
        fields.required("id", &MixedTrack::id);
        fields.required("name", &MixedTrack::name);
        fields.required("type", &MixedTrack::type);
        fields.required("layout", &MixedTrack::layout);
        fields.required("jumps", &MixedTrack::jumps);
    }
};

} // namespace scoreio
