#pragma once

// Uncompressed Windows bitmaps of 8, 24 or 32 bits per pixel, for the debug plots. Nothing here
// throws: every call leaves its outcome for BMP_GetError(). Rows count from the top.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dspunits {

enum class BitmapErr {
    None,
    General,
    Memory,
    InputOutput,
    NotFound,
    Unsupported,
    Malformed,
    Argument,
    Depth
};

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

struct Bitmap {
    int width = 0;
    int height = 0;
    int depth = 0;
    // Both are laid out as in the file. Only an 8-bit image has a palette.
    std::vector<uint8_t> palette;
    std::vector<uint8_t> rows;
};

// Both answer null on failure. A new image is all zero.
std::unique_ptr<Bitmap> BMP_Create(int width, int height, int depth);
std::unique_ptr<Bitmap> BMP_ReadFile(const std::string& path);
void BMP_WriteFile(const Bitmap* image, const std::string& path);
void BMP_Free(std::unique_ptr<Bitmap>& image);

// For a null image the sizes are -1 and the depth is 65535.
int BMP_GetWidth(const Bitmap* image);
int BMP_GetHeight(const Bitmap* image);
int BMP_GetDepth(const Bitmap* image);

// An 8-bit image is read through its palette, and can be painted only by index.
Rgb BMP_GetPixelRGB(const Bitmap* image, int x, int y);
void BMP_SetPixelRGB(Bitmap* image, int x, int y, Rgb color);
uint8_t BMP_GetPixelIndex(const Bitmap* image, int x, int y);
void BMP_SetPixelIndex(Bitmap* image, int x, int y, uint8_t index);
Rgb BMP_GetPaletteColor(const Bitmap* image, uint8_t index);
void BMP_SetPaletteColor(Bitmap* image, uint8_t index, Rgb color);

BitmapErr BMP_GetError();
// Null when the last call succeeded.
const char* BMP_GetErrorDescription();

} // namespace dspunits
