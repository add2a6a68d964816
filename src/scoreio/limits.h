#pragma once

// Every ceiling on what a file can make the engine build, in one place. A few bytes of a file can ask for
// any amount of time and memory: repeat counts, tuplets, a compression of a thousand to one. A file that
// passes one of these fails with ScoreIOErr::Read (or Decode, for a container), quickly.
//
// Each ceiling is set by what one item costs wherever it goes (while it is read, in the score, in the
// events, in a session, in a save), so that the worst file at it stays within 512 MB of the process and 2 s
// in every call. Beside it stands what real songs need: the largest of 175 measured ones needs 80 bars
// played, 1,586 beats, 2,364 notes and 2,696 playback events (a band of five); a long song of a large band
// has some 40,000 beats.

#include <cstddef>
#include <cstdint>

#include "scoreio/errors.h"

namespace scoreio {

// ---- Documents and workspace files

// No document is unpacked or parsed beyond this size. A five-minute song of a band takes about 2 MB, and
// a score of a symphony in MusicXML some 100 MB. What follows a MusicXML file's header is only scanned,
// some 0.5 s for 100 MB of empty elements.
constexpr size_t MaxDocumentSize = size_t{128} << 20;

// The most elements, texts and attributes that the header of a MusicXML file may build, some 65 bytes each;
// the rest of the file is only scanned. The largest header of the files that the reader is checked on holds
// 475 in 10 kB, and one of a hundred parts would hold some 5,000. A header at this ceiling takes
// 0.15 s and 80 MB as it is parsed, one of empty elements.
constexpr size_t MaxMusicXMLHeaderNodes = size_t{1} << 20;
// A Guitar Pro document takes some 11 bytes of text a node: the largest real one holds 118,000 nodes in
// 1.3 MB for 1,586 beats, so that a long song of a large band would hold some 2 million. A node costs 65
// bytes of tree as it is parsed, and a document at these ceilings some 165 MB; the export parses the score
// again on a thread of its own, whose memory the process does not share with the others: 430 MB in all.
constexpr size_t MaxGuitarProDocumentSize = size_t{32} << 20;
constexpr size_t MaxGuitarProNodes = 2'500'000;

// A workspace text is measured as it is inflated and then parsed, and a thousandfold compression lets a file
// of 100 kB ask for millions of values. The beats of the patterns, most of a large score, are made records
// straight from the parser's events, a beat at a time; every other value is built first, at 0.25 to 1 us and
// 60 bytes, a member of an object 230 bytes, and let go as the records are built. The largest real song needs
// 220 kB of text and 22,500 values; a beat of a note takes some 12 values, so that five guitars of 1,600 bars
// of sixteenths (128,000 notes, 53 minutes) take 15 MB and 1.54 million, and open again in 0.5 to 0.7 s. A
// workspace file opens only if it would save within these, lest a save replace a good file by one that
// cannot be opened; an import is held to the ceilings of beats, notes and techniques below, from which the
// ceiling of the beats' values follows, and to these, by measuring the text that its save would write.
//
// The inflated text is held while it is parsed. 160,000 beats of a note with two techniques each take 30 MB.
constexpr uint64_t MaxWorkspaceText = uint64_t{48} << 20;
// The names, sections, beat texts and lyrics that an import keeps, counted as they are read. A beat's text
// is also in its events and in every copy of the score, some ten times its size in the whole process: 32 MB
// of them on 8,000 beats take 380 MB and open again once saved in 1.2 s, and 48 MB took 500 MB; 160 MB were
// held before the save was refused, in 1.6 s and 910 MB, and are now refused in 0.13 s and 150 MB.
constexpr uint64_t MaxImportedText = uint64_t{32} << 20;
// Values inside arrays and objects, members included, outside the beats. At this ceiling, all of them fields
// of records, a file takes 1.0 to 1.6 s in each call and 400 MB for the whole process, synthesised for export
// beside an open session. An import may pass it within its other ceilings: a bar of a track that starts a
// pattern, is repeated and holds a chord takes some 23 values, so that the placements alone reach 1.5
// million, and bars, lyrics and further chords add to them. 50 guitars of 1,240 repeated bars with a chord
// diagram on each (186,000 placements, 62,000 chords) come just under: they open in 0.5 to 0.7 s, save in
// 0.3 to 0.4 s and open again in 1.1 to 1.7 s, 500 MB for the whole process, 70 MB more than before each
// import measured its save. At 1,250 bars the import is refused in 0.35 to 0.7 s and 340 MB.
// A long song of a large band takes some 6,000 (an hour of 8 tracks of eighth notes).
constexpr uint64_t MaxWorkspaceValues = 1'500'000;

// ---- The score as read

constexpr int64_t MaxResolution = int64_t{1} << 48;
// A bar's beats and its length in whole notes. Guitar Pro and Power Tab write at most 32 beats to a bar; a
// longer bar costs nothing as it is read, but a click or a pulse for each of its beats wherever it is played.
constexpr int MaxBarBeats = 64;
constexpr int MaxBarWholeNotes = 32;
// What a score lasts when played, in seconds: some ten hours, where the longest real song lasts minutes. The
// export synthesises and encodes every second of it.
constexpr double MaxPlayedSeconds = 10 * 3600;
// A track brings a chords and a lyrics track and a mixer item: some 10 kB in all. The files that the readers
// are checked on hold at most 28.
constexpr size_t MaxTracks = 1000;
// A played bar costs some 350 bytes in the score, besides its clicks and pulses: 70,000 take 25 MB, and 260
// MB for all the calls of the process. The largest real song plays 80.
constexpr size_t MaxBars = 50'000;
// Bars that are played on top of the written ones: some ten hours of music.
constexpr size_t MaxRepeatedBars = 20'000;
// A beat costs about 400 bytes while it is read and placed, and 800 bytes in a score opened from a workspace
// file: some 130 MB at this ceiling, once for the open score and once more on the export's thread. 100
// times the largest real song, 4 times a long song of a large band. A workspace file holds as many.
constexpr size_t MaxBeats = 160'000;
// A note takes some 4 values of a workspace file, 160 bytes of the events' answer and 4.6 us to write it,
// and a sample of its own in a session and in the export: some 480 MB at this ceiling for all the calls of
// the process. 90 times the notes of the largest real song; a song of 8 tracks and 2000 bars of eighth notes
// plays 208,000.
constexpr size_t MaxNotes = 210'000;
// Each tie looks through the notes of a beat.
constexpr size_t MaxNotesOfBeat = 256;
constexpr size_t MaxDirections = 1000;
constexpr size_t MaxLyricsLines = 100;
// Patterns and pattern references, counted over all tracks. A placement costs some 500 bytes as a workspace
// file is opened, and as much again on the export's thread: 340 MB for all the calls of the process at this
// ceiling. The files that the readers are checked on hold at most 42.
constexpr size_t MaxPlacements = 200'000;
// The modifiers, effects, links and curve points of all beats of a score, copies included, as the workspace
// file holds them: some 7 values each, and two for each note at the ceiling of notes. The files that the
// readers are checked on hold at most 155. They are counted as the beats are read: seven on each of 209,760
// notes (1.47 million) are refused in 0.2 s and 212 MB for the whole process, where building the score first
// took 0.6 to 0.8 s and 544 MB; 403,200 import in 0.5 s and open again once saved in 0.9 s, 360 MB.
constexpr uint64_t MaxWrittenTechniques = 420'000;
// The values inside the beats of a workspace file's patterns: what the beats, notes and techniques at their
// ceilings take, each with all of its fields. 7.5 million of them, rests with members that no field reads,
// take 1.1 to 1.9 s to open and 190 MB for the whole process, with the machine busy with 30 other jobs;
// 160,000 beats of a note with two techniques each (3 million values) 0.9 s to open again, and 465 MB for the
// whole process in every call of a score, the export and a session included.
constexpr uint64_t MaxWorkspaceBeatValues = 17 * MaxBeats + 9 * MaxNotes + 7 * MaxWrittenTechniques;
// Notes, words and the like that repeats, jumps and ties add to what is written.
constexpr size_t MaxCopies = 2'000'000;

// ---- What a score unrolls to

// The most pulses that a score may unroll to, and beats, rests included, that its events are written from.
// The largest real song passes 3,400 beats and notes.
constexpr uint64_t MaxUnrolledItems = 5'000'000;
// The most notes that a score may play. An event costs some 100 bytes in the events, 170 as the text of its
// track (twice, while JavaScript takes it), 110 in each player of it (a session's, an export's) and 100
// again while the sync reads it. A score near this ceiling in one track, and near that of clicks, takes
// 380 MB, and 1.7 s for the text of its track. The largest real song plays 2,700; a long song of a large band
// may play 200,000, and a song of 8 tracks and 2000 bars of eighth notes in two voices 320,000.
constexpr uint64_t MaxEvents = 330'000;
// A click costs what an event does, in a player of its own. A long song has some 10,000 beats.
constexpr uint64_t MaxClicks = 250'000;
// The effects, modifiers, links and curve points that the event writer copies onto events, some 32 bytes
// each in every copy of the events. Real notes have one or two.
constexpr uint64_t MaxTechniques = 4 * MaxEvents;
// An effect's name is charged one technique for so many of its bytes.
constexpr size_t TechniqueNameBytes = 8;
// The text of the bars' signatures and modes: some 8 bytes a bar, in more bars than a score may unroll to.
constexpr uint64_t MaxBarTextBytes = 8 * MaxUnrolledItems;

// ---- The sync

// The longest score and recording that the sync aligns, in seconds; either is refused before the recording is
// decoded. Its matrices grow with the steps of the score (one a beat of the recording, at most 15 a second)
// and the pulses of the recording (at most 10 a second): each keeps 2 kB a step near its diagonal and 1.6 kB
// of the diagonals that the path's search tries, the path two bits for each cell of its window (a square no
// wider than the recording), and a cost of up to 64 million cells keeps 4 bytes a cell. A song played over
// and over, 256 steps and 261 pulses a minute, takes 144 MB of the whole process for 13 minutes (4.3 s), 393
// MB for 31 (24 s), 174 MB for 40 and 234 MB for 59 (76 s); whole matrices took 252 MB (6.0 s), 1,075 MB (26
// s) and 3.6 GB. At the most steps and pulses that a second can have, these costs come to some 470 MB for 30
// minutes and 710 MB for an hour.
constexpr double MaxSyncSeconds = 3600;
// The quarter notes of the score, over whose square its level is measured in two passes: an hour at 300 a
// minute takes 6.7 s and 144 MB against a recording of two minutes. The longest real song has some 1,500.
constexpr double MaxSyncQuarters = 18'000;

// ---- Answers

// The longest text that JavaScript can take as a string; an answer that could be longer is refused.
constexpr uint64_t MaxAnswerText = (uint64_t{1} << 29) - 24;

// Counts what is unrolled, and refuses the score once it passes its limit.
class Budget {
public:
    explicit Budget(uint64_t limit = MaxUnrolledItems) : left(limit) {}

    void spend(uint64_t amount) {
        if (amount > left) throw ScoreIOErr::Read;
        left -= amount;
    }

private:
    uint64_t left;
};

} // namespace scoreio
