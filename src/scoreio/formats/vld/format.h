#pragma once

// The workspace file: the magic, the length of the score's JSON text as 64 bits little-endian, and that text
// as one zlib stream to the end of the file.

#include <cstdint>
#include <string_view>

#include "utils/jsonvalue.h"

namespace scoreio {

inline constexpr std::string_view WorkspaceMagic = "VLD     ";
inline constexpr size_t WorkspaceHeaderSize = WorkspaceMagic.size() + sizeof(uint64_t);

// The DOM that a text is parsed into, and the records built from it, take some hundred times its
// bytes for each of its values, and a thousandfold compression lets a file of 100 kB ask for millions of
// them. The largest of 175 real songs that were measured needs 220 kB of text and 22,500
// values; a song of 8 tracks and 2000 bars of eighth notes, 18 MB and 1.94 million. The limits leave twice
// that. The writer keeps to them, lest it replace a good file by one that cannot be opened.
inline constexpr uint64_t MaxWorkspaceText = uint64_t{64} << 20;
// Values inside arrays and objects, members included.
inline constexpr uint64_t MaxWorkspaceValues = 4'000'000;

inline bool fitsWorkspaceShape(const utils::JSONShape& shape) {
    return shape.values <= MaxWorkspaceValues && shape.members <= MaxWorkspaceValues;
}

inline bool fitsWorkspaceFile(std::string_view text) {
    return text.size() <= MaxWorkspaceText && fitsWorkspaceShape(utils::measureJSON(text));
}

} // namespace scoreio
