#pragma once

// A file or a work buffer in memory, read front to back as little-endian values or as bits. Whatever would
// touch a byte outside it throws std::out_of_range, which is how the readers notice a truncated file.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace utils {

class ByteArray {
public:
    explicit ByteArray(int64_t length = 0) { initWithCapacity(length); }
    explicit ByteArray(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

    void initWithCapacity(int64_t length);
    // These two log and throw std::runtime_error when the file cannot be opened or read.
    void initWithFile(const std::string& path);
    // Exactly `length` bytes; a shorter file leaves the rest zero.
    void initWithFileStart(const std::string& path, int length);

    std::span<const uint8_t> bytes() const { return data; }
    int64_t getLength() const { return std::ssize(data); }
    int64_t getPosition() const { return bitPosition >> 3; }
    int64_t bytesAvailable() const { return getLength() - getPosition(); }
    // Stops at the end.
    void setPosition(int64_t position);
    void skip(int64_t count) { take(count); }

    bool checkBytesAvailable(int64_t count, bool throwIfNot) const {
        return checkBytesAvailableAt(getPosition(), count, throwIfNot);
    }
    bool checkBytesAvailableAt(int64_t offset, int64_t count, bool throwIfNot) const {
        const bool available = offset >= 0 && count >= 0 && count <= getLength() - offset;
        if (!available && throwIfNot) throwEndReached();
        return available;
    }

    bool readBool() { return readUByte() != 0; }
    int8_t readByte() { return read<int8_t>(); }
    uint8_t readUByte() { return read<uint8_t>(); }
    int16_t readShort() { return read<int16_t>(); }
    int32_t readInt() { return read<int32_t>(); }
    uint32_t readUInt() { return read<uint32_t>(); }
    double readDouble() { return read<double>(); }
    int32_t readIntAt(int64_t position);
    uint32_t readUIntAt(int64_t position);
    // Advances `count` bytes and returns the text before the first zero among them.
    std::string readUTFBytes(int64_t count);

    // Bits come most significant first. The offset within the byte survives the reads above.
    uint32_t readBit() {
        checkBytesAvailable(1, true);
        const uint32_t bit = (data[getPosition()] >> (7 - (bitPosition & 7))) & 1U;
        ++bitPosition;
        return bit;
    }
    // Up to 32 bits; the first one read becomes the highest of the result, or the lowest when reversed.
    uint32_t readBits(int count);
    uint32_t readBitsReversed(int count);

    void writeByte(uint8_t byte) { writeBytes(&byte, 1); }
    void writeBytes(const void* source, int64_t count);
    // Copies to the target's position. The target may be this array, and the ranges may overlap.
    void copyBytesTo(ByteArray& target, int64_t offset, int64_t count) const;

private:
    [[noreturn]] static void throwEndReached();

    const uint8_t* take(int64_t count) {
        checkBytesAvailable(count, true);
        const uint8_t* start = data.data() + getPosition();
        bitPosition += 8 * count;
        return start;
    }

    template <class Value>
    Value read() {
        static_assert(std::endian::native == std::endian::little);
        Value value;
        std::memcpy(&value, take(sizeof value), sizeof value);
        return value;
    }

    std::vector<uint8_t> data;
    int64_t bitPosition = 0;
};

} // namespace utils
