/*
 * Converts between bytes and Base64 text by shifting input into a 32-bit buffer and taking groups
 * off as soon as enough bits are pending.
 */
#include "utils/base64.h"

#include <cstdint>

namespace utils {
namespace {

constexpr std::string_view base64_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string base64Encode(std::string_view bytes) {
    std::string text;
    uint32_t bits = 0;
    int pending = 0;
    for (const char byte : bytes) {
        // The cast stops a negative char from spreading its sign bits over the buffer. Bits
        // already used drop off the top.
        bits = bits << 8 | static_cast<uint8_t>(byte);
        for (pending += 8; pending >= 6; pending -= 6) text += base64_chars[bits >> (pending - 6) & 63];
    }
    // Left-over bits are filled up with zeros: the single byte 0x4D gives 010011 and 01, hence
    // \"TQ\" and two padding signs.
    if (pending > 0) text += base64_chars[bits << (6 - pending) & 63];
    while (text.size() % 4 != 0) text += '=';
    return text;
}

std::string base64Decode(std::string_view text) {
    std::string bytes;
    uint32_t bits = 0;
    int pending = 0;
    for (const char c : text) {
        const size_t value = base64_chars.find(c);
        if (value == std::string_view::npos) break;
        bits = bits << 6 | static_cast<uint32_t>(value);
        for (pending += 6; pending >= 8; pending -= 8) bytes += static_cast<char>(bits >> (pending - 8));
    }
    // Fewer than 8 bits may still be pending here; they are padding and are dropped.
    return bytes;
}

} // namespace utils
