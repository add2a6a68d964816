/*
 * Tests the bitmap functions and the plots drawn with them. Pictures are written to a temporary
 * folder and read back, mostly as rows of green values, which is enough to tell shades of grey
 * apart. The bitmap tests check bytes, palette and error codes, and the plot tests then rely on
 * the same reader to check orientation, scaling and shading.
 */
#include "dspunits/chroma/chromogram.h"
#include "dspunits/memory/memory.h"
#include "dspunits/plot/plotter.h"

#include "support/collector.h"
#include "support/tempdir.h"
#include "support/throwstext.h"

namespace {

using namespace dspunits;
using namespace fixtures;
using namespace std::string_literals;

class Plot : public testing::Test {
protected:
    // The green channel of the picture, row by row from the top.
    Frames greens() const {
        const auto image = BMP_ReadFile(path);
        Frames rows(BMP_GetHeight(image.get()));
        for (int y = 0; y < std::ssize(rows); ++y) {
            for (int x = 0; x < image->width; ++x)
                rows[y].push_back(BMP_GetPixelRGB(image.get(), x, y).green);
        }
        return rows;
    }

    TempDir dir;
    // Built from dir, so it has to be declared after it.
    std::string path = dir.path("plot.bmp");
};

TEST_F(Plot, WritesPaddedRowsFromTheBottomUp) {
    const auto image = BMP_Create(3, 2, 24);
    BMP_SetPixelRGB(image.get(), 1, 0, {1, 2, 3});
    BMP_WriteFile(image.get(), path);
    EXPECT_EQ(BMP_GetErrorDescription(), nullptr);
    // The size 0x4e is 78: 54 bytes of header and two rows of 3 * 3 = 9 bytes, each padded to 12.
    // The s suffix keeps the zero bytes, at which a plain literal would end.
    const std::string header =
        "BM\x4e\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\3\0\0\0\2\0\0\0\1\0\x18\0\0\0\0\0\x18"s;
    // 19 zeros complete the header, 12 are the bottom row, which comes first, and 3 are the top
    // left pixel. The marked pixel follows as blue, green, red, then one more pixel and three
    // bytes of padding.
    EXPECT_EQ(readFile(path), header + std::string(19 + 12 + 3, 0) + "\3\2\1" + std::string(6, 0));
}

TEST_F(Plot, KeepsThePaletteOfAnIndexedImage) {
    auto image = BMP_Create(2, 2, 8);
    BMP_SetPaletteColor(image.get(), 255, {10, 20, 30});
    BMP_SetPixelIndex(image.get(), 1, 1, 255);
    BMP_WriteFile(image.get(), path);
    BMP_Free(image);
    EXPECT_EQ(greens(), (Frames{{0, 0}, {0, 20}}));
    EXPECT_EQ(BMP_GetPixelIndex(BMP_ReadFile(path).get(), 1, 1), 255);
}

TEST_F(Plot, ReportsWhyACallFailed) {
    const auto indexed = BMP_Create(2, 2, 8);
    const auto direct = BMP_Create(2, 2, 32);
    BMP_WriteFile(direct.get(), path);
    const std::string valid = readFile(path);
    // Damages one byte of a good file. Offset 0 belongs to the signature, 21 is the highest byte
    // of the width, and 30 starts the compression field.
    const auto readWithByte = [&](size_t offset, char byte) {
        BMP_ReadFile(dir.write("bad.bmp", std::string(valid).replace(offset, 1, 1, byte)));
    };
    std::string logged;
    // Each call is paired with the error it must leave behind. /dev/full can be opened but refuses
    // the data, which tells a failed write from a missing folder.
    const std::pair<std::function<void()>, BitmapErr> cases[] = {
        {[] { BMP_Create(0, 1, 24); }, BitmapErr::Argument},
        {[] { BMP_Create(1, 1, 16); }, BitmapErr::Unsupported},
        {[] { BMP_Create(1 << 30, 1 << 30, 32); }, BitmapErr::Memory},
        {[] { EXPECT_EQ(BMP_GetDepth(nullptr), 65535); }, BitmapErr::Argument},
        {[&] { BMP_GetPixelRGB(direct.get(), 2, 0); }, BitmapErr::Argument},
        {[&] { BMP_GetPixelIndex(direct.get(), 0, 0); }, BitmapErr::Depth},
        {[&] { BMP_SetPixelRGB(indexed.get(), 0, 0, {}); }, BitmapErr::Depth},
        {[&] { BMP_WriteFile(direct.get(), dir.path("no/folder")); }, BitmapErr::NotFound},
        {[&] { BMP_WriteFile(direct.get(), "/dev/full"); }, BitmapErr::InputOutput},
        {[&] {
             // The engine's file loader logs why a file cannot be read.
             testing::internal::CaptureStdout();
             BMP_ReadFile(dir.path("missing"));
             logged = testing::internal::GetCapturedStdout();
         },
         BitmapErr::NotFound},
        {[&] { readWithByte(0, 'X'); }, BitmapErr::Malformed},
        {[&] { readWithByte(21, 0x7f); }, BitmapErr::Malformed},
        {[&] { readWithByte(30, 1); }, BitmapErr::Unsupported},
    };
    for (const auto& entry : cases) {
        // The error is read right after the call, because a further bitmap call could replace it.
        entry.first();
        EXPECT_EQ(BMP_GetError(), entry.second) << "case " << &entry - cases;
    }
    EXPECT_THAT(logged, testing::HasSubstr("Error opening file: " + dir.path("missing")));
}

TEST_F(Plot, DrawsHighValuesDarkAndTheFirstAtTheBottom) {
    Memory memory(3);
    EXPECT_THAT([&] { memory.plot(path, 0); }, throwsText("Cannot plot memory because it is empty."));
    feed(memory, {{0.5, 2}, {-1, 0}});
    memory.plot(path, 0);
    // Frames run from left to right. The maximum 2 is black and 0.5 gives 128, which fits a square
    // root: sqrt(0.5 / 2) = 0.5. The negative value and the empty third slot are white.
    EXPECT_EQ(greens(), (Frames{{0, 255, 255}, {128, 255, 255}}));
    memory.plot(path, 1.25);
    EXPECT_EQ(greens(), (Frames{{0, 51, 255}, {255, 255, 255}}));

    // Unlike an empty Memory, a Chromogram that was never fed can be plotted, as 120 white rows of
    // two frames.
    Chromogram({24, 96, 2}).plot(path, 0);
    EXPECT_EQ(greens(), Frames(120, {255, 255}));
}

TEST_F(Plot, ScalesCellsAndMarksAnExistingPicture) {
    Plotter plotter({.width = 2, .height = 1, .xScale = 2, .yScale = 2});
    // The plot has room for two frames of one value, so the second value of the first frame and
    // the whole third frame are left out.
    feed(plotter, {{1, 1}, {0.5}, {1}});
    plotter.plot(path);

    Plotter overlay(path);
    // Marks count in real pixels from the bottom left, not in scaled cells. Green goes up by 100
    // from 128 while red and blue go down by 100. The mark at x = 4 is outside the four columns
    // and changes nothing.
    overlay.markPixel(2, 0);
    overlay.markPixel(4, 0);
    overlay.plot(path);
    EXPECT_EQ(greens(), (Frames{{0, 0, 128, 128}, {0, 0, 228, 128}}));
    EXPECT_EQ(BMP_GetPixelRGB(BMP_ReadFile(path).get(), 2, 1), (Rgb{28, 228, 28}));
}

} // namespace
