#pragma once

#include <string>
#include <string_view>

namespace utils {

std::string base64Encode(std::string_view bytes);

// Decodes up to the first character outside the alphabet, which includes the padding.
std::string base64Decode(std::string_view text);

} // namespace utils
