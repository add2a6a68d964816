/*
 * Builds the pulse list of a recording from its beats and chromagram, looks up pulse times, and
 * stores, loads and draws the list. Two neighbouring beats make a pulse, whose chroma is the mean
 * over a window late in the beat. The binary file is a header, the pulses, a region count and the
 * regions. Writing and reading share transferPulse and transferRegion, so both directions keep the
 * same field order.
 */
#include "dspunits/alignment/pulsemap.h"

#include "dspunits/plot/plotter.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <stdexcept>

namespace dspunits {
namespace {

// The chroma is taken late in a beat, when the attack has passed and the previous notes have died away.
constexpr double WindowShare = 0.4;
constexpr double WindowPosition = 0.75;

constexpr int PixelsPerClass = 10;

auto meanChroma(const Chromogram& chromogram, int64_t beatFrame, int frameCount) {
    const int length = std::max(1, static_cast<int>(frameCount * WindowShare));
    // For a beat of 20 frames the window is 8 long and its offset is 13 * 0.75 = 9.75, cut to 9,
    // so it covers frames 9 to 16. A beat of no frames still reads one, at the beat itself.
    const int64_t start = beatFrame + static_cast<int>((frameCount + 1 - length) * WindowPosition);
    decltype(PulseData::chroma) mean{};
    for (int64_t frame = start; frame < start + length; ++frame) {
        std::ranges::transform(mean, chromogram.chromaAt(frame), mean.begin(), std::plus());
    }
    for (float& value : mean) value /= static_cast<float>(length);
    return mean;
}

// The file holds the values as they lie in memory, without padding.
static_assert(std::endian::native == std::endian::little);

void transfer(std::ofstream& file, const auto&... values) {
    (file.write(reinterpret_cast<const char*>(&values), sizeof values), ...);
}

void transfer(std::ifstream& file, auto&... values) {
    (file.read(reinterpret_cast<char*>(&values), sizeof values), ...);
}

bool transferPulse(auto& file, auto& pulse) {
    // Takes the place between frameCount and chroma in the file; written as 0 and dropped on
    // reading.
    int32_t reserved = 0;
    transfer(file, pulse.index, pulse.frame, pulse.time, pulse.duration, pulse.frameCount, reserved,
             pulse.chroma);
    return file.good();
}

bool transferRegion(auto& file, auto& region) {
    // The step and shortestBar are not stored, so a region read back has their defaults, 1 and 0.
    transfer(file, region.firstPulse, region.startTime, region.endPulse, region.endTime, region.bpm);
    return file.good();
}

} // namespace

void PulseMap::create(const Chromogram& chromogram, const BeatGrid& beatGrid) {
    totalFrames = chromogram.getMaxFrames();
    // The last beat only closes the pulse before it: five beats give four pulses, and fewer than
    // two give none.
    for (int index = 0; index + 1 < beatGrid.getTotalBeats(); ++index) {
        const BeatData& beat = beatGrid.beats[index];
        const BeatData& next = beatGrid.beats[index + 1];
        if (next.time < beat.time) throw std::runtime_error("Invalid pulse duration");
        const auto frameCount = static_cast<int>(next.frame - beat.frame);
        pulses.push_back({.index = index,
                          .frame = beat.frame,
                          .time = beat.time,
                          .duration = next.time - beat.time,
                          .frameCount = frameCount,
                          .chroma = meanChroma(chromogram, beat.frame, frameCount)});
    }
}

float PulseMap::timeAt(int64_t index) const {
    if (index < 0 || index >= std::ssize(pulses)) throw std::runtime_error("Invalid pulse index");
    return pulses[index].time;
}

void PulseMap::writeToFile(const std::string& path) const {
    std::ofstream file(path, std::ios::binary);
    transfer(file, totalFrames, static_cast<int64_t>(pulses.size()), lowestKey, highestKey);
    for (const PulseData& pulse : pulses) transferPulse(file, pulse);
    transfer(file, static_cast<int32_t>(regions.size()));
    for (const Region& region : regions) transferRegion(file, region);
}

void PulseMap::readFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    int64_t pulseCount = 0;
    transfer(file, totalFrames, pulseCount, lowestKey, highestKey);
    // A record cut short fails the transfer and is not appended. The stream then stays failed, so
    // regionCount keeps its 0 and no region is read.
    for (PulseData pulse; pulseCount > 0 && transferPulse(file, pulse); --pulseCount) pulses.push_back(pulse);
    int32_t regionCount = 0;
    transfer(file, regionCount);
    for (Region region; regionCount > 0 && transferRegion(file, region); --regionCount)
        regions.push_back(region);
}

void PulseMap::plot(const std::string& path, float range) const {
    if (pulses.empty()) throw std::runtime_error("Pulse map not inited");
    Plotter plotter({.width = static_cast<int>(totalFrames),
                     .height = NotesPerOctave,
                     .yScale = PixelsPerClass,
                     .range = range});
    int64_t column = 0;
    for (const PulseData& pulse : pulses) {
        // Empty frames fill the columns before a pulse. The column only moves forward, so pulses
        // have to lie in order of frame; one that overlaps its predecessor loses the shared
        // columns.
        for (; column < pulse.frame; ++column) plotter.receive(Frame());
        for (; column < pulse.frame + pulse.frameCount; ++column) plotter.receive(pulse.chroma);
    }
    plotter.plot(path);
}

} // namespace dspunits
