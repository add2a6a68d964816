// The functions of the engine, and the JSON that travels through them.

/** JSON text that holds a `T`: what `JSON.stringify` makes of one and `JSON.parse` turns into one. */
export type Json<T> = string & { readonly holds?: T };

/**
 * Thrown inside the engine: logged, given to the completion callback and sent to the error callback. The calls that
 * read a score file are `wsReadInfo`, `wsOpen`, `wsOpenScore`, `wsOpenSession`, `auInit` (its count-in score) and
 * `auInitSynthEncoder`.
 */
export type ErrorName =
  // A call that reads a score file: the file is damaged, or would unroll to an absurd size.
  | 'ScoreIOErrRead'
  // A call that reads a score file: a Guitar Pro 6 container cannot be unpacked.
  | 'ScoreIOErrDecode'
  // A call that reads a score file: it is missing, or of no known format or version.
  | 'ScoreIOErrVersion'
  // `wsSaveScore`: the file could not be written, or the open score is what was read before its file failed; the
  // old one is as it was.
  | 'ScoreIOErrWrite'
  // `auInit`: the system's sound could not be started.
  | 'AudioErrOutputInit'
  // `wsOpen` and `wsOpenSession` that start a session: the sound device could not be opened. The score is open.
  | 'AudioErrOutputDevice'
  // `auInit`: the SoundFont is missing or damaged. `auInitSynthEncoder`: `auInit` has loaded none.
  | 'AudioErrSoundBank'
  // `wsOpen` and `wsOpenSession`: the recording does not exist. The score is open.
  | 'AudioErrRead'
  // `auInitAnalyzer`: the settings make no tile, or the recording holds no sound. `auProcessNextTile`: a tile
  // could not be written.
  | 'AudioErrAnalyze'
  // `wsSetSyncData` and `wsSetSyncPointsForAudio`: the sync data or points are not usable.
  | 'AudioErrSetSyncPoints'
  // `wsAutoSync`: no score is open, or the recording's path is empty. A sync that finds nothing is no error.
  | 'AudioErrSyncFailed'
  // The transport calls (`auPlay`, `auSeek`, `auGetPlaybackTime`, `auTest`, `auFinishTest`, `auSetSpeed`,
  // `auSetLoop`, `auSetLoopTimes`, `auMix`), and `auSetPlaybackTimeCallback` and `auSetDeviceChangeCallback`
  // given a function: no session is open.
  | 'AudioErrNoOutput'
  // `auPlay(true)`: no count-in is loaded.
  | 'AudioErrNoCountIn'
  // Any call given an argument of the wrong kind (a function or an object for data, a path that holds a NUL), or
  // JSON text that does not parse; `wsOpen` and `wsOpenSession` for a recording that cannot be decoded (the score
  // is open); `auInitAnalyzer` and `auInitEncoder` for a recording that is missing or cannot be decoded, and
  // `auInitEncoder` for an MP3 file that cannot be written.
  | 'UnknownError';

/** Given to the completion callback only. */
export type ErrorText =
  | 'Too few parameters' // `initLog` without arguments.
  | 'Unknown log level' // `initLog` with a level that is none of the five: the log stays as it was.
  | 'Workspace is empty' // A workspace call without an open score; `wsGetLayoutForTrack` for a track it lacks.
  | 'Failed to retrieve sync data'; // `wsGetSync` with no sync data in use.

/** Called exactly once. After a failure the result is null. */
export type Completion<Result> = (error: ErrorName | ErrorText | null, result: Result | null) => void;

/** Like every callback but the completion, it gets only the newest of the messages that wait for it. */
export type Progress = (progress: number, taskName: string) => void;

/** The type of a function's "Async" form. All data arguments must be given, so that the callbacks follow them. */
export type Async<Sync extends (...args: never[]) => unknown> = (
  ...args: [...Required<Parameters<Sync>>, done?: Completion<ReturnType<Sync>> | null, progress?: Progress]
) => void;

// ---- General. No function throws: the plain form returns null when it fails.

/**
 * Turns the event loop once and delivers the callbacks that are due; inside a callback or another `wait`, it
 * delivers without waiting.
 */
export function wait(): void;

/** Logs to standard output and, unless the path is empty, to the end of that file. The level starts as "warn". */
export function initLog(path: string, level: 'error' | 'warn' | 'info' | 'verbose' | 'debug'): null;
export function setErrorCallback(callback: ((error: ErrorName) => void) | null): null;
/** Stops or resumes the messages to the error callback. */
export function silenceErrors(silence?: boolean): null;
/** Scrambles a text with a key that is built in. This is no protection. Null for an argument that is no text. */
export function encrypt(text: string): string | null;
export function decrypt(scrambled: string): string | null;
/** Ten digits that fingerprint the log file; empty without one. */
export function getToken(): string;

