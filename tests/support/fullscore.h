/*
 * Supplies one fully populated score as JSON, for tests that parse it and then write or alter it.
 * Because the text stands for the engine's own output, key order and number spelling matter as
 * much as the values.
 */
#pragma once

// The text of a score in which every field of every record is set, exactly as the engine writes it.

#include <string>

namespace fixtures {

inline std::string fullScoreText() {
    // The values have to agree with one another: 3/4 and 6/8 both take 36 of the 48 ticks in a
    // whole note, so three bars give the totalTicks of 108. Whole numbers stand without a decimal
    // point, and the title holds an accented letter and escaped quotes to cover both.
    std::string text = R"({"version":1.1,"prevVersion":1.1,"resolution":48,"totalTicks":108,
"info":{"title":"Étude \"1\"","artist":"A","album":"B","musicBy":"C","lyricsBy":"D","copyright":"E",
"transcribedBy":"F"},
"bars":[{"posTicks":0,"durTicks":36,"timeSig":"3/4","section":"Intro","letter":"A",
"key":{"acc":-2,"mode":"m"},"bpm":92.5,"tripletFeel":8},
{"posTicks":36,"durTicks":36,"timeSig":"3/4","key":{"acc":-2,"mode":"m"}},
{"posTicks":72,"durTicks":36,"timeSig":"6/8","key":{"acc":-2,"mode":""}}],
"tracks":[{"id":0,"name":"Guitar","type":"lead",
"staves":[{"id":0,"tuning":[40,45],"clefs":[{"type":"treble","barId":0,"annotation":"8vb"}]}],
"layout":{"notation":"tab","chordsRef":0,"lyricsRef":0},"transpose":-12,"midiBank":1,"midiPreset":25,"capo":2,
"patterns":[{"id":0,"name":"Pattern 1","beats":[{"type":"chord","staveId":0,"voiceId":1,"posTicks":5,
"durTicks":3,"dots":1,"tuplet":{"total":3,"space":2},
"notes":[{"key":42,"str":0,"fret":0,"lf":1,"rf":2,"ghost":true,"dead":true,"acc":"#"}],
"dynamics":"ff","stroke":4,
"modifiers":[{"type":"bend","subType":"ghost","alter":0.5,"durSec":0.1,"pitchAlt":[{"pos":0.25,"val":1.5}],
"index":0}],
"effects":[{"type":"harmonics","subType":"natural","index":0}],"links":[{"type":"tie","index":0}],
"words":"rit."}],"durTicks":108}],
"patternRefs":[{"ref":0,"posTicks":1,"durTicks":107,"startTicks":3}]}],
"mixedTracks":[{"id":7,"name":"Mix","type":"mixed","layout":{"notation":"standard"},
"jumps":[{"barId":1,"trackId":0}]}],
"mixer":{"tracks":[{"volume":0.8,"pan":-0.5,"mute":true,"pitch":-1,"cents":20}],
"synth":{"volume":0.1,"pan":0,"mute":false},"auxiliary":{"volume":0.2,"pan":0,"mute":false},
"metronome":{"volume":0.3,"pan":0,"mute":false}},
"lyrics":[{"id":0,"name":"Words","lines":[{"posTicks":5,"durTicks":9,"words":[{"text":"la","posPct":0.5}]}]}],
"chords":[{"id":0,"name":"Chords",
"progs":[{"id":0,"name":"Verse","chordRefs":[{"chordId":0,"posTicks":5}],"durTicks":108}],
"progRefs":[{"ref":0,"posTicks":1,"durTicks":107,"startTicks":3}],"tuning":[40,45],
"chordDefs":[{"id":0,"name":"Am","frets":[{"str":1,"fret":2,"finger":0}],"baseFret":4}]}],
"sync":[{"checksum":"abc","totalTime":200.5,"points":[{"t":1.25,"b":36}],"totalTicks":108,"resolution":48,
"pitch":1}],
"settings":{"speeds":[0.123456789,null],"zoom":2}})";
    // The line breaks only keep the literal readable. Put them between tokens and not inside a
    // string, since removing one there would go unnoticed.
    std::erase(text, '\n');
    return text;
}

} // namespace fixtures
