#include "audio/export/scoreexport.h"

#include "audio/audio.h"
#include "audio/errors.h"
#include "audio/export/export.h"
#include "audio/players/synth.h"
#include "scoreio/playback/eventwriter.h"
#include "scoreio/scoreio.h"

#include <utility>

namespace audio {
namespace {

constexpr int SampleRate = 44100;

class ScoreSource final : public ExportSource {
public:
    ScoreSource(std::shared_ptr<const scoreio::EventMap> events, const scoreio::Mixer& mixer,
                const scoreio::SyncData& sync, std::shared_ptr<const SoundBank> bank)
        : synth(std::move(events), mixer.tracks, std::make_shared<const Sync>(sync), std::move(bank),
                SampleRate) {
        synth.mix(mixer.synth);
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
        // Only what playing needs is kept of the score, whose beats go as their events are written, and the
        // rest before the synthesiser arranges its notes: the score, its events and those notes are never all
        // held at once.
        auto events = std::make_shared<scoreio::EventMap>();
        scoreio::Mixer mixer;
        scoreio::SyncData sync;
        {
            scoreio::Score score;
            scoreio::readScore(path, score);
            sync = score.getDefaultSync();
            scoreio::EventWriter::writeReleasing(score, *events);
            mixer = std::move(score.mixer);
        }
        auto bank = getSoundBank();
        if (!bank) throw AudioErr::SoundBank;

        mixer.synth.pitch = pitch;
        mixer.synth.cents = cents;
        return std::make_unique<ScoreSource>(std::move(events), mixer, sync, std::move(bank));
    });
}

int encodeNextSynthFrame() {
    return stepExport(ExportKind::Score);
}

void closeSynthEncoder() {
    closeExport(ExportKind::Score);
}

} // namespace audio
