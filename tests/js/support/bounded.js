'use strict';
// What opening a file costs: the calls that a user's first look at it makes, each timed, in a Node process of
// its own whose peak memory is then that of those calls alone.
const assert = require('node:assert/strict');
const { nodeEnvironment, runInProcess, tempFile } = require('./engine');
const { bankBytes } = require('./bank');

// A sanitizer's runtime makes every call slower and every allocation larger, each by a factor of its own: under
// one, only the answers are checked.
const measures = !nodeEnvironment.LD_PRELOAD;

// Gives { answers: [{ name, error, seconds }], tracks, megabytes }; tracks are the names of the opened score's.
// With a workspace file, the score is opened with it and the session starts its sound.
function openInProcess(file, workspace) {
  const run = runInProcess(
    async (vld, file, workspace, bank) => {
      const call = (name, ...args) =>
        new Promise((resolve) => {
          const start = process.hrtime.bigint();
          vld[`${name}Async`](...args, (error, result) => {
            resolve({ name, error, result, seconds: Number(process.hrtime.bigint() - start) / 1e9 });
          });
        });
      if (workspace) vld.auInit(bank, '');
      const answers = [await call('wsReadInfo', file), await call('wsOpenScore', file, workspace)];
      const score = answers[1].result && JSON.parse(answers[1].result);
      for (let track = 0; track < (score?.tracks.length ?? 0); track++)
        answers.push(await call('wsGetTrackEvents', track));
      answers.push(await call('wsOpenSession', file, workspace, '', Boolean(workspace)));
      vld.auClose();
      const report = {
        answers: answers.map(({ name, error, seconds }) => ({ name, error, seconds })),
        tracks: score?.tracks.map((track) => track.name),
        megabytes: process.resourceUsage().maxRSS / 1024,
      };
      console.log(`report ${JSON.stringify(report)}`);
    },
    {
      args: [file, workspace, workspace ? tempFile('tiny.sf2', bankBytes()) : ''],
      env: { SDL_AUDIODRIVER: 'disk', SDL_DISKAUDIOFILE: '/dev/null', SDL_DISKAUDIODELAY: '1' },
    },
  );
  const line = run.stdout.split('\n').find((text) => text.startsWith('report '));
  assert.ok(line, `the process ended without a report: ${run.signal ?? run.status} ${run.stderr}`);
  return JSON.parse(line.slice('report '.length));
}

// Opens the file as above and checks that every call gave a score or a score's error within the bounds. Returns
// the report.
function assertOpensWithin(file, { workspace = '', seconds = 2, megabytes = 512 } = {}) {
  const report = openInProcess(file, workspace);
  for (const { name, error, seconds: taken } of report.answers) {
    assert.ok(error === null || /^ScoreIOErr/.test(error), `${name} failed with ${error}`);
    if (measures) assert.ok(taken < seconds, `${name} took ${taken.toFixed(2)} s`);
  }
  if (measures)
    assert.ok(report.megabytes < megabytes, `the process took ${Math.round(report.megabytes)} MB`);
  return report;
}

module.exports = { assertOpensWithin };
