#pragma once

// Debug pictures: paints one column of grey pixels per frame, value 0 at the bottom and high values
// dark, and writes them as a bitmap file.

#include "dspunits/plot/bitmap.h"
#include "dspunits/unit.h"

namespace dspunits {

struct PlotterParams {
    // In frames, and in values per frame.
    int width = 0;
    int height = 0;
    // Pixels per frame and per value.
    int xScale = 1;
    int yScale = 1;
    // With 0, values run from 0 to 1. Otherwise each frame is drawn from its own minimum over its
    // own spread, but over no less than this.
    float range = 0;
};

// Whatever falls outside the picture is ignored.
class Plotter : public Unit {
public:
    // Starts with a white picture.
    explicit Plotter(PlotterParams params);
    // Draws over an existing picture, one pixel per cell. A file that cannot be read gives no cells.
    explicit Plotter(const std::string& path);

    void receive(Frame values) override;
    // Starts again on a black picture.
    void reset() override;
    // BMP_GetError() tells whether the file was written.
    void plot(const std::string& path) const;

    // Level 0 is white and 255 black.
    void setPixel(int x, int y, int level);
    void setColor(int x, int y, Rgb color);
    // Tints the cell green.
    void markPixel(int x, int y);

    int getWidth() const { return params.width; }
    int getHeight() const { return params.height; }

private:
    template <typename Paint>
    void paintCell(int x, int y, Paint paint);

    PlotterParams params;
    int column = 0;
    std::unique_ptr<Bitmap> image;
};

} // namespace dspunits
