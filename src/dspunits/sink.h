#pragma once

// The end of a pipeline: a unit that accepts a fixed number of frames and ignores the rest.

#include "dspunits/unit.h"

#include <string>

namespace dspunits {

// What a sink that stores its frames keeps of them.
enum class Retention {
    // Every frame, for random access.
    All,
    // What the owner has not forgotten, so that a long stream takes the room of a short one.
    Recent,
};

class Sink : public Unit {
public:
    void receive(Frame frame) final;
    void receive(const PeakData& item) final;

    int getMaxFrames() const { return maxFrames; }
    int getReceived() const { return received; }

    // Writes a debug picture of the stored data. See Plotter for the meaning of range.
    virtual void plot(const std::string& /*path*/, float /*range*/) const {}

protected:
    // A negative capacity counts as 0.
    explicit Sink(int maxFrames);

    virtual void beforeReceiveFirstFrame(Frame /*frame*/) {}
    virtual void beforeReceiveFirstFrame(const PeakData& /*item*/) {}
    // While this runs, received is the index of the frame.
    virtual void receiveFrame(Frame /*frame*/) {}
    virtual void receiveFrame(const PeakData& /*item*/) {}
    // Runs only if the sink fills up.
    virtual void afterReceiveLastFrame(Frame /*frame*/) {}
    virtual void afterReceiveLastFrame(const PeakData& /*item*/) {}

    const int maxFrames;
    int received = 0;

private:
    template <typename Item>
    void accept(const Item& item);
};

} // namespace dspunits
