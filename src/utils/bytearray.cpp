/*
 * Loads files into memory and moves a cursor, counted in bits, through the bytes. The loaders
 * replace the whole array and set the cursor back to the start. Reads and writes check their range
 * before they touch data, and the array never grows to make room.
 */
#include "utils/bytearray.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include <sys/stat.h>

#include "utils/files.h"
#include "utils/log.h"

namespace utils {
namespace {

[[noreturn]] void throwFileError(const std::string& path) {
    const std::string message = "ByteArray Error opening file: " + path;
    logger::error << message << "\n";
    throw std::runtime_error(message);
}

std::vector<uint8_t> zeros(int64_t length) {
    // A negative length would otherwise turn into a huge unsigned size.
    if (length < 0) throw std::bad_array_new_length();
    return std::vector<uint8_t>(length);
}

size_t fill(std::vector<uint8_t>& bytes, const File& file) {
    return bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.get());
}

} // namespace

void ByteArray::initWithCapacity(int64_t length) {
    data = zeros(length);
    bitPosition = 0;
}

// The bytes are collected apart and moved in last, so a failure leaves the old contents and
// position as they were.
void ByteArray::initWithFile(const std::string& path) {
    const File file = openForReading(path);
    struct stat status {};
    if (!file || fstat(fileno(file.get()), &status) != 0) throwFileError(path);
    auto bytes = zeros(status.st_size);
    if (fill(bytes, file) != bytes.size()) throwFileError(path);
    *this = ByteArray(std::move(bytes));
}

void ByteArray::initWithFileStart(const std::string& path, int length) {
    auto bytes = zeros(length);
    const File file = openForReading(path);
    if (!file) throwFileError(path);
    fill(bytes, file);
    // A short count is fine here, so only the stream's error flag tells a failed read from a short
    // file.
    if (std::ferror(file.get())) throwFileError(path);
    *this = ByteArray(std::move(bytes));
}

// Going past the end stops there, but a negative position throws. Any bit offset within the byte
// is lost.
void ByteArray::setPosition(int64_t position) {
    if (position < 0) throwEndReached();
    bitPosition = 8 * std::min(position, getLength());
}

int32_t ByteArray::readIntAt(int64_t position) {
    setPosition(position);
    return readInt();
}

uint32_t ByteArray::readUIntAt(int64_t position) {
    setPosition(position);
    return readUInt();
}

std::string ByteArray::readUTFBytes(int64_t count) {
    const auto* start = reinterpret_cast<const char*>(take(count));
    // The cursor has already passed all `count` bytes, even if a zero ends the text early.
    return {start, std::find(start, start + count, '\0')};
}

uint32_t ByteArray::readBits(int count) {
    uint32_t bits = 0;
    for (int i = 0; i < count; ++i) bits = bits << 1 | readBit();
    return bits;
}

// The bits 1, 1, 0 give 3 here and 6 from readBits.
uint32_t ByteArray::readBitsReversed(int count) {
    uint32_t bits = 0;
    for (int i = 0; i < count; ++i) bits |= readBit() << i;
    return bits;
}

void ByteArray::writeBytes(const void* source, int64_t count) {
    checkBytesAvailable(count, true);
    // Memmove allows for source and target overlapping, as when copyBytesTo copies within one
    // array.
    if (count > 0) std::memmove(data.data() + getPosition(), source, count);
    setPosition(getPosition() + count);
}

void ByteArray::copyBytesTo(ByteArray& target, int64_t offset, int64_t count) const {
    checkBytesAvailableAt(offset, count, true);
    target.writeBytes(data.data() + offset, count);
}

void ByteArray::throwEndReached() {
    throw std::out_of_range("ByteArray end reached");
}

} // namespace utils
