#pragma once

// The workspace file: the magic, the length of the score's JSON text as 64 bits little-endian, and that text
// as one zlib stream to the end of the file.

#include <cstdint>
#include <string_view>

#include "scoreio/budget.h"
#include "utils/jsonvalue.h"

namespace scoreio {

inline constexpr std::string_view WorkspaceMagic = "VLD     ";
inline constexpr size_t WorkspaceHeaderSize = WorkspaceMagic.size() + sizeof(uint64_t);

// A longer text could not be handed to JavaScript anyway.
inline constexpr uint64_t MaxWorkspaceText = uint64_t{1} << 29;

// Two bytes of a list make a whole record, and they compress a thousandfold, so a file of 100 kB could take
// all memory. The writer keeps to the same limits, lest it replace a good file by one that cannot be opened.
inline bool fitsWorkspaceFile(std::string_view text) {
    const utils::JSONShape shape = utils::measureJSON(text);
    return text.size() <= MaxWorkspaceText && shape.members <= 4 * MaxUnrolledItems &&
           shape.values <= shape.members + MaxUnrolledItems;
}

} // namespace scoreio
