#pragma once

// Cuts a stream of values into overlapping Hann windows, for the FFT and STFT units.

#include <cstddef>
#include <vector>

namespace dspunits {

class SlidingWindow {
public:
    SlidingWindow() = default;
    // The first window holds length - hop zeros before the first values.
    SlidingWindow(int length, int hop);

    // Answers true when the window is complete. Read it and call advance() before the next push.
    bool push(float value) {
        input[writePos++] = value;
        return writePos == input.size();
    }
    float weightedAt(size_t index) const { return input[index] * weights[index]; }
    void advance();
    void reset();

    int getLength() const { return static_cast<int>(input.size()); }
    int getHop() const { return hop; }

private:
    std::vector<float> input;
    std::vector<float> weights;
    int hop = 0;
    size_t writePos = 0;
};

} // namespace dspunits
