#pragma once

// The base of all analysis: units pass frames down a tree, from one source to any number of sinks.
// A pipeline is built, driven and queried by one thread. Whoever builds it owns its units.

#include <cstdint>
#include <span>
#include <vector>

namespace dspunits {

// Interleaved audio, a spectrum (real and imaginary parts interleaved) or plain values, as the
// emitter states. It is valid only during the call, and all frames of a stream have one size.
using Frame = std::span<const float>;

struct PeakData {
    int64_t pos = 0;
    float value = 0;
};

class Unit {
public:
    Unit() = default;
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;
    virtual ~Unit() = default;

    // Connects the unit and hands the rates down its whole subtree. Null is ignored.
    virtual void addOutput(Unit* unit);
    // Connects the unit and leaves its rates alone.
    virtual void addDirectOutput(Unit* unit);
    void removeOutput(Unit* unit) { std::erase(outputs, unit); }
    virtual Unit* getInputAt(int /*index*/) { return nullptr; }
    virtual Unit* getDefaultInput() { return this; }

    // Gives a root, or a unit that is fed by hand, its rates.
    void initSampleRate(float rate, float audioRate);
    virtual float getSampleRateOut() const { return sampleRate; }
    float getAudioSampleRate() const { return audioSampleRate; }

    virtual void receive(Frame /*frame*/) {}
    virtual void receive(const PeakData& /*item*/) {}
    // Ends the stream for this unit and all below it.
    virtual void finish();
    // Forgets the running state. The rates and the skip and padding counters stay.
    virtual void reset() {}

protected:
    virtual void afterConnected() {}
    // Emits one all-zero frame in place of a dropped one.
    virtual void sendPadding() {}

    void emit(Frame frame);
    void emit(const PeakData& item);

    // Leading frames to drop, which is how a unit cancels its own delay.
    int skipFrames = 0;
    // Zero frames owed to the outputs at the end of the stream.
    int paddingFrames = 0;
    // Frames per second that arrive here, and the rate of the audio at the root.
    float sampleRate = 0;
    float audioSampleRate = 0;

private:
    template <typename Item>
    void deliver(const Item& item);

    std::vector<Unit*> outputs;
};

// A unit that produces frames on demand.
class Reader : public Unit {
public:
    // Emits the next frame and answers its length, or 0 at the end of the input.
    virtual int readFrame() = 0;
};

// Answers the rate, or throws "Invalid sample rate" when it has not been set.
float requireRate(float rate);

} // namespace dspunits
