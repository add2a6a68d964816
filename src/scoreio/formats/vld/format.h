#pragma once

// The workspace file: the magic, the length of the score's JSON text as 64 bits little-endian, and that text
// as one zlib stream to the end of the file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "scoreio/limits.h"
#include "utils/jsonvalue.h"

namespace scoreio {

inline constexpr std::string_view WorkspaceMagic = "VLD     ";
inline constexpr size_t WorkspaceHeaderSize = WorkspaceMagic.size() + sizeof(uint64_t);

// The reader makes each beat of a pattern a record as soon as its text is parsed, so that the values of one
// beat at a time are alive; every other value lives until the whole text has been parsed.
struct WorkspaceShape {
    utils::JSONShape all;
    // Of those, the values and members inside the beats of the patterns of the tracks.
    uint64_t beatValues = 0;
    uint64_t beatMembers = 0;
};

// Measures a text as it arrives, piece by piece, as utils::JSONMeasure does, telling the beats apart. A key
// written with escapes is taken for none of the keys on the way to the beats, so that what is counted as
// beats is always made records by the reader.
class WorkspaceMeasure {
public:
    void add(std::string_view piece);
    const WorkspaceShape& shape() const { return measured; }

private:
    // The depths inside the outer object, a track, a pattern and a list of beats, and the key that leads
    // from each object to the next list.
    static constexpr int BeatsDepth = 6;
    static constexpr std::array<std::string_view, BeatsDepth> Way = {"",         "tracks", "",
                                                                     "patterns", "",       "beats"};

    bool inBeats() const { return depth >= BeatsDepth && onWay == BeatsDepth; }
    void open(char c);
    void close();

    WorkspaceShape measured;
    int depth = 0;
    // How many of the open values, from the outer one, lie on the way to the beats.
    int onWay = 0;
    std::array<char, BeatsDepth + 1> opened{};
    bool inString = false;
    bool escaped = false;
    bool expectsKey = false;
    bool inKey = false;
    // The key being read, while it may still be the one on the way.
    std::string_view wanted;
    size_t keyLength = 0;
    bool keyMatches = false;
    std::array<bool, BeatsDepth + 1> keyOnWay{};
};

WorkspaceShape measureWorkspace(std::string_view text);

// Tells that so many of what is counted pass the ceiling; empty when they do not.
std::string passed(const char* what, uint64_t amount, uint64_t ceiling);

// The writer keeps to the reader's limits, lest it replace a good file by one that cannot be opened. Tells
// which of them a text of this shape passes, and by how much; empty when it passes none.
std::string passedCeiling(const WorkspaceShape& shape);
std::string passedCeiling(std::string_view text);

inline bool fitsWorkspaceShape(const WorkspaceShape& shape) {
    return passedCeiling(shape).empty();
}

// `moreText` bytes are to be written besides the text.
inline bool fitsWorkspaceFile(std::string_view text, uint64_t moreText = 0) {
    return moreText <= MaxWorkspaceText && text.size() <= MaxWorkspaceText - moreText &&
           fitsWorkspaceShape(measureWorkspace(text));
}

} // namespace scoreio
