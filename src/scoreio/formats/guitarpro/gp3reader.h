#pragma once

// Reads Guitar Pro 3 files. Versions 4 and 5 each grew out of the one before, and so do their readers: the
// virtual operations here are the sections and records that changed.

#include "scoreio/formats/guitarpro/gtpreaderbase.h"

namespace scoreio {

class GP3Reader : public GTPReaderBase {
public:
    static constexpr auto versions = std::to_array<std::string_view>({"FICHIER GUITAR PRO v3.00"});

    void read(const std::string& path, Score& target, ScoreReadMode readMode, utils::Worker* worker) override;

protected:
    static constexpr int StringSlots = 7;

    enum BarFlag : uint8_t {
        HasNumerator = 0x01,
        HasDenominator = 0x02,
        OpensRepeat = 0x04,
        ClosesRepeat = 0x08,
        HasEnding = 0x10,
        HasSection = 0x20,
        HasKey = 0x40,
    };

    enum BeatEffectFlag : uint8_t {
        HasVibrato = 0x01,
        HasWideVibrato = 0x02,
        HasNaturalHarmonic = 0x04,
        HasArtificialHarmonic = 0x08,
        FadesIn = 0x10,
        HasSlap = 0x20,
        HasBrush = 0x40,
    };

    enum NoteFlag : uint8_t {
        HasOwnLength = 0x01,
        IsMarcato = 0x02,
        IsGhost = 0x04,
        HasNoteEffects = 0x08,
        HasDynamics = 0x10,
        HasFret = 0x20,
        IsAccented = 0x40,
        HasFingering = 0x80,
    };

    enum NoteEffectFlag : uint8_t {
        HasBend = 0x01,
        IsHopo = 0x02,
        IsSlide = 0x04,
        LetsRing = 0x08,
        HasGrace = 0x10,
    };

    // The song, in gp3reader.cpp.
    virtual std::span<const std::string_view> getVersions() const { return versions; }
    // Everything between the version text and the counts of bars and tracks.
    virtual void readHeader();
    void readInfo();
    virtual void readAuthors();
    void readChannels();
    void readBars(int count);
    virtual void readBar(int index);
    Bar readBarStart(uint8_t flags);
    void readBarMarks(Bar& bar, uint8_t flags);
    virtual void readTracks(int count);
    virtual void readTrack(int index);
    std::vector<int> readTuning();
    void readBeats(int barCount, int trackCount);
    virtual void readBarBeats(int bar, int track);
    void readVoice(int bar, int track, int voice);

    // Beats and notes, in gp3beats.cpp.
    void readBeat(int bar, int track, int voice);
    virtual void readBeatEnd() {}
    virtual void readChord(Beat& beat, int strings);
    virtual void readLongChord(Chord& chord, int strings);
    void readText(Beat& beat);
    virtual void readBeatEffects(Beat& beat);
    virtual void readTremolo(Beat& beat);
    void readBrush(Beat& beat);
    virtual void readMixChange(Beat& beat);
    // Returns how many of the controllers change.
    int readControllers();
    // Returns whether a tempo is given.
    bool readTempo(Beat& beat);
    void readNote(Beat& beat, int track, int string);
    virtual void addAccents(Beat& /*beat*/, int /*note*/, uint8_t /*flags*/) {}
    // The fields that come before the dynamics and after the fingering.
    virtual void readNoteStart(uint8_t flags);
    virtual void readNoteEnd(Note& /*note*/, uint8_t /*flags*/) {}
    virtual void readNoteEffects(Beat& beat, int track, int note);
    void readBend(Beat& beat, int note);
    void readGrace(Beat& beat, int track, int note);
    virtual void readGraceEnd(Note& grace);

private:
    struct Channel {
        int instrument = 0;
        int volume = 0;
        int balance = 0;
    };

    int keyOf(const Note& note, int track) const;

    std::array<Channel, 64> channels;
};

} // namespace scoreio
