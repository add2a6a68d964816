/*
 * Keeps the newest values in one buffer that moves on by a hop at a time.
 */
#include "dspunits/spectrum/slidingwindow.h"

#include "dspunits/windows.h"

#include <algorithm>

namespace dspunits {

SlidingWindow::SlidingWindow(int length, int hop)
    : input(length), weights(length), hop(hop), writePos(length - hop) {
    createHannWindow(weights);
}

void SlidingWindow::advance() {
    // The oldest hop drops out, and the following pushes overwrite the stale tail.
    std::shift_left(input.begin(), input.end(), hop);
    writePos = input.size() - hop;
}

void SlidingWindow::reset() {
    std::ranges::fill(input, 0.0f);
    writePos = input.size() - hop;
}

} // namespace dspunits
