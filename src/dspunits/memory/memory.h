#pragma once

// A sink that keeps the frames it accepts, for random access.

#include "dspunits/sink.h"

namespace dspunits {

class Memory : public Sink {
public:
    // With Retention::All, room for every frame is taken when the first one arrives.
    explicit Memory(int maxFrames, Retention retention = Retention::All)
        : Sink(maxFrames), retention(retention) {}

    // A frame that has not been received is all zero. Throws before the first frame has come, and for a frame
    // that has been forgotten.
    Frame vectorAt(int index) const;
    // Empty when no frame is stored.
    Frame last() const;
    int getFrameLength() const { return static_cast<int>(zeros.size()); }
    // Drops the frames before index. The numbering of the others stays.
    void forgetBefore(int index);

    void reset() override;
    void plot(const std::string& path, float range) const override;

private:
    void beforeReceiveFirstFrame(Frame frame) override;
    void receiveFrame(Frame frame) override;

    Retention retention;
    bool isAllocated = false;
    // The frames from firstKept on.
    std::vector<float> data;
    int firstKept = 0;
    std::vector<float> zeros;
};

} // namespace dspunits
