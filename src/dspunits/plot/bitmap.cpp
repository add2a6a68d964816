/*
 * Creates, reads, writes and paints bitmaps whose palette and rows are held byte for byte as in
 * the file, so writing needs only a header in front of them. Outcomes go to one shared variable,
 * mostly through check(), and a later call replaces them, so an error has to be read before the
 * next call. Pixel access goes through offsetOf(), which turns a position counted from the top
 * into a place in rows stored bottom up.
 */
#include "dspunits/plot/bitmap.h"

#include "utils/bytearray.h"
#include "utils/files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <stdexcept>

namespace dspunits {
namespace {

constexpr std::string_view Signature = "BM";
constexpr int HeaderSize = 54;
constexpr int InfoHeaderSize = 40;
constexpr int IndexedDepth = 8;
constexpr int PaletteEntrySize = 4;
constexpr int PaletteSize = 256 * PaletteEntrySize;
constexpr int NoDepth = 65535;

// Indexed by the value of BitmapErr, so the order has to follow the enum.
constexpr std::array<const char*, 9> ErrorDescriptions{
    nullptr,
    "General error",
    "Could not allocate enough memory to complete the operation",
    "File input/output error",
    "File not found",
    "File is not a supported BMP variant (must be uncompressed 8, 24 or 32 BPP)",
    "File is not a valid BMP image",
    "An argument is invalid or out of range",
    "The requested action is not compatible with the BMP's type",
};

// Shared by all threads: being atomic, it can be read at any time, but it may hold the outcome of
// another thread's call.
std::atomic<BitmapErr> lastError = BitmapErr::None;

// Success is stored too, and clears an earlier error. In a chain of && the first failure ends the
// chain, so its error is the one that stays.
bool check(bool condition, BitmapErr otherwise) {
    lastError.store(condition ? BitmapErr::None : otherwise, std::memory_order_relaxed);
    return condition;
}

bool checkImage(const Bitmap* image) {
    return check(image != nullptr, BitmapErr::Argument);
}

bool checkPixel(const Bitmap* image, int x, int y) {
    return checkImage(image) &&
           check(x >= 0 && x < image->width && y >= 0 && y < image->height, BitmapErr::Argument);
}

bool checkIndexed(const Bitmap& image) {
    return check(image.depth == IndexedDepth, BitmapErr::Depth);
}

bool isSupportedDepth(int depth) {
    return depth == IndexedDepth || depth == 24 || depth == 32;
}

// Rows are padded to whole 32-bit words.
size_t rowSizeOf(int width, int depth) {
    // Three pixels of 24 bits take 72 bits: (72 + 31) / 32 = 3 words, or 12 bytes.
    return (static_cast<size_t>(width) * depth + 31) / 32 * 4;
}

// The bottom row comes first: in an image 3 wide and 2 high at 24 bits, pixel (1, 0) lies at 1 *
// 12 + 3 = 15.
size_t offsetOf(const Bitmap& image, int x, int y) {
    return (image.height - y - 1) * rowSizeOf(image.width, image.depth) +
           static_cast<size_t>(x) * image.depth / 8;
}

Rgb loadColor(const uint8_t* bytes) {
    return {.red = bytes[2], .green = bytes[1], .blue = bytes[0]};
}

// The fourth byte of a 32-bit pixel or palette entry is left as it was.
void storeColor(uint8_t* bytes, Rgb color) {
    bytes[0] = color.blue;
    bytes[1] = color.green;
    bytes[2] = color.red;
}

std::string headerOf(const Bitmap& image) {
    std::string header(Signature);
    // Lowest byte first, whatever the machine: 1078 in 4 bytes is 54, 4, 0, 0.
    const auto put = [&header](size_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) header += static_cast<char>(value >> 8 * i);
    };
    const size_t rowsOffset = HeaderSize + image.palette.size();
    put(rowsOffset + image.rows.size(), 4);
    put(0, 4); // Reserved.
    put(rowsOffset, 4);
    put(InfoHeaderSize, 4);
    put(image.width, 4);
    put(image.height, 4);
    put(1, 2); // Planes.
    put(image.depth, 2);
    put(0, 4); // Compression.
    put(image.rows.size(), 4);
    // By now 38 bytes are written; the 16 added here are zero.
    header.resize(HeaderSize); // No resolution and no colour counts.
    return header;
}

std::unique_ptr<Bitmap> parse(utils::ByteArray& file) {
    // The length is tested first, so that the header reads below stay inside the file.
    if (!check(file.getLength() >= HeaderSize && file.readUTFBytes(2) == Signature, BitmapErr::Malformed))
        return nullptr;
    file.skip(12); // File size, reserved, offset of the rows.
    const int infoHeaderSize = file.readInt();
    const int width = file.readInt();
    const int height = file.readInt();
    file.skip(2); // Planes.
    const int depth = file.readShort();
    const bool isCompressed = file.readInt() != 0;
    const bool isSupported = isSupportedDepth(depth) && !isCompressed && infoHeaderSize == InfoHeaderSize;
    if (!check(isSupported, BitmapErr::Unsupported)) return nullptr;

    // The file has to hold what its header claims before any of it is allocated.
    const auto body = file.bytes().subspan(HeaderSize);
    const size_t paletteSize = depth == IndexedDepth ? PaletteSize : 0;
    // The signs are tested first, because a negative size would turn into a huge unsigned one.
    const bool isComplete =
        width > 0 && height > 0 && body.size() >= paletteSize + rowSizeOf(width, depth) * height;
    if (!check(isComplete, BitmapErr::Malformed)) return nullptr;

    auto image = BMP_Create(width, height, depth);
    if (image) {
        std::ranges::copy(body.first(paletteSize), image->palette.begin());
        // Bytes after the last row are ignored.
        std::ranges::copy(body.subspan(paletteSize, image->rows.size()), image->rows.begin());
    }
    return image;
}

} // namespace

