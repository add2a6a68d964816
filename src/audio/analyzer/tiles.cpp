#include "audio/analyzer/tiles.h"

#include <memory>
#include <mutex>

namespace audio {
namespace {

// Held for all the work of a call. It also guards the colours.
std::mutex workMutex;
// Held only to copy or swap the pointer, and taken after workMutex.
std::mutex pointerMutex;
std::shared_ptr<Analyzer> analyzer;

std::shared_ptr<Analyzer> getAnalyzer() {
    const std::lock_guard lock(pointerMutex);
    return analyzer;
}

void setAnalyzer(std::shared_ptr<Analyzer> replacement) {
    const std::lock_guard lock(pointerMutex);
    // The old analyzer leaves with the argument, after the lock is released.
    analyzer.swap(replacement);
}

} // namespace

int initAnalyzer(const std::string& path, TileSettings settings) {
    const std::lock_guard lock(workMutex);
    discardAnalyzer();
    const auto created = std::make_shared<Analyzer>(path, settings);
    setAnalyzer(created);
    return created->getTotalFrames();
}

int processNextTile(const std::string& fluxPath, const std::string& rollPath) {
    const std::lock_guard lock(workMutex);
    const auto current = getAnalyzer();
    return current ? current->processNextTile(fluxPath, rollPath) : -1;
}

void closeAnalyzer() {
    const std::lock_guard lock(workMutex);
    discardAnalyzer();
}

void discardAnalyzer() {
    setAnalyzer(nullptr);
}

void setSpectrogramColors(const std::vector<std::string>& colors) {
    const std::lock_guard lock(workMutex);
    dspunits::PianoRoll::setColors(colors);
}

void setFluxColor(const std::string& color) {
    const std::lock_guard lock(workMutex);
    dspunits::SpectralFlux::setColor(color);
}

} // namespace audio
