#pragma once

// Sung text: lines placed on the timeline, and words placed inside their line.

#include <cstdint>
#include <string>
#include <vector>

#include "scoreio/model/ticks.h"
#include "utils/jsonobject.h"

namespace scoreio {

struct LyricsWord : JSONObject<LyricsWord> {
    std::string text;
    float posPct = 0; // A fraction of the line's length, despite the name.

    // Ticks from the start of the line, known only while importing.
    int64_t offsetTicks = 0;

    void updateTicks(double factor) { scaleTicks(offsetTicks, factor); }

    static void setFields(auto& fields) {
        fields.required("text", &LyricsWord::text);
        fields.required("posPct", &LyricsWord::posPct);
    }
};

struct LyricsLine : JSONObject<LyricsLine> {
    int64_t posTicks = 0;
    int64_t durTicks = 0;
    std::vector<LyricsWord> words;

    static void setFields(auto& fields) {
        fields.required("posTicks", &LyricsLine::posTicks);
        fields.required("durTicks", &LyricsLine::durTicks);
        fields.required("words", &LyricsLine::words);
    }
};

struct LyricsTrack : JSONObject<LyricsTrack> {
    int id = -1;
    std::string name;
    std::vector<LyricsLine> lines;

    static void setFields(auto& fields) {
        fields.required("id", &LyricsTrack::id);
        fields.required("name", &LyricsTrack::name);
        fields.required("lines", &LyricsTrack::lines);
    }
};

} // namespace scoreio
