'use strict';
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { once } = require('node:events');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { vld, addonPath, tempFile } = require('../js/support/engine');
const { writeSong, bandSong } = require('../js/support/gpsong');

const Kills = 200;

// Announces each save's number before it begins.
function saveForever(addonPath, file) {
  const vld = require(addonPath);
  vld.wsOpen(file, '', false);
  for (let number = JSON.parse(vld.wsGetSettings()) + 1; ; number++) {
    vld.wsSetSettings(`${number}`);
    require('node:fs').writeSync(1, `${number}\n`);
    vld.wsSaveScore(file);
  }
}

test('a process that is killed while it saves leaves the old or the new file', async () => {
  const file = tempFile('band.vld');
  vld.wsOpenScore(writeSong(tempFile('band.gp5'), bandSong({ bars: 4 })), '');
  vld.wsSetSettings('0');
  vld.wsSaveScore(file);

  for (let kill = 0; kill < Kills; kill++) {
    const child = spawn(process.execPath, [
      '-e',
      `(${saveForever})(...process.argv.slice(1))`,
      addonPath,
      file,
    ]);
    let announced = '';
    child.stdout.on('data', (text) => (announced += text));
    child.stdout.once('data', () => setTimeout(() => child.kill('SIGKILL'), kill % 10));
    await once(child, 'close');

    const begun = Number(announced.trim().split('\n').at(-1));
    const { settings } = JSON.parse(vld.wsOpen(file, '', false)) ?? assert.fail('the file is damaged');
    assert.ok(
      settings === begun || settings === begun - 1,
      `save ${begun} had begun, the file holds ${settings}`,
    );
  }
  // What the killed saves left goes with the next save.
  vld.wsSaveScore(file);
  const folder = path.dirname(file);
  assert.deepEqual(
    fs.readdirSync(folder).filter((name) => name.startsWith('.saving-')),
    [],
  );
});
