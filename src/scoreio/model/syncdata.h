#pragma once

// The points at which a recording and the score meet.

#include <cstdint>
#include <string>
#include <vector>

#include "utils/jsonobject.h"

namespace scoreio {

struct SyncPoint : JSONObject<SyncPoint> {
    float t = 0; // Seconds in the recording.
    float b = 0; // Ticks in the score.

    // Lets the alignment choose between close points; not stored.
    float weight = 0;

    SyncPoint() = default;
    SyncPoint(float t, float b, float weight = 0) : t(t), b(b), weight(weight) {}

    static void setFields(auto& fields) {
        fields.required("t", &SyncPoint::t);
        fields.required("b", &SyncPoint::b);
    }
};

struct SyncData : JSONObject<SyncData> {
    std::string checksum; // The recording's SHA-256; empty for the score's default sync.
    float totalTime = 0;
    int64_t totalTicks = 0; // Length and resolution of the score that the points were made for.
    int64_t resolution = 0;
    std::vector<SyncPoint> points;
    int pitch = 0;

    static void setFields(auto& fields) {
        fields.required("checksum", &SyncData::checksum);
        fields.required("totalTime", &SyncData::totalTime);
        fields.required("points", &SyncData::points);
        fields.optional("totalTicks", &SyncData::totalTicks);
        fields.optional("resolution", &SyncData::resolution);
        fields.optional("pitch", &SyncData::pitch);
    }
};

} // namespace scoreio
