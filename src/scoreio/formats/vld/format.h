#pragma once

// The workspace file: the magic, the length of the score's JSON text as 64 bits little-endian, and that text
// as one zlib stream to the end of the file.

#include <cstdint>
#include <string_view>

#include "scoreio/limits.h"
#include "utils/jsonvalue.h"

namespace scoreio {

inline constexpr std::string_view WorkspaceMagic = "VLD     ";
inline constexpr size_t WorkspaceHeaderSize = WorkspaceMagic.size() + sizeof(uint64_t);

// The writer keeps to the reader's limits, lest it replace a good file by one that cannot be opened.
inline bool fitsWorkspaceShape(const utils::JSONShape& shape) {
    return shape.values <= MaxWorkspaceValues && shape.members <= MaxWorkspaceValues;
}

inline bool fitsWorkspaceFile(std::string_view text) {
    return text.size() <= MaxWorkspaceText && fitsWorkspaceShape(utils::measureJSON(text));
}

} // namespace scoreio
