/*
 * Holds descriptive texts that may each be missing from the JSON, and counts as filled in by the
 * title alone.
 */
#pragma once

// The title and credits of a piece.

#include <string>

#include "utils/jsonobject.h"

namespace scoreio {

struct Info : JSONObject<Info> {
    std::string title;
    std::string artist;
    std::string album;
    std::string musicBy;
    std::string lyricsBy;
    std::string copyright;
    std::string transcribedBy;

    // An artist or album without a title still gives false.
    bool inited() const { return !title.empty(); }

    static void setFields(auto& fields) {
        fields.optional("title", &Info::title);
        fields.optional("artist", &Info::artist);
        fields.optional("album", &Info::album);
        fields.optional("musicBy", &Info::musicBy);
        fields.optional("lyricsBy", &Info::lyricsBy);
        fields.optional("copyright", &Info::copyright);
        fields.optional("transcribedBy", &Info::transcribedBy);
    }
};

} // namespace scoreio
