'use strict';
// What opening a file costs: the calls that a user's first look at it makes, each timed, in a Node process of
// its own whose peak memory is then that of those calls alone.
const assert = require('node:assert/strict');
const { nodeEnvironment, runInProcess, tempFile } = require('./engine');
const { bankBytes } = require('./bank');
const { sine, wavFile } = require('./sound');

// A sanitizer's runtime makes every call slower and every allocation larger, each by a factor of its own: under
// one, only the answers are checked.
const measures = !nodeEnvironment.LD_PRELOAD;
// The options of a test of files at the ceilings. ThreadSanitizer looks for races between threads: such files,
// met one call at a time, take it many minutes each and show it none, so those tests run without it.
const atTheCeilings = {
  skip: /libtsan/.test(nodeEnvironment.LD_PRELOAD ?? '') && 'files at the ceilings, one call at a time',
};

// The longest score that may be synthesised: some ten hours at the export's rate.
const MaxSynthFrames = 10 * 3600 * 44100;

// Gives { answers: [{ name, error, seconds, frames? }], tracks, megabytes }; tracks are the names of the opened
// score's. With a workspace file, the score is opened with it and the session starts its sound. With
// `everything`, the score then meets all that a user can do with it: it is saved and the saved file opened again,
// a session plays it beside a recording, the clicks change, it is synthesised for export and synced; the
// recording is a 5 s tone unless one is given.
function openInProcess(file, workspace, everything = false, recording = '') {
  if (everything && !recording) recording = tempFile('tone.wav', wavFile([sine(440, 5 * 44100)]));
  const run = runInProcess(
    async (vld, file, workspace, bank, everything, recording, saved, mp3) => {
      // Only what the engine holds counts: an answer is looked at and dropped, as a front end would.
      const call = (name, args, look = () => {}) =>
        new Promise((resolve) => {
          const start = process.hrtime.bigint();
          vld[`${name}Async`](...args, (error, result) => {
            const answer = { name, error, seconds: Number(process.hrtime.bigint() - start) / 1e9 };
            resolve({ ...answer, ...look(result) });
          });
        });
      if (workspace || everything) vld.auInit(bank, '');
      let tracks;
      const answers = [
        await call('wsReadInfo', [file]),
        await call('wsOpenScore', [file, workspace], (result) => {
          tracks = result ? JSON.parse(result).tracks.map((track) => track.name) : undefined;
        }),
      ];
      for (let track = 0; track < (tracks?.length ?? 0); track++)
        answers.push(await call('wsGetTrackEvents', [track]));
      if (everything) {
        answers.push(await call('wsSaveScore', [saved]));
        answers.push(await call('wsOpenScore', [saved, '']));
      }
      answers.push(
        await call('wsOpenSession', [file, workspace, recording, Boolean(workspace) || everything]),
      );
      if (everything) {
        answers.push(await call('wsSetMetronomeKeys', [76, 77]));
        answers.push(await call('auInitSynthEncoder', [file, mp3, 0, 0], (frames) => ({ frames })));
        vld.auCloseSynthEncoder();
        answers.push(await call('wsAutoSync', [recording]));
      }
      vld.auClose();
      const report = {
        answers,
        tracks,
        megabytes: process.resourceUsage().maxRSS / 1024,
      };
      console.log(`report ${JSON.stringify(report)}`);
    },
    {
      args: [
        file,
        workspace,
        workspace || everything ? tempFile('tiny.sf2', bankBytes()) : '',
        everything,
        recording,
        tempFile('saved.vld'),
        tempFile('synth.mp3'),
      ],
      env: { SDL_AUDIODRIVER: 'disk', SDL_DISKAUDIOFILE: '/dev/null', SDL_DISKAUDIODELAY: '1' },
      // A sanitizer makes a file at the ceilings take minutes.
      timeout: measures ? 120000 : 600000,
    },
  );
  const line = run.stdout.split('\n').find((text) => text.startsWith('report '));
  assert.ok(line, `the process ended without a report: ${run.signal ?? run.status} ${run.stderr}`);
  return JSON.parse(line.slice('report '.length));
}

// A score's call may fail as a score that cannot be read does, or, once none is open, as an empty workspace.
const expected = (error) => error === null || /^ScoreIOErr|^Workspace is empty$/.test(error);

function assertWithin(report, seconds, megabytes) {
  for (const { name, error, seconds: taken, frames } of report.answers) {
    assert.ok(expected(error), `${name} failed with ${error}`);
    if (frames !== undefined && frames !== null)
      assert.ok(frames <= MaxSynthFrames, `${name} answered ${frames} frames`);
    if (measures) assert.ok(taken < seconds, `${name} took ${taken.toFixed(2)} s`);
  }
  if (measures)
    assert.ok(report.megabytes < megabytes, `the process took ${Math.round(report.megabytes)} MB`);
  return report;
}

// Opens the file as above and checks that every call gave a score or a score's error within the bounds. Returns
// the report.
function assertOpensWithin(file, { workspace = '', seconds = 2, megabytes = 512 } = {}) {
  return assertWithin(openInProcess(file, workspace), seconds, megabytes);
}

// The same for every call that a score meets, the sync and the export included. A sync that is to get as far
// as comparing the two needs a recording with notes in it.
function assertScoreWithin(file, { seconds = 2, megabytes = 512, recording = '' } = {}) {
  return assertWithin(openInProcess(file, '', true, recording), seconds, megabytes);
}

module.exports = { assertOpensWithin, assertScoreWithin, atTheCeilings, MaxSynthFrames };
