#pragma once

// Reads the boxes of an MP4 file, which nest, each with its size and four letters first. Both the decoders
// and the tag reader look at them before the libraries that read them do, and show those libraries bytes of
// their own in place of some.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xaudio {

// Bytes that a file is read with in place of its own, at their offset.
struct BytePatch {
    int64_t offset = 0;
    std::vector<uint8_t> bytes;
};

uint32_t bigEndian32(std::span<const uint8_t> bytes);

class BoxReader {
public:
    struct Box {
        std::string type;
        int64_t offset = 0;
        int64_t body = 0;
        int64_t end = 0;
    };

    // Reads the bytes at the offset in full, or tells that it cannot.
    using ReadAt = std::function<bool(int64_t offset, std::span<uint8_t> bytes)>;

    explicit BoxReader(ReadAt readAt) : readAt(std::move(readAt)) {}

    // The box at the offset, which has to end by the other offset.
    std::optional<Box> at(int64_t offset, int64_t to) const;

    // The first box of the type among those from one offset up to another. Real files have a few boxes beside
    // each other, and bytes that are no MP4 file may seem to have countless tiny ones.
    std::optional<Box> find(int64_t from, int64_t to, std::string_view type) const;

    // The bytes from the offset on, or none when the file ends before them.
    template <size_t Size>
    std::optional<std::array<uint8_t, Size>> read(int64_t offset) const {
        std::array<uint8_t, Size> bytes{};
        if (!readAt(offset, bytes)) return std::nullopt;
        return bytes;
    }

    std::optional<uint32_t> read32(int64_t offset) const {
        const auto bytes = read<4>(offset);
        return bytes ? std::optional(bigEndian32(*bytes)) : std::nullopt;
    }

    std::optional<int64_t> read64(int64_t offset) const {
        const auto high = read32(offset);
        const auto low = read32(offset + 4);
        if (!high || !low) return std::nullopt;
        return static_cast<int64_t>(uint64_t{*high} << 32 | *low);
    }

    // Turns each box that holds boxes deeper than real files nest them into a free box, which every reader
    // passes by, rather than calls itself for each level.
    std::vector<BytePatch> flattenNesting(int64_t size) const;

private:
    ReadAt readAt;
};

} // namespace xaudio
