#include "autosync/harmony.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "dspunits/spectrum/resolution.h"

namespace autosync {
namespace {

using dspunits::FramesPerWindow;
using dspunits::NotesPerOctave;
using Shares = std::array<float, NotesPerOctave>;

// Notes that last show at a distance of one window, and short ones where they recur.
constexpr int MaxWindowsApart = 8;

// In noise, the correlation times the root of the frame count has a standard deviation of about 0.5.
// Half a minute of a band under louder noise still reaches 5.
constexpr double LeastSignificance = 3;

// Each sounding frame's division among the pitch classes, less the mean division. That leaves nothing of
// the recording's loudness, nor of the colour of a noise.
std::vector<Shares> centredShares(const dspunits::Chromogram& chromogram) {
    std::vector<Shares> frames;
    Shares total{};
    for (int frame = 0; frame < chromogram.getReceived(); ++frame) {
        const dspunits::Frame chroma = chromogram.chromaAt(frame);
        const float level = std::accumulate(chroma.begin(), chroma.end(), 0.0f);
        if (level <= 0) continue;
        Shares& shares = frames.emplace_back();
        for (int i = 0; i < NotesPerOctave; ++i) {
            shares[i] = chroma[i] / level;
            total[i] += shares[i];
        }
    }
    for (Shares& shares : frames) {
        for (int i = 0; i < NotesPerOctave; ++i) shares[i] -= total[i] / static_cast<float>(frames.size());
    }
    return frames;
}

double covariance(const std::vector<Shares>& frames, size_t distance) {
    double sum = 0;
    for (size_t i = distance; i < frames.size(); ++i) {
        sum = std::inner_product(frames[i].begin(), frames[i].end(), frames[i - distance].begin(), sum);
    }
    return sum;
}

} // namespace

bool hasHarmony(const dspunits::Chromogram& chromogram) {
    const std::vector<Shares> frames = centredShares(chromogram);
    if (frames.empty()) return false;
    const double chance = covariance(frames, 0) / std::sqrt(frames.size());
    for (int windows = 1; windows <= MaxWindowsApart; ++windows) {
        if (std::abs(covariance(frames, windows * FramesPerWindow)) > LeastSignificance * chance) return true;
    }
    return false;
}

} // namespace autosync
