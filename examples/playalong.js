'use strict';
// What a front end does: open a score, find its sync with a recording, save that, and play the two together.
//
//     npm start -- [--log=<level>] [<score> <recording>]
//
// Its own lines go to standard error, apart from the engine's log on standard output, which `npm start` shows
// only with --log.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vld = require('..');
const { writePiece } = require('./piece');

const SoundFont = '/usr/share/sounds/sf2/TimGM6mb.sf2';
const NoSound = ['AudioErrOutputInit', 'AudioErrOutputDevice'];
const LogLevels = /** @type {const} */ (['error', 'warn', 'info', 'verbose', 'debug']);

// Everything is written to a folder of the example's own, so that no file of the user's is ever replaced. Each run
// writes the same names, so one folder serves them all. The temporary folder is shared by every user: this one has
// to be a real folder that only its owner may write to.
let folder = '';
const outputFile = (/** @type {string} */ name) => path.join((folder ||= ownFolder()), name);

function ownFolder() {
  const own = path.join(os.tmpdir(), `velunda-${os.userInfo().uid}`);
  try {
    fs.mkdirSync(own, { mode: 0o700 });
  } catch (error) {
    if (/** @type {NodeJS.ErrnoException} */ (error).code !== 'EEXIST') throw error;
  }
  const stat = fs.lstatSync(own);
  if (!stat.isDirectory() || stat.uid !== os.userInfo().uid || (stat.mode & 0o022) !== 0)
    fail(`${own} is not a folder of yours alone; remove it and try again.`);
  return own;
}

/** @param {string} message @returns {never} */
function fail(message) {
  console.error(message);
  process.exit(1);
}

/** Ends the example with one line unless the user's file can be read. @param {string} file */
function checkReadable(file) {
  // The engine takes a file that it cannot open for one of an unknown format, so this is said first.
  let stat;
  try {
    stat = fs.statSync(file);
    fs.accessSync(file, fs.constants.R_OK);
  } catch (error) {
    const { code } = /** @type {NodeJS.ErrnoException} */ (error);
    if (code === 'ENOENT' || code === 'ENOTDIR') fail(`There is no file ${file}.`);
    fail(
      code === 'EACCES' || code === 'EPERM'
        ? `You may not read ${file}.`
        : `Could not read ${file} (${code}).`,
    );
  }
  if (!stat.isFile()) fail(`${file} is not a file.`);
}

/** Rewrites the last line of a terminal. @param {string} text */
function status(text) {
  if (process.stderr.isTTY) process.stderr.write(`\r\x1b[K${text}`);
}

/** @param {string} text */
function say(text) {
  status('');
  console.error(text);
}

/** @param {number} count @param {string} noun */
const countOf = (count, noun) => `${count} ${noun}${count === 1 ? '' : 's'}`;

/**
 * Makes an "Async" call and resolves to its answer.
 * @template Result
 * @param {(done: import('..').Completion<Result>) => void} call
 * @returns {Promise<{ error: string | null, result: Result | null }>}
 */
function answerOf(call) {
  return new Promise((resolve) => call((error, result) => resolve({ error, result })));
}

/** @param {string} score @param {string} mp3 */
function exportScore(score, mp3) {
  const total = vld.auInitSynthEncoder(score, mp3, 0, 0) ?? fail(`Could not export ${score}.`);
  for (let done = 0; done < total;) {
    done += vld.auEncodeNextSynthFrame() || fail(`Could not write ${mp3}.`);
    status(`Exporting ${Math.round((100 * done) / total)} %`);
  }
  vld.auCloseSynthEncoder();
  return mp3;
}

/** @param {string} recording */
async function synchronise(recording) {
  const showProgress = (/** @type {number} */ progress) => status(`Syncing ${Math.round(100 * progress)} %`);
  const { error, result } = await answerOf((done) => vld.wsAutoSyncAsync(recording, done, showProgress));
  /** @type {import('..').SyncData} */
  const { totalTime, points } = JSON.parse(result ?? fail(`The sync failed (${error}).`));
  if (totalTime === 0) fail(`${recording} is not a recording that can be read.`);
  say(
    points.length > 0
      ? `Found ${countOf(points.length, 'sync point')}.`
      : 'Found no sync; the score keeps its own tempo.',
  );
}

async function play() {
  say('Playing score and recording together; Ctrl+C stops.');
  // A registered callback does not keep the process alive.
  const keepAlive = setInterval(() => {}, 1000);
  await new Promise((resolve) => {
    vld.auSetPlaybackTimeCallback((time, { isPlaying }) =>
      isPlaying ? status(`${Math.max(0, time).toFixed(1)} s`) : resolve(null),
    );
    vld.auMix(vld.wsGetMixer() ?? '{}');
    vld.auPlay();
  });
  clearInterval(keepAlive);
  say('Done.');
}

/** @param {string[]} args */
async function main(args) {
  const logs = args[0]?.startsWith('--log=');
  const level = LogLevels.find((name) => args[0] === `--log=${name}`);
  const files = logs ? args.slice(1) : args;
  if ((logs && !level) || (files.length !== 0 && files.length !== 2))
    fail(`Usage: npm start -- [--log=${LogLevels.join('|')}] [<score> <recording>]`);
  if (level) vld.initLog('', level);
  files.forEach(checkReadable);

  const started = await answerOf((done) => vld.auInitAsync(SoundFont, '', done));
  if (started.error && !NoSound.includes(started.error)) fail(`Could not load ${SoundFont}.`);

  const score = files[0] ?? writePiece(outputFile('piece.vld'), 104);
  const recording =
    files[1] ?? exportScore(writePiece(outputFile('slower.vld'), 96), outputFile('slower.mp3'));

  const opened = await answerOf((done) => vld.wsOpenScoreAsync(score, '', done));
  /** @type {import('..').Score} */
  const { info, tracks, bars } = JSON.parse(
    opened.result ?? fail(`${score} is not a score that can be read (${opened.error}).`),
  );
  const title = info.title ?? path.basename(score);
  say(`Opened "${title}": ${countOf(tracks.length, 'track')}, ${countOf(bars.length, 'bar')}.`);

  await synchronise(recording);

  const workspace = outputFile('workspace.vld');
  const saved = await answerOf((done) => vld.wsSaveScoreAsync(workspace, done));
  say(saved.error ? fail(`Could not write ${workspace}.`) : `Saved ${workspace}.`);

  const { error } = started.error
    ? started
    : await answerOf((done) => vld.wsOpenSessionAsync(score, workspace, recording, true, done));
  if (!error) await play();
  else if (NoSound.includes(error))
    say(`No sound device; wrote the score as ${exportScore(score, outputFile('score.mp3'))}.`);
  else fail(`Could not start playing (${error}).`);
  vld.auClose();
}

main(process.argv.slice(2));
