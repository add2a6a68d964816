/*
 * Runs each frame through a fixed chain of units that ends in a memory of quantized note levels.
 * Drawing works from that memory alone: each note becomes a row, and each stretch of equal level
 * in it becomes one line. Frames can therefore be drawn as soon as they have left the smoothing,
 * while later ones are still coming in.
 */
#include "dspunits/tiles/pianoroll.h"

#include "dspunits/tiles/svgtile.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace dspunits {
namespace {

constexpr int PinchWidth = 21;
constexpr float EdgeFraction = 0.3f;
constexpr int BlurFrames = 9;
constexpr auto Thresholds = {0.05f, 0.10f, 0.15f, 0.20f};
constexpr auto Levels = {0.0f, 0.33f, 0.66f, 1.0f};

std::string opacityText(float level) {
    constexpr int Decimals = 6;
    // Sixteen characters are ample for levels up to 1, which take eight, such as 0.330000. The
    // conversion ignores the locale, so the decimal sign is a point.
    std::array<char, 16> text{};
    return {text.data(),
            std::to_chars(text.begin(), text.end(), level, std::chars_format::fixed, Decimals).ptr};
}

void drawRow(SVGTile& tile, const Memory& levels, int64_t note, const PianoRollPlotParams& params) {
    const auto levelAt = [&](int column) {
        return levels.vectorAt(static_cast<int>(params.start + column))[note];
    };
    // The line runs through the middle of its row and is as thick as the row. With rowHeight 4,
    // the top note has y = 2 and covers 0 to 4.
    const int64_t y = (params.maxNote - note) * params.rowHeight - params.rowHeight / 2;

    // Each pass handles one run of equal level, from `first` up to but not including `end`.
    for (int first = 0, end = 0; first < params.frames; first = end) {
        const float level = levelAt(first);
        end = first + 1;
        while (end < params.frames && levelAt(end) == level) ++end;
        if (level <= 0) continue;

        // The neighbours may lie in other tiles. A single frame is noise, unless leaving it out would
        // tear a hole in a note that swells or fades.
        const float before = levelAt(first - 1);
        const float after = levelAt(end);
        // Within the tile the neighbours of a run differ from it, so an equal one means that the
        // run goes on in the next tile.
        const bool isRun = end - first > 1 || before == level || after == level;
        // A lone 0.33 between zeros is dropped, but one between 0.66 and 1 is drawn.
        if (!isRun && (before == 0 || after == 0)) continue;

        tile << R"(<line x1=")" << first << R"(" y1=")" << y << R"(" x2=")" << end << R"(" y2=")" << y
             << R"(" stroke="rgba(160,197,238,)" << opacityText(level) << ")\" stroke-width=\""
             << params.rowHeight << "\"/>\n";
    }
}

} // namespace

std::vector<std::string> pianoRollColors;

bool plotNoteRuns(const std::string& path, const Memory& levels, PianoRollPlotParams params) {
    SVGTile tile(params.frames, (params.maxNote - params.minNote) * params.rowHeight);
    // Only stored notes are read, but drawRow() still places them by the requested maxNote, so
    // rows outside the MIDI range stay blank.
    const int64_t endNote = std::min<int64_t>(params.maxNote, levels.getFrameLength());
    for (int64_t note = std::max<int64_t>(params.minNote, 0); note < endNote; ++note) {
        drawRow(tile, levels, note, params);
    }
    return tile.write(path);
}

// The units are linked by plain pointers to this object's own members, so a copied or moved roll
// would still point into the old one.
PianoRoll::PianoRoll(int maxFrames, Retention retention)
    : Sink(maxFrames), pincher(PinchWidth), normalizer(NormType::Euclidean), blur(BlurFrames),
      memory(maxFrames, retention) {
    pitchPicker.edgeFraction = EdgeFraction;
    quantizer.thresholds = Thresholds;
    quantizer.levels = Levels;
    pincher.addOutput(&normalizer);
    normalizer.addOutput(&pitchPicker);
    pitchPicker.addOutput(&blur);
    blur.addOutput(&quantizer);
    quantizer.addOutput(&memory);
}

void PianoRoll::beforeReceiveFirstFrame(Frame /*frame*/) {
    // Passes the rates down the whole chain before the first frame enters it, and throws if there
    // is no rate.
    pincher.initSampleRate(requireRate(sampleRate), requireRate(audioSampleRate));
}

// The smoothing holds frames back until it has seen what follows them.
void PianoRoll::afterReceiveLastFrame(Frame /*frame*/) {
    const std::array<float, NoteCount> silence{};
    // Silence goes straight into the smoothing, past the earlier units. Half its width, 4 frames
    // of 9, is enough to push out the last real frames.
    for (int i = 0; i < BlurFrames / 2; ++i) blur.receive(silence);
}

void PianoRoll::reset() {
    memory.reset();
    received = 0;
}

} // namespace dspunits
