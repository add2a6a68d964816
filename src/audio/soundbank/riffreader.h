#pragma once

// Reads a RIFF file from front to back. A bank can be far larger than a score, so unlike those it
// is never held in memory as bytes. Numbers are little-endian, and read as 0 beyond the end.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "utils/files.h"

namespace audio {

class RiffReader {
public:
    explicit RiffReader(const std::string& path);

    bool isOpen() const { return file != nullptr; }
    int64_t getPos() const { return pos; }
    int64_t getBytesLeft() const { return size - pos; }

    // Takes `count` bytes and returns the text before the first zero among them.
    std::string readString(size_t count);
    uint32_t readUInt() { return read<uint32_t>(); }
    int32_t readInt() { return read<int32_t>(); }
    uint16_t readUShort() { return read<uint16_t>(); }
    int16_t readShort() { return read<int16_t>(); }
    uint8_t readUByte() { return read<uint8_t>(); }
    int8_t readByte() { return read<int8_t>(); }
    void readShorts(std::span<int16_t> values) { readBytes(std::as_writable_bytes(values)); }
    void skipBytes(int64_t count);

    // Returns the size of the list's sub-chunks, which is negative when no list of this type follows.
    int64_t readListHdr(std::string_view type);

    static constexpr size_t IdSize = 4;

private:
    void readBytes(std::span<std::byte> bytes);

    template <typename Number>
    Number read() {
        Number value = 0;
        readBytes(std::as_writable_bytes(std::span(&value, 1)));
        return value;
    }

    utils::File file;
    int64_t size = 0;
    int64_t pos = 0;
};

} // namespace audio
