/*
 * Pairs the engine's error codes with the names that represent them as text.
 */
#pragma once

#include <array>

namespace audio {

// Thrown by value; JavaScript receives the name.
enum class AudioErr {
    None,
    OutputExists,
    OutputInit,
    OutputDevice,
    SoundBank,
    Decode,
    Read,
    PID,
    Analyze,
    SetSyncPoints,
    SyncFailed,
    SyncCancelled,
    NoSync,
    Grid,
    NoOutput,
    NoCountIn,
};

// Each name stands at the position of its enum value, so both lists must change together: NoSync
// is 12, and AudioErrNoSync has index 12.
inline constexpr std::array AudioErrNames{
    "AudioErrNone",      "AudioErrOutputExists",  "AudioErrOutputInit", "AudioErrOutputDevice",
    "AudioErrSoundBank", "AudioErrDecode",        "AudioErrRead",       "AudioErrPID",
    "AudioErrAnalyze",   "AudioErrSetSyncPoints", "AudioErrSyncFailed", "AudioErrSyncCancelled",
    "AudioErrNoSync",    "AudioErrGrid",          "AudioErrNoOutput",   "AudioErrNoCountIn",
};

} // namespace audio