// ---- The workspace: one open score. An empty audio path means that there is no recording.

/** The info and track list of a file. Leaves the open score alone. */
export function wsReadInfo(path: string): Json<Score> | null;
/** Opens a score or a workspace file. A session starts only after `auInit`. */
export function wsOpen(scorePath: string, audioPath: string, startSession: boolean): Json<Score> | null;
/** Imports a score and, if the workspace file exists, takes settings, sync data, layouts and mixer from it. */
export function wsOpenScore(importPath: string, workspacePath: string): Json<Score> | null;
/** `wsOpenScore`, then selects the recording's sync data and, after `auInit`, may start a session. */
export function wsOpenSession(
  importPath: string,
  workspacePath: string,
  audioPath: string,
  startSession: boolean,
): Json<Score> | null;
export function wsClose(): null;
export function wsGetScore(): Json<Score> | null;
/**
 * Replaces the file in one step. Writes nothing when no score is open, and refuses a score whose reading failed,
 * which stays open as far as it was read.
 */
export function wsSaveScore(workspacePath: string): null;
/** The sync data in use. */
export function wsGetSync(): Json<SyncData> | null;
/** Stores sync data under its checksum and uses it at once. */
export function wsSetSync(sync: Json<SyncData>): null;
/** Forgets the sync data of a recording. */
export function wsClearSync(audioPath: string): null;
/** Finds, stores and uses sync points. A run that fails or is cancelled answers with none and changes nothing. */
export function wsAutoSync(audioPath: string): Json<SyncData> | null;
/**
 * Cancels the earliest `wsAutoSyncAsync` that is still running or waiting and not cancelled yet. While that one
 * stops, a second cancel does nothing, unless another sync was asked for since.
 */
export function wsCancelAutoSync(): null;
/** `wsSetSync`, failing with "AudioErrSetSyncPoints". */
export function wsSetSyncData(sync: Json<SyncData>): null;
/** Stores and uses these points as the sync data of a recording. */
export function wsSetSyncPointsForAudio(points: Json<SyncPoint[]>, audioPath: string): null;
export function wsGetInfo(): Json<Info> | null;
export function wsSetInfo(info: Json<Info>): null;
/** Any JSON value of the front end's; it is saved with the score. */
export function wsGetSettings(): Json<unknown> | null;
export function wsSetSettings(settings: Json<unknown>): null;
export function wsGetMixer(): Json<Mixer> | null;
/** Stores the mixer with the score; `auMix` is what makes it heard. */
export function wsSetMixer(mixer: Json<Mixer>): null;
export function wsGetLayoutForTrack(track: number): Json<TrackLayout> | null;
export function wsSetLayoutForTrack(layout: Json<TrackLayout>, track: number): null;
export function wsGetMixedTracks(): Json<MixedTrack[]> | null;
export function wsSetMixedTracks(tracks: Json<MixedTrack[]>): null;
/** The percussion keys of a bar's first click and of the others; 76 and 77 until set. */
export function wsSetMetronomeKeys(accentKey: number, beatKey: number): null;
/** Only `events`, empty, for a track that does not exist; an empty object without a score. */
export function wsGetTrackEvents(track: number): Json<Partial<EventTrack>> | null;
/** The digest that keys a recording's sync data; empty when the file cannot be read, null for no text. */
export function wsGetChecksum(path: string): string | null;

// ---- Sound. Times are seconds of the recording, or of the score when there is none.

/** Starts the audio engine with a SoundFont 2 bank and, unless its path is empty, a count-in score. */
export function auInit(soundFontPath: string, countInPath: string): null;
export function auClose(): null;
/** Empty for the system's default. */
export function auGetDevice(): string;
/** Chooses the device of the next session; a name that is not listed chooses the default. */
export function auSetDevice(name: string): null;
export function auGetDeviceList(): string[];
/** 0 without a session. */
export function auGetSampleRate(): number;
/** Seconds per column of the tiles; 0 without a session. */
export function auGetWaveformResolution(): number;
/** Reports about every 0.05 s, at each loop wrap and at the end. Set it again for each session. */
export function auSetPlaybackTimeCallback(
  callback: ((time: number, state: PlaybackState) => void) | null,
): null;
/** The callback is kept and never called. */
export function auSetDeviceChangeCallback(callback: ((name: string) => void) | null): null;
/**
 * Prepares the tiles of a recording and answers their total number of columns. Give all five numbers or none;
 * they default to 7, 1, 1, 400 and 10.
 */
