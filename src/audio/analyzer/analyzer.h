#pragma once

// Analyses one recording a stretch at a time and draws each stretch as tiles: its onset curve, the list of
// its onsets and its piano roll. One thread uses an analyzer at a time.

#include "dspunits/audioreader.h"
#include "dspunits/onsets/spectralflux.h"
#include "dspunits/spectrum/multibandfftunit.h"
#include "dspunits/spectrum/multibandlogmagnunit.h"
#include "dspunits/tiles/pianoroll.h"

#include <string>

namespace audio {

struct TileSettings {
    // The piano roll shows octaves + extraOctaves from firstOctave up. Octave 0 begins at MIDI note 0.
    int octaves = 7;
    int firstOctave = 1;
    int extraOctaves = 1;
    int tileFrames = 400;
    // Accepted for the front end's sake; a tile stretches, so its rows always have one height.
    int rowPixels = 10;
};

class Analyzer {
public:
    // Throws AudioErr::Analyze for settings that make no tile or a recording shorter than one frame.
    Analyzer(const std::string& path, TileSettings settings);

    // Draws the next tile and answers its frames, or 0 after the last one. An empty path leaves that picture
    // out; the onsets go to fluxPath + ".json". When a file cannot be written this throws AudioErr::Analyze,
    // and the next call draws the same tile.
    int processNextTile(const std::string& fluxPath, const std::string& rollPath);
    int getTotalFrames() const { return totalFrames; }

    static int getFFTFramesForSampleRate(int rate);
    static int getFFTOverlapForSampleRate(int rate);
    static int findPitchShift(const std::string& path);
    static std::string getTilePath(const std::string& directory, int index);

private:
    // The tuning pass reads the whole recording, which then starts again for the tiles.
    static int tuningOf(xaudio::Reader& recording);
    void analyzeUpTo(int64_t endFrame);
    bool drawRoll(const std::string& path, int frames) const;
    bool drawFlux(const std::string& path, int frames) const;

    TileSettings settings;
    // Opened once, for both passes: an open may cost as much as decoding the file.
    xaudio::Reader recording;
    int cents;
    dspunits::AudioReader reader;
    int totalFrames;
    int nextFrame = 0;
    dspunits::MultiBandFFTUnit multiBandFFT;
    dspunits::LogMagnUnit logMagn;
    dspunits::MultiBandLogMagnUnit multiBandLogMagn;
    dspunits::PianoRoll pianoRoll;
    dspunits::SpectralFlux spectralFlux;
};

} // namespace audio
