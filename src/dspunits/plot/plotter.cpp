/*
 * Turns each frame into grey levels and paints them as the next column of a bitmap. The painting
 * methods all end in paintCell(), which maps a cell to a block of xScale by yScale pixels and
 * drops cells outside the picture. The image is null when it could not be made or read; the bitmap
 * calls accept that and record an error.
 */
#include "dspunits/plot/plotter.h"

#include "utils/numbers.h"

#include <algorithm>

namespace dspunits {
namespace {

constexpr int Depth = 32;
constexpr int MaxLevel = 255;
constexpr int Tint = 100;

uint8_t toChannel(int level) {
    return static_cast<uint8_t>(std::clamp(level, 0, MaxLevel));
}

std::unique_ptr<Bitmap> createImage(const PlotterParams& params) {
    return BMP_Create(params.width * params.xScale, params.height * params.yScale, Depth);
}

} // namespace

Plotter::Plotter(PlotterParams params) : params(params), image(createImage(params)) {
    if (image) std::ranges::fill(image->rows, MaxLevel);
}

Plotter::Plotter(const std::string& path) : image(BMP_ReadFile(path)) {
    if (image) params = {.width = image->width, .height = image->height};
}

void Plotter::receive(Frame values) {
    if (column >= params.width) return;
    float low = 0;
    float spread = 1;
    // An empty frame has no minimum to look for.
    if (params.range != 0 && !values.empty()) {
        const auto [min, max] = std::ranges::minmax(values);
        low = min;
        spread = std::max(params.range, max - min);
    }
    for (int y = 0; y < params.height && y < std::ssize(values); ++y) {
        // With range 2 and values from 1 to 2, low is 1 and spread is 2, so the value 2 gets level
        // 127.
        setPixel(column, y, utils::truncateTo<int>((values[y] - low) / spread * MaxLevel));
    }
    ++column;
}

void Plotter::reset() {
    image = createImage(params);
    column = 0;
}

void Plotter::plot(const std::string& path) const {
    BMP_WriteFile(image.get(), path);
}

template <typename Paint>
void Plotter::paintCell(int x, int y, Paint paint) {
    if (x < 0 || x >= params.width || y < 0 || y >= params.height) return;
    const int left = x * params.xScale;
    // Value 0 goes to the bottom: with height 10 and yScale 2 it fills pixel rows 18 and 19.
    const int top = (params.height - 1 - y) * params.yScale;
    for (int row = top; row < top + params.yScale; ++row) {
        for (int col = left; col < left + params.xScale; ++col) {
            BMP_SetPixelRGB(image.get(), col, row, paint(BMP_GetPixelRGB(image.get(), col, row)));
        }
    }
}

void Plotter::setPixel(int x, int y, int level) {
    const uint8_t grey = MaxLevel - toChannel(level);
    setColor(x, y, {grey, grey, grey});
}

void Plotter::setColor(int x, int y, Rgb color) {
    paintCell(x, y, [color](Rgb /*old*/) { return color; });
}

void Plotter::markPixel(int x, int y) {
    paintCell(x, y, [](Rgb old) {
        // Grey 200 becomes (100, 255, 100); a second mark makes it (0, 255, 0).
        return Rgb{toChannel(old.red - Tint), toChannel(old.green + Tint), toChannel(old.blue - Tint)};
    });
}

} // namespace dspunits
