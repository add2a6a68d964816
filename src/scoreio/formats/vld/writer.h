#pragma once

// Saves a score as a workspace file.

#include <string>

#include "scoreio/model/score.h"

namespace scoreio {

class Writer {
public:
    // Leaves the score expanded. Any failure is logged with its reason, throws ScoreIOErr::Write, and leaves
    // an earlier file as it was.
    static void write(const std::string& path, Score& score);

    // Which ceiling of the reader the score's text passes, and by how much; empty when it would be saved.
    // The values of the beats are not counted: the import and the reader hold them to their ceiling by the
    // counts of beats, notes and techniques. Leaves the score expanded.
    static std::string passedCeiling(Score& score);

    // The bytes of the file that holds this JSON text.
    static std::string pack(const std::string& text);
};

} // namespace scoreio
