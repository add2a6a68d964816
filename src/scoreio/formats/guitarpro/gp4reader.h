#pragma once

// Reads Guitar Pro 4 files, which add lyrics, a seventh string in chords and a second byte of effects to
// version 3.

#include "scoreio/formats/guitarpro/gp3reader.h"

namespace scoreio {

class GP4Reader : public GP3Reader {
public:
    static constexpr auto versions = std::to_array<std::string_view>({
        "FICHIER GUITAR PRO v4.00",
        "FICHIER GUITAR PRO v4.06",
        "FICHIER GUITAR PRO L4.06",
    });

protected:
    enum NoteEffectFlag2 : uint8_t {
        IsStaccato = 0x01,
        IsPalmMuted = 0x02,
        HasTremoloPicking = 0x04,
        HasSlide = 0x08,
        HasHarmonic = 0x10,
        HasTrill = 0x20,
        HasNoteVibrato = 0x40,
    };

    std::span<const std::string_view> getVersions() const override { return versions; }
    void readHeader() override;
    void readLyrics();

    void readLongChord(Chord& chord, int strings) override;
    virtual void readDiagram(Chord& chord, int strings, int baseFret);
    void readBeatEffects(Beat& beat) override;
    void readTremolo(Beat& beat) override;
    void readMixChange(Beat& beat) override;
    void addAccents(Beat& beat, int note, uint8_t flags) override;
    void readNoteEffects(Beat& beat, int track, int note) override;
    // Those effects of a note that carry data, in the order of the file.
    void readEffectRecords(Beat& beat, int track, int note, uint8_t flags, uint8_t flags2);
    virtual void readSlide(Beat& beat, int note);
    virtual void readHarmonic(Beat& beat, int note);
};

} // namespace scoreio