export function auInitAnalyzer(
  audioPath: string,
  octaves?: number,
  firstOctave?: number,
  extraOctaves?: number,
  tileFrames?: number,
  rowPixels?: number,
): number | null;
/**
 * Writes the next onset curve (with its peaks in `fluxPath + '.json'`) and piano roll as SVG; an empty path skips
 * one. Answers the tile's columns: 0 after the last tile, -1 without an analyzer.
 */
export function auProcessNextTile(fluxPath: string, rollPath: string): number | null;
export function auPlay(withCountIn?: boolean): null;
export function auPause(): null;
/** A time past the end seeks to the end. */
export function auSeek(time: number): null;
export function auGetPlaybackTime(): number | null;
/** Plays from `time` without reports, until `auFinishTest` pauses and seeks. */
export function auTest(time: number): null;
export function auFinishTest(time: number): null;
/** 1 is the recorded speed. The pitch stays. */
export function auSetSpeed(speed: number): null;
/** An end of 0 switches the loop off. */
export function auSetLoop(start: number, end: number): null;
/** 0 repeats without end. */
export function auSetLoopTimes(times: number): null;
export function auMix(mixer: Json<Mixer>): null;
/** Writes the cover picture of an MP3 or M4A file as it is stored. Answers 1 when it did, else 0. */
export function auSaveArtwork(audioPath: string, imagePath: string): number | null;
/** Fails for a file that is missing or of a format without tags. */
export function auGetTags(audioPath: string): { title: string; artist: string } | null;
export function auCloseAnalyzer(): null;
/** Colours separated by commas. They are kept; the piano roll's colour is fixed. */
export function auSetSpectrogramColors(colors: string): null;
export function auSetFluxColor(color: string): null;
/**
 * Begins exporting a recording as MP3, shifted in pitch, and answers its length in frames. One export runs at a
 * time: beginning either kind ends the one that runs.
 */
export function auInitEncoder(
  audioPath: string,
  mp3Path: string,
  semitones: number,
  cents: number,
): number | null;
/** Answers the frames done in this step; 0 at the end. Fails when no recording export runs. */
export function auEncodeNextFrame(): number | null;
/** Completes the file. */
export function auCloseEncoder(): null;
/** The same for a score file, synthesised at 44100 Hz. Needs `auInit`. */
export function auInitSynthEncoder(
  scorePath: string,
  mp3Path: string,
  semitones: number,
  cents: number,
): number | null;
export function auEncodeNextSynthFrame(): number | null;
export function auCloseSynthEncoder(): null;

// ---- The "Async" forms: they return at once and answer through their callbacks.

