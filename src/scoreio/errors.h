#pragma once

#include <array>

namespace scoreio {

// Thrown by value; JavaScript receives the name.
enum class ScoreIOErr { None, Read, Decode, Version, NewerVersion, Write };

inline constexpr std::array ScoreIOErrNames{
    "ScoreIOErrNone",    "ScoreIOErrRead",         "ScoreIOErrDecode",
    "ScoreIOErrVersion", "ScoreIOErrNewerVersion", "ScoreIOErrWrite",
};

} // namespace scoreio
