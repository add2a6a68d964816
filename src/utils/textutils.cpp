/*
 * Reads numbers and cuts lists without the C locale functions, so a decimal point is a point
 * everywhere. The number readers take blanks and sign off themselves, because std::from_chars
 * skips neither white space nor a plus. The list functions share one cutting loop and differ only
 * in how they convert a piece, so an unreadable or empty number in a list becomes 0 and keeps its
 * place.
 */
#include "utils/textutils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include <utf8cpp/utf8.h>

namespace utils {
namespace {

// Takes white space and a sign off the front of a number, and tells whether it was a minus.
bool takeSign(std::string_view& text) {
    // For a text of blanks alone the search gives npos, which remove_prefix must not get.
    text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    return negative;
}

// "1,,2," gives the pieces "1", "" and "2".
template <class Piece>
std::vector<Piece> splitInto(std::string_view text, char delimiter, auto convert) {
    std::vector<Piece> pieces;
    while (!text.empty()) {
        const size_t end = std::min(text.find(delimiter), text.size());
        pieces.emplace_back(convert(text.substr(0, end)));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return pieces;
}

} // namespace

int toInt(std::string_view text) {
    const bool negative = takeSign(text);
    int base = text.starts_with('0') ? 8 : 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // Stays 0 when there are no digits or the number overflows 64 bits. Smaller ones keep their
    // low 32 bits, so 4294967295 becomes -1.
    uint64_t magnitude = 0;
    std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    return static_cast<int>(negative ? 0 - magnitude : magnitude);
}

float toFloat(std::string_view text) {
    const bool negative = takeSign(text);
    float magnitude = 0;
    std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // from_chars takes a minus of its own, so "--5" arrives here as -5 and counts as no number. It
    // also reads "inf" and "nan".
    if (!std::isfinite(magnitude) || magnitude < 0) return 0;
    return negative ? -magnitude : magnitude;
}

std::vector<std::string> split(std::string_view text, char delimiter) {
    return splitInto<std::string>(text, delimiter, [](std::string_view piece) { return piece; });
}

std::vector<int> splitInt(std::string_view text, char delimiter) {
    return splitInto<int>(text, delimiter, toInt);
}

std::vector<float> splitFloat(std::string_view text, char delimiter) {
    return splitInto<float>(text, delimiter, toFloat);
}

std::string postfixOf(std::string_view text, char delimiter) {
    const size_t last = text.rfind(delimiter);
    return std::string(last == std::string_view::npos ? text : text.substr(last + 1));
}

std::string toTimeSig(int numerator, int denominator) {
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

bool isUTF8(std::string_view text) {
    return utf8::is_valid(text.begin(), text.end());
}

std::string repairUTF8(std::string_view text) {
    std::string repaired;
    // An apostrophe is one byte and replaces at least one, so the result never outgrows this.
    repaired.reserve(text.size());
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired), '\'');
    return repaired;
}

} // namespace utils
