#pragma once

// Puts a stretch of a pattern or of a chord progression on the score's timeline. A repeated
// passage is stored once and placed once for every time it is played.

#include <cstdint>

#include "utils/jsonobject.h"

namespace scoreio {

struct Placement : JSONObject<Placement> {
    int ref = -1; // The id of the pattern or progression.
    int64_t posTicks = 0;
    int64_t durTicks = 0;
    int64_t startTicks = 0; // Where the stretch begins inside the pattern or progression.

    static void setFields(auto& fields) {
        fields.required("ref", &Placement::ref);
        fields.required("posTicks", &Placement::posTicks);
        fields.required("durTicks", &Placement::durTicks);
        fields.required("startTicks", &Placement::startTicks);
    }
};

using PatternRef = Placement;
using ProgRef = Placement;

} // namespace scoreio
