#pragma once

// A sink that keeps every frame it accepts, for random access.

#include "dspunits/sink.h"

namespace dspunits {

class Memory : public Sink {
public:
    explicit Memory(int maxFrames) : Sink(maxFrames) {}

    // A frame that has not been received is all zero. Throws before the first frame has come.
    Frame vectorAt(int index) const;
    // Empty when no frame is stored.
    Frame last() const;
    int getFrameLength() const { return static_cast<int>(zeros.size()); }

    void reset() override;
    void plot(const std::string& path, float range) const override;

private:
    void beforeReceiveFirstFrame(Frame frame) override;
    void receiveFrame(Frame frame) override;

    bool isAllocated = false;
    std::vector<float> data;
    std::vector<float> zeros;
};

} // namespace dspunits
