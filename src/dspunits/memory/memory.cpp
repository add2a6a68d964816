#include "dspunits/memory/memory.h"

#include "dspunits/plot/plotter.h"

#include <stdexcept>

namespace dspunits {

void Memory::beforeReceiveFirstFrame(Frame frame) {
    zeros.assign(frame.size(), 0);
    data.reserve(frame.size() * maxFrames);
    isAllocated = true;
}

void Memory::receiveFrame(Frame frame) {
    data.insert(data.end(), frame.begin(), frame.end());
}

Frame Memory::vectorAt(int index) const {
    if (!isAllocated) throw std::runtime_error("Memory is empty.");
    if (index < 0 || index >= received) return zeros;
    return Frame(data).subspan(index * zeros.size(), zeros.size());
}

Frame Memory::last() const {
    return received > 0 ? vectorAt(received - 1) : Frame();
}

void Memory::reset() {
    data.clear();
    received = 0;
}

void Memory::plot(const std::string& path, float range) const {
    if (!isAllocated) throw std::runtime_error("Cannot plot memory because it is empty.");
    Plotter plotter({.width = maxFrames, .height = getFrameLength(), .range = range});
    for (int index = 0; index < maxFrames; ++index) plotter.receive(vectorAt(index));
    plotter.plot(path);
}

} // namespace dspunits
