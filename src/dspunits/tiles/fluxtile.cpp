// The drawing half of SpectralFlux.

#include "dspunits/onsets/spectralflux.h"
#include "dspunits/tiles/svgtile.h"
#include "utils/files.h"

#include <algorithm>
#include <cmath>

namespace dspunits {
namespace {

// Peaks are drawn this much taller than the rest of the curve.
constexpr double PeakEmphasis = 1.3;
constexpr double StepsPerUnit = 1000;

// Keeps three decimals, which shortens the file: 12.34567 becomes 12.346.
float roundCoordinate(double y) {
    return static_cast<float>(std::round(y * StepsPerUnit) / StepsPerUnit);
}

} // namespace

// One colour for all SpectralFlux objects, read anew for each tile.
std::string fluxColor = "#B493D0";

void SpectralFlux::setColor(const std::string& color) {
    fluxColor = color;
}

bool SpectralFlux::plotSVGTile(const std::string& path, SpectralFluxPlotParams params) const {
    // The outline goes on to the next tile's first value, so that the two join.
    const int64_t columns = std::min(int64_t{params.frames} + 1, maxFrames - params.start);
    const double middle = params.height / 2.0;
    // Dividing by the emphasis leaves room for the peaks. In a tile 100 high with gain 1, a value
    // of 1 swings 50 at a peak and about 38.5 elsewhere. The binary search relies on peakFrames
    // being in ascending order.
    const auto swingAt = [&](int64_t column) {
        const int64_t frame = params.start + column;
        const double emphasis = std::ranges::binary_search(peakFrames, frame) ? PeakEmphasis : 1;
        return middle * emphasis * params.gain * valueAt(frame) / PeakEmphasis;
    };

    // The colour can be any text, so it is escaped before it goes into the attributes.
    const std::string color = escapeAttribute(fluxColor);
    SVGTile tile(params.frames, params.height);
    tile << R"(<polygon fill=")" << color << R"(" stroke=")" << color
         << R"(" stroke-width="1" vector-effect="non-scaling-stroke" points=")";
    // The polygon follows the upper edge from left to right and the lower edge back, which closes
    // the shape around the middle line. A tile that starts at or after maxFrames has no columns
    // and gets an empty outline.
    for (int64_t x = 0; x < columns; ++x) tile << x << ',' << roundCoordinate(middle - swingAt(x)) << ' ';
    for (int64_t x = columns - 1; x >= 0; --x)
        tile << x << ',' << roundCoordinate(middle + swingAt(x)) << ' ';
    tile << "\"/>\n";
    return tile.write(path);
}

bool SpectralFlux::savePeaks(const std::string& path, SpectralFluxPlotParams params) const {
    // The end is exclusive, so a peak on the border of two tiles is listed only in the later one.
    const auto end = std::ranges::lower_bound(peakFrames, params.start + params.frames);
    std::string list;
    for (auto peak = std::ranges::lower_bound(peakFrames, params.start); peak < end; ++peak) {
        if (!list.empty()) list += ',';
        // Frame numbers count from the start of the recording, not of the tile. Without peaks the
        // file holds just the two brackets.
        list += std::to_string(*peak);
    }
    return utils::writeFile(path, '[' + list + ']');
}

} // namespace dspunits
