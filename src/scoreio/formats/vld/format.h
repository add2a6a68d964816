#pragma once

// The workspace file: the magic, the length of the score's JSON text as 64 bits little-endian, and that text
// as one zlib stream to the end of the file.

#include <cstdint>
#include <string_view>

namespace scoreio {

inline constexpr std::string_view WorkspaceMagic = "VLD     ";
inline constexpr size_t WorkspaceHeaderSize = WorkspaceMagic.size() + sizeof(uint64_t);

} // namespace scoreio
