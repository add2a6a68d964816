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

    // Whether the score would be saved: its text, and `moreText` bytes besides, keep to what the reader
    // takes. Leaves it expanded.
    static bool fits(Score& score, uint64_t moreText = 0);
    // Which ceiling of the reader the score's text passes, and by how much; empty when it would be saved.
    // Leaves it expanded.
    static std::string passedCeiling(Score& score);

    // The bytes of the file that holds this JSON text.
    static std::string pack(const std::string& text);
};

} // namespace scoreio
