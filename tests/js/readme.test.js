'use strict';
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const { test } = require('node:test');
const { addonPath, nodeEnvironment, tempFile } = require('./support/engine');
const { writeSong, bandSong } = require('./support/gpsong');
const { wavFile } = require('./support/sound');

test("the readme's example runs where there is no sound, with its four paths replaced", () => {
  const readme = fs.readFileSync(require.resolve('../../README.md'), 'utf8');
  const [, example] = readme.match(/^```js\n(.*?)^```$/ms);
  const workspace = tempFile('readme.vld');
  const paths = {
    './path/to/this/folder': addonPath,
    'song.gp5': writeSong(tempFile('readme.gp5'), bandSong({ bars: 4 })),
    'song.vld': workspace,
    'song.mp3': tempFile('readme.wav', wavFile([new Float32Array(4 * 44100)])),
  };
  const script = Object.entries(paths).reduce(
    (code, [path, replacement]) => code.replaceAll(`'${path}'`, JSON.stringify(replacement)),
    example,
  );
  const { status, stdout, stderr } = spawnSync(process.execPath, ['-e', script], {
    encoding: 'utf8',
    env: { ...nodeEnvironment, SDL_AUDIODRIVER: 'none' },
  });
  assert.equal(stderr, '');
  assert.equal(status, 0);
  const ownLines = stdout.split('\n').filter((line) => line && !line.startsWith('['));
  assert.equal(ownLines.length, 3, stdout);
  assert.equal(ownLines[0], 'Band 4');
  assert.match(ownLines[1], /^\d+ sync points$/);
  assert.equal(ownLines[2], 'No sound device');
  assert.ok(fs.statSync(workspace).size > 0);
});

test('the example writes every run into the same folder of its own', (t) => {
  // It loads the package's own add-on, which a sanitizer's run does not test.
  if (addonPath !== require.resolve('../..')) return t.skip('the add-on under test is not the package’s');
  const temporary = tempFile('tmp');
  fs.mkdirSync(temporary);
  for (let run = 0; run < 2; run++) {
    const { status, stderr } = spawnSync(process.execPath, [require.resolve('../../examples/playalong')], {
      encoding: 'utf8',
      env: { ...nodeEnvironment, TMPDIR: temporary, SDL_AUDIODRIVER: 'none' },
    });
    assert.equal(status, 0, stderr);
  }
  const folders = fs.readdirSync(temporary);
  assert.equal(folders.length, 1);
  assert.ok(fs.existsSync(`${temporary}/${folders[0]}/workspace.vld`));
});