export const initLogAsync: Async<typeof initLog>;
export const setErrorCallbackAsync: Async<typeof setErrorCallback>;
export const silenceErrorsAsync: Async<typeof silenceErrors>;
export const encryptAsync: Async<typeof encrypt>;
export const decryptAsync: Async<typeof decrypt>;
export const getTokenAsync: Async<typeof getToken>;
export const wsReadInfoAsync: Async<typeof wsReadInfo>;
export const wsOpenAsync: Async<typeof wsOpen>;
export const wsOpenScoreAsync: Async<typeof wsOpenScore>;
export const wsOpenSessionAsync: Async<typeof wsOpenSession>;
export const wsCloseAsync: Async<typeof wsClose>;
export const wsGetScoreAsync: Async<typeof wsGetScore>;
export const wsSaveScoreAsync: Async<typeof wsSaveScore>;
export const wsGetSyncAsync: Async<typeof wsGetSync>;
export const wsSetSyncAsync: Async<typeof wsSetSync>;
export const wsClearSyncAsync: Async<typeof wsClearSync>;
export const wsAutoSyncAsync: Async<typeof wsAutoSync>;
export const wsCancelAutoSyncAsync: Async<typeof wsCancelAutoSync>;
export const wsSetSyncDataAsync: Async<typeof wsSetSyncData>;
export const wsSetSyncPointsForAudioAsync: Async<typeof wsSetSyncPointsForAudio>;
export const wsGetInfoAsync: Async<typeof wsGetInfo>;
export const wsSetInfoAsync: Async<typeof wsSetInfo>;
export const wsGetSettingsAsync: Async<typeof wsGetSettings>;
export const wsSetSettingsAsync: Async<typeof wsSetSettings>;
export const wsGetMixerAsync: Async<typeof wsGetMixer>;
export const wsSetMixerAsync: Async<typeof wsSetMixer>;
export const wsGetLayoutForTrackAsync: Async<typeof wsGetLayoutForTrack>;
export const wsSetLayoutForTrackAsync: Async<typeof wsSetLayoutForTrack>;
export const wsGetMixedTracksAsync: Async<typeof wsGetMixedTracks>;
export const wsSetMixedTracksAsync: Async<typeof wsSetMixedTracks>;
export const wsSetMetronomeKeysAsync: Async<typeof wsSetMetronomeKeys>;
export const wsGetTrackEventsAsync: Async<typeof wsGetTrackEvents>;
export const wsGetChecksumAsync: Async<typeof wsGetChecksum>;
export const auInitAsync: Async<typeof auInit>;
export const auCloseAsync: Async<typeof auClose>;
export const auGetDeviceAsync: Async<typeof auGetDevice>;
export const auSetDeviceAsync: Async<typeof auSetDevice>;
export const auGetDeviceListAsync: Async<typeof auGetDeviceList>;
export const auGetSampleRateAsync: Async<typeof auGetSampleRate>;
export const auGetWaveformResolutionAsync: Async<typeof auGetWaveformResolution>;
export const auSetPlaybackTimeCallbackAsync: Async<typeof auSetPlaybackTimeCallback>;
export const auSetDeviceChangeCallbackAsync: Async<typeof auSetDeviceChangeCallback>;
export const auInitAnalyzerAsync: Async<typeof auInitAnalyzer>;
export const auProcessNextTileAsync: Async<typeof auProcessNextTile>;
export const auPlayAsync: Async<typeof auPlay>;
export const auPauseAsync: Async<typeof auPause>;
export const auSeekAsync: Async<typeof auSeek>;
export const auGetPlaybackTimeAsync: Async<typeof auGetPlaybackTime>;
export const auTestAsync: Async<typeof auTest>;
export const auFinishTestAsync: Async<typeof auFinishTest>;
export const auSetSpeedAsync: Async<typeof auSetSpeed>;
export const auSetLoopAsync: Async<typeof auSetLoop>;
export const auSetLoopTimesAsync: Async<typeof auSetLoopTimes>;
export const auMixAsync: Async<typeof auMix>;
export const auSaveArtworkAsync: Async<typeof auSaveArtwork>;
export const auGetTagsAsync: Async<typeof auGetTags>;
export const auCloseAnalyzerAsync: Async<typeof auCloseAnalyzer>;
export const auSetSpectrogramColorsAsync: Async<typeof auSetSpectrogramColors>;
export const auSetFluxColorAsync: Async<typeof auSetFluxColor>;
export const auInitEncoderAsync: Async<typeof auInitEncoder>;
export const auEncodeNextFrameAsync: Async<typeof auEncodeNextFrame>;
export const auCloseEncoderAsync: Async<typeof auCloseEncoder>;
export const auInitSynthEncoderAsync: Async<typeof auInitSynthEncoder>;
export const auEncodeNextSynthFrameAsync: Async<typeof auEncodeNextSynthFrame>;
export const auCloseSynthEncoderAsync: Async<typeof auCloseSynthEncoder>;

export interface PlaybackState {
  isPlaying: boolean;
  /** The end has been reached and the last sound is draining. */
  isEnding: boolean;
  /** The player that reports. */
  pid: number;
}

// ---- The score. An optional field is left out while it holds its default. Ids and refs are list indexes.

export interface Score {
  version: number;
  /** The version of the workspace file that was read. */
  prevVersion?: number;
  /** Ticks per whole note. */
  resolution: number;
  totalTicks: number;
  info: Info;
  /** In playing order, with repeats and jumps written out. */
  bars: Bar[];
  tracks: Track[];
  mixedTracks?: MixedTrack[];
  mixer: Mixer;
  lyrics: LyricsTrack[];
  chords: ChordsTrack[];
  /** One entry for each recording. */
  sync: SyncData[];
  settings: unknown;
}

export interface Info {
  title?: string;
  artist?: string;
  album?: string;
  musicBy?: string;
  lyricsBy?: string;
  copyright?: string;
  transcribedBy?: string;
}

export interface Span {
  posTicks: number;
  durTicks: number;
}

export interface Bar extends Span {
  /** Such as "6/8". */
  timeSig?: string;
  section?: string;
  letter?: string;
  /** Sharps count up and flats down; the mode is "m" for minor and empty for major. */
  key?: { acc: number; mode: string };
  /** Quarter notes per minute from here on; 120 until a bar says otherwise. */
  bpm?: number;
  /** The note value that swings: 8 or 16. */
  tripletFeel?: number;
}

