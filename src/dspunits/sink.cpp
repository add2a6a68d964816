/*
 * Both overloads of receive() share accept(), which calls the hooks in order and counts; with a
 * capacity of 1 the same frame triggers all three.
 */
#include "dspunits/sink.h"

#include <algorithm>

namespace dspunits {

Sink::Sink(int maxFrames) : maxFrames(std::max(0, maxFrames)) {}

template <typename Item>
void Sink::accept(const Item& item) {
    if (received >= maxFrames) return;
    if (received == 0) beforeReceiveFirstFrame(item);
    receiveFrame(item);
    if (++received >= maxFrames) afterReceiveLastFrame(item);
}

void Sink::receive(Frame frame) {
    accept(frame);
}

void Sink::receive(const PeakData& item) {
    accept(item);
}

} // namespace dspunits
