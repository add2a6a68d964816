#pragma once

// A repeating-key XOR. It keeps a text from being read at a glance and protects nothing.

#include <string>
#include <string_view>

namespace utils {

inline std::string xorEncrypt(std::string text, std::string_view key) {
    if (key.empty()) return text;
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(text[i] ^ key[i % key.size()]);
    return text;
}

inline std::string xorDecrypt(std::string text, std::string_view key) {
    return xorEncrypt(std::move(text), key);
}

} // namespace utils
