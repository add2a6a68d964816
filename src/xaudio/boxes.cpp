/*
 * Finds boxes by stepping from the end of one to the start of the next, and checks each size
 * against the room around it before using it. One function reads and checks a header; the search
 * and the nesting walk both rest on it, and stop at the first box that it rejects.
 */
#include "xaudio/boxes.h"

#include <algorithm>
#include <utility>

namespace xaudio {

namespace {

// Where `find` gives up, even if more boxes follow.
constexpr int MostBoxes = 1024;

// Real files nest boxes six levels deep, in the sample description of a track.
constexpr int DeepestNesting = 8;

// The boxes that hold others, and how far after the header the first of those lies.
constexpr std::array<std::pair<std::string_view, int>, 14> Holders{{
    {"moov", 0},
    {"trak", 0},
    {"mdia", 0},
    {"minf", 0},
    {"stbl", 0},
    {"udta", 0},
    {"edts", 0},
    {"dinf", 0},
    {"mvex", 0},
    {"moof", 0},
    {"traf", 0},
    {"ilst", 0},
    {"meta", 4},
    {"stsd", 8},
}};

// An offset of 0 is a holder too, so callers must test for a value and not for zero.
std::optional<int> heldFrom(std::string_view type) {
    const auto* holder = std::ranges::find(Holders, type, &std::pair<std::string_view, int>::first);
    return holder == Holders.end() ? std::nullopt : std::optional(holder->second);
}

} // namespace

// Needs at least four bytes, which it does not check.
uint32_t bigEndian32(std::span<const uint8_t> bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

std::optional<BoxReader::Box> BoxReader::at(int64_t offset, int64_t to) const {
    std::array<uint8_t, 16> header{};
    if (to - offset < 8 || !readAt(offset, std::span(header).first(8))) return std::nullopt;
    int64_t size = bigEndian32(header);
    int64_t body = offset + 8;
    // Size 1 means that a 64-bit size follows the type, size 0 that the box reaches to the end of
    // the range.
    if (size == 1) {
        if (to - offset < 16 || !readAt(offset + 8, std::span(header).subspan(8))) return std::nullopt;
        size = static_cast<int64_t>(uint64_t{bigEndian32(std::span(header).subspan(8))} << 32 |
                                    bigEndian32(std::span(header).subspan(12)));
        body += 8;
    } else if (size == 0) {
        size = to - offset;
    }
    // A size below the header's would keep the walk from moving on. It also catches 64-bit sizes
    // that turned negative, and comparing with the room left avoids an overflow in offset + size.
    if (size < body - offset || size > to - offset) return std::nullopt;
    return Box{std::string(header.begin() + 4, header.begin() + 8), offset, body, offset + size};
}

std::optional<BoxReader::Box> BoxReader::find(int64_t from, int64_t to, std::string_view type) const {
    std::optional<Box> box = at(from, to);
    for (int count = 0; box && count < MostBoxes; ++count, box = at(box->end, to)) {
        if (box->type == type) return box;
    }
    return std::nullopt;
}

std::vector<BytePatch> BoxReader::flattenNesting(int64_t size) const {
    struct Level {
        int64_t from;
        int64_t to;
    };
    std::vector<BytePatch> patches;
    // Each box is at least a header long, so the walk ends within the bytes of the file at each level.
    std::vector<Level> levels{{0, size}};
    while (!levels.empty()) {
        auto& level = levels.back();
        const auto box = at(level.from, level.to);
        if (!box) {
            levels.pop_back();
            continue;
        }
        // Moved on before the push below, which may reallocate the list and leave `level`
        // dangling.
        level.from = box->end;
        const auto heldAt = heldFrom(box->type);
        if (!heldAt) continue;
        // The file itself is the first level, so holders on levels one to seven are entered and
        // one on the eighth is renamed.
        if (std::ssize(levels) < DeepestNesting) {
            levels.push_back({box->body + *heldAt, box->end});
        } else {
            // Only the four letters after the size change, so all offsets in the file stay right.
            patches.push_back({box->offset + 4, {'f', 'r', 'e', 'e'}});
        }
    }
    return patches;
}

} // namespace xaudio
