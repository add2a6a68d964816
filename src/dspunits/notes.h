#pragma once

// The musical grid that the units share.

namespace dspunits {

// MIDI notes 0 to 127.
inline constexpr int NoteCount = 128;
inline constexpr int NotesPerOctave = 12;

inline constexpr float SemitoneRatio = 1.0594631f;
inline constexpr float CentRatio = 1.0005778f;

} // namespace dspunits
