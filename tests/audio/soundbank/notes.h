#pragma once

// Loads a tiny bank and plays notes from it.

#include <vector>

#include "audio/soundbank/soundbank.h"
#include "audio/soundbank/soundbanksample.h"
#include "support/bankwriter.h"
#include "support/tempdir.h"

namespace notes {

inline constexpr int Rate = 44100;

inline audio::SoundBank load(const std::string& bytes) {
    const fixtures::TempDir dir;
    return audio::SoundBank(dir.write("bank.sf2", bytes));
}

inline audio::SoundBank load(const fixtures::Bank& bank) {
    return load(bank.toBytes());
}

inline scoreio::Event event(int key = 69, int velocity = 127, int bank = 0, int preset = 1) {
    return {bank, preset, key, velocity, 0, 480, 0};
}

// The note refers to the event, which has to outlive it.
inline audio::SoundBankSample note(const scoreio::Event& event, double seconds = 1) {
    return {event, 0, seconds, 1, 0, 0, Rate};
}

struct Sound {
    std::vector<float> left;
    std::vector<float> right;
};

// The note from frame `from` until its end, rendered in blocks as a synthesiser would.
inline Sound play(const audio::SoundBank& bank, audio::SoundBankSample note, int64_t from = 0,
                  size_t block = 2048) {
    const auto frames = static_cast<size_t>(note.getEndSample() - from);
    Sound sound{std::vector<float>(frames), std::vector<float>(frames)};
    if (!note.isInited()) bank.initSample(note);
    if (!note.isInited()) return sound;
    note.seek(from);
    for (size_t done = 0; done < frames; done += block) {
        const size_t count = std::min(block, frames - done);
        note.processSamples(std::span(sound.left).subspan(done, count),
                            std::span(sound.right).subspan(done, count));
    }
    return sound;
}

} // namespace notes
