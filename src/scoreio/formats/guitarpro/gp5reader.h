/*
 * Declares the version 5 steps of the reader chain. Apart from the list of versions everything is
 * private, since the inherited read reaches the overrides through virtual calls.
 */
#pragma once

// Reads Guitar Pro 5 files, which add jumps, a second voice and much about page layout and sound to
// version 4.

#include "scoreio/formats/guitarpro/gp4reader.h"

namespace scoreio {

class GP5Reader : public GP4Reader {
public:
    static constexpr auto versions = std::to_array<std::string_view>({
        "FICHIER GUITAR PRO v5.00",
        "FICHIER GUITAR PRO v5.10",
    });

private:
    // versionIndex is a position in versions, so v5.10 has to stay the second entry there.
    bool isVersion510() const { return versionIndex == 1; }

    std::span<const std::string_view> getVersions() const override { return versions; }
    void readHeader() override;
    void readAuthors() override;
    void readPageSetup();
    void readDirections();
    void readBar(int index) override;
    void readTracks(int count) override;
    void readTrack(int index) override;
    void readSoundEffect();
    void readBarBeats(int bar, int track) override;

    void readBeatEnd() override;
    void readChord(Beat& beat, int strings) override;
    void readDiagram(Chord& chord, int strings, int baseFret) override;
    void readMixChange(Beat& beat) override;
    void addAccents(Beat& beat, int note, uint8_t flags) override;
    // The empty body replaces the inherited step, so nothing is consumed before the dynamics; the
    // bytes that go with HasOwnLength are skipped in readNoteEnd.
    void readNoteStart(uint8_t /*flags*/) override {}
    void readNoteEnd(Note& note, uint8_t flags) override;
    void readNoteEffects(Beat& beat, int track, int note) override;
    void readGraceEnd(Note& grace) override;
    void readSlide(Beat& beat, int note) override;
    void readHarmonic(Beat& beat, int note) override;
};

} // namespace scoreio