export interface Track {
  id: number;
  name: string;
  /** "lead", "bass", "drum" or "standard". */
  type: string;
  staves: Stave[];
  layout: TrackLayout;
  transpose?: number;
  /** 128 for drums. */
  midiBank: number;
  /** Counted from 1. */
  midiPreset: number;
  capo?: number;
  patterns: Pattern[];
  patternRefs: Placement[];
}

export interface Stave {
  id: number;
  /** MIDI keys of the open strings, lowest first. */
  tuning?: number[];
  clefs: { type: string; barId: number; annotation?: string }[];
}

export interface TrackLayout {
  /** "tab", "standard" or "drum". */
  notation: string;
  chordsRef?: number;
  lyricsRef?: number;
}

/** A run of beats, whose positions count from its own start. */
export interface Pattern {
  id: number;
  name: string;
  beats: Beat[];
  durTicks: number;
}

/** Puts a pattern or a progression, from its `startTicks` on, on the score's timeline. */
export interface Placement extends Span {
  ref: number;
  startTicks: number;
}

export interface Beat extends Span {
  /** "chord", "rest" or "grace". */
  type: string;
  staveId: number;
  voiceId: number;
  dots?: number;
  /** `total` notes in the time of `space`. */
  tuplet?: { total: number; space: number };
  notes?: Note[];
  /** "ppp" to "fff". */
  dynamics?: string;
  stroke?: number;
  /** Bends, slides in and out, strums, accents, ... */
  modifiers?: Modifier[];
  /** Vibrato, harmonics, let ring, palm mute. */
  effects?: Technique[];
  /** "tie", "slide" or "hopo" between two notes on one string. */
  links?: Omit<Technique, 'subType'>[];
  words?: string;
}

export interface Note {
  /** MIDI key. */
  key: number;
  /** Index into the stave's tuning. */
  str?: number;
  fret?: number;
  /** Left-hand and right-hand finger. */
  lf?: number;
  rf?: number;
  ghost?: boolean;
  dead?: boolean;
  /** The written accidental. */
  acc: string;
}

export interface Technique {
  type: string;
  subType?: string;
  /** The note of the beat that it applies to; all of them when left out. */
  index?: number;
}

export interface Modifier extends Technique {
  alter?: number;
  durSec?: number;
  pitchAlt?: PitchPoint[];
}

/** `val` semitones at the fraction `pos` of the note. */
export interface PitchPoint {
  pos: number;
  val: number;
}

export interface ChordsTrack {
  id: number;
  name: string;
  progs: { id: number; name: string; chordRefs: { chordId: number; posTicks: number }[]; durTicks: number }[];
  progRefs: Placement[];
  tuning?: number[];
  chordDefs?: Chord[];
}

export interface Chord {
  id: number;
  name: string;
  frets?: { str: number; fret: number; finger?: number }[];
  baseFret?: number;
}

export interface LyricsTrack {
  id: number;
  name: string;
  /** A word starts at the fraction `posPct` (0 to 1) of its line. */
  lines: (Span & { words: { text: string; posPct: number }[] })[];
}

/** A track that the front end composes from bars of others. The engine only stores it. */
export interface MixedTrack {
  id: number;
  name: string;
  type: string;
  layout: TrackLayout;
  jumps: { barId: number; trackId: number }[];
}

export interface Mixer {
  tracks: MixerItem[];
  /** The synthesised score as a whole. */
  synth: MixerItem;
  /** The recording. */
  auxiliary: MixerItem;
  metronome: MixerItem;
}

export interface MixerItem {
  /** A gain: 1 leaves the level as it is. */
  volume: number;
  /** -1 is left, 1 is right. */
  pan: number;
  mute: boolean;
  /** Semitones. */
  pitch?: number;
  cents?: number;
}

export interface SyncData {
  /** The recording's `wsGetChecksum`; empty for the score's own tempo marks. */
  checksum: string;
  totalTime: number;
  /** In rising time. */
  points: SyncPoint[];
  totalTicks?: number;
  resolution?: number;
  pitch?: number;
}

/** The score is at tick `b` when the recording is at second `t`. */
export interface SyncPoint {
  t: number;
  b: number;
}

// ---- Playback events: the notes of a track as they are played.

export interface EventTrack {
  events: NoteEvent[];
  mute: boolean;
  pan: number;
  volume: number;
}

export interface NoteEvent extends Span {
  barIndex: number;
  /** Seconds after `posTicks`, in a strum. */
  delay: number;
  effects: { type: string }[];
  key: number;
  /** How long the note rings on after `durTicks`. */
  letRingTicks: number;
  midiBank: number;
  midiPreset: number;
  pitchAlt: PitchPoint[];
  velocity: number;
}
