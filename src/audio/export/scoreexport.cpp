#include "audio/export/scoreexport.h"

#include "audio/audio.h"
#include "audio/errors.h"
#include "audio/export/export.h"
#include "audio/players/synth.h"
#include "scoreio/scoreio.h"

#include <utility>

namespace audio {
namespace {

constexpr int SampleRate = 44100;

class ScoreSource final : public ExportSource {
public:
    ScoreSource(scoreio::Score& score, std::shared_ptr<const SoundBank> bank)
        : synth(score.getEventMap(), score.mixer.tracks, std::make_shared<const Sync>(score.getDefaultSync()),
                std::move(bank), SampleRate) {
        synth.mix(score.mixer.synth);
        // The map holds every note back by its offset, which in the file would only be silence at the start
        // and the last note cut short at the end.
        synth.seek(Sync::TimeOffset);
        synth.play();
    }

    int getChannels() const override { return OutputChannels; }
    int getSampleRate() const override { return SampleRate; }
    int64_t getTotalSamples() const override { return synth.getTotalSamples(); }

    void render(float* output, int frames) override {
        synth.processSamples({output, frames * OutputChannels});
    }

private:
    Synth synth;
};

} // namespace

int64_t initSynthEncoder(const std::string& path, const std::string& mp3Path, int pitch, int cents) {
    return startExport(ExportKind::Score, path, mp3Path, [&] {
        scoreio::Score score;
        scoreio::readScore(path, score);
        auto bank = getSoundBank();
        if (!bank) throw AudioErr::SoundBank;

        score.mixer.synth.pitch = pitch;
        score.mixer.synth.cents = cents;
        return std::make_unique<ScoreSource>(score, std::move(bank));
    });
}

int encodeNextSynthFrame() {
    return stepExport(ExportKind::Score);
}

void closeSynthEncoder() {
    closeExport(ExportKind::Score);
}

} // namespace audio