std::unique_ptr<Bitmap> BMP_Create(int width, int height, int depth) {
    if (!check(width > 0 && height > 0, BitmapErr::Argument)) return nullptr;
    if (!check(isSupportedDepth(depth), BitmapErr::Unsupported)) return nullptr;
    // The header counts bytes in 32 bits.
    const size_t imageSize = rowSizeOf(width, depth) * height;
    // At 32 bits, 30000 by 20000 pixels need 2400000000 bytes, more than the limit of 2147483647,
    // and are refused before anything is allocated.
    if (!check(imageSize <= std::numeric_limits<int32_t>::max(), BitmapErr::Memory)) return nullptr;
    try {
        return std::make_unique<Bitmap>(Bitmap{width, height, depth,
                                               std::vector<uint8_t>(depth == IndexedDepth ? PaletteSize : 0),
                                               std::vector<uint8_t>(imageSize)});
    } catch (const std::bad_alloc&) {
        lastError = BitmapErr::Memory;
        return nullptr;
    }
}

std::unique_ptr<Bitmap> BMP_ReadFile(const std::string& path) {
    if (!check(!path.empty(), BitmapErr::Argument)) return nullptr;
    utils::ByteArray file;
    try {
        file.initWithFile(path);
    } catch (const std::runtime_error&) {
        // Any runtime error while loading counts as a missing file.
        lastError = BitmapErr::NotFound;
        return nullptr;
    }
    return parse(file);
}

void BMP_WriteFile(const Bitmap* image, const std::string& path) {
    if (!checkImage(image) || !check(!path.empty(), BitmapErr::Argument)) return;
    const utils::File file = utils::fopen_safe(path, "wb");
    if (!check(file != nullptr, BitmapErr::NotFound)) return;
    const auto write = [&file](const auto& bytes) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    };
    // A buffered write can fail as late as the flush, so that is part of the outcome. The first
    // failure skips the rest.
    check(write(headerOf(*image)) && write(image->palette) && write(image->rows) &&
              std::fflush(file.get()) == 0,
          BitmapErr::InputOutput);
}

// Clears the error as well, so read it before freeing.
void BMP_Free(std::unique_ptr<Bitmap>& image) {
    image.reset();
    lastError = BitmapErr::None;
}

int BMP_GetWidth(const Bitmap* image) {
    return checkImage(image) ? image->width : -1;
}

int BMP_GetHeight(const Bitmap* image) {
    return checkImage(image) ? image->height : -1;
}

int BMP_GetDepth(const Bitmap* image) {
    return checkImage(image) ? image->depth : NoDepth;
}

Rgb BMP_GetPixelRGB(const Bitmap* image, int x, int y) {
    // Black is also a valid colour; only BMP_GetError() tells a failure apart.
    if (!checkPixel(image, x, y)) return {};
    const uint8_t* pixel = &image->rows[offsetOf(*image, x, y)];
    return image->depth == IndexedDepth ? BMP_GetPaletteColor(image, *pixel) : loadColor(pixel);
}

void BMP_SetPixelRGB(Bitmap* image, int x, int y, Rgb color) {
    if (checkPixel(image, x, y) && check(image->depth != IndexedDepth, BitmapErr::Depth)) {
        storeColor(&image->rows[offsetOf(*image, x, y)], color);
    }
}

uint8_t BMP_GetPixelIndex(const Bitmap* image, int x, int y) {
    return checkPixel(image, x, y) && checkIndexed(*image) ? image->rows[offsetOf(*image, x, y)] : 0;
}

void BMP_SetPixelIndex(Bitmap* image, int x, int y, uint8_t index) {
    if (checkPixel(image, x, y) && checkIndexed(*image)) image->rows[offsetOf(*image, x, y)] = index;
}

// The 256 entries of 4 bytes cover every uint8_t index, so it needs no range check: index 3 reads
// from byte 12.
Rgb BMP_GetPaletteColor(const Bitmap* image, uint8_t index) {
    return checkImage(image) && checkIndexed(*image) ? loadColor(&image->palette[index * PaletteEntrySize])
                                                     : Rgb{};
}

void BMP_SetPaletteColor(Bitmap* image, uint8_t index, Rgb color) {
    if (checkImage(image) && checkIndexed(*image))
        storeColor(&image->palette[index * PaletteEntrySize], color);
}

BitmapErr BMP_GetError() {
    return lastError;
}

const char* BMP_GetErrorDescription() {
    return ErrorDescriptions[static_cast<size_t>(BMP_GetError())];
}

} // namespace dspunits
