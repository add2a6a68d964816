/*
 * Appends frames of one length to a flat vector, where a frame starts at (index - firstKept) times
 * that length. Forgetting frames moves firstKept along, so indices keep their meaning.
 */
#include "dspunits/memory/memory.h"

#include "dspunits/plot/plotter.h"

#include <algorithm>
#include <stdexcept>

namespace dspunits {

void Memory::beforeReceiveFirstFrame(Frame frame) {
    zeros.assign(frame.size(), 0);
    // Up to maxFrames frames can then be appended without a reallocation, which would invalidate
    // the views from vectorAt.
    if (retention == Retention::All) data.reserve(frame.size() * maxFrames);
    isAllocated = true;
}

void Memory::receiveFrame(Frame frame) {
    data.insert(data.end(), frame.begin(), frame.end());
}

Frame Memory::vectorAt(int index) const {
    if (!isAllocated) throw std::runtime_error("Memory is empty.");
    // Indices before the first frame or after the latest read as silence; only forgotten frames
    // throw.
    if (index < 0 || index >= received) return zeros;
    if (index < firstKept) throw std::out_of_range("Memory has forgotten that frame.");
    return Frame(data).subspan(static_cast<size_t>(index - firstKept) * zeros.size(), zeros.size());
}

Frame Memory::last() const {
    return received > 0 ? vectorAt(received - 1) : Frame();
}

void Memory::forgetBefore(int index) {
    // The clamp makes a repeated or smaller index harmless. With firstKept 3 and received 10,
    // index 7 erases four frames.
    const int end = std::clamp(index, firstKept, received);
    data.erase(data.begin(), data.begin() + static_cast<ptrdiff_t>(end - firstKept) * std::ssize(zeros));
    firstKept = end;
}

// The zeros and isAllocated stay, so vectorAt then returns zeros instead of throwing.
void Memory::reset() {
    data.clear();
    firstKept = 0;
    received = 0;
}

void Memory::plot(const std::string& path, float range) const {
    if (!isAllocated) throw std::runtime_error("Cannot plot memory because it is empty.");
    Plotter plotter({.width = maxFrames, .height = getFrameLength(), .range = range});
    for (int index = 0; index < maxFrames; ++index)
        plotter.receive(index < firstKept ? zeros : vectorAt(index));
    plotter.plot(path);
}

} // namespace dspunits
