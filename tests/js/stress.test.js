'use strict';
// For a longer run: VLD_STRESS_SECONDS=600 VLD_STRESS_SEED=2 node scripts/test.js asan stress
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { test } = require('node:test');
const { nodeEnvironment } = require('./support/engine');

const { VLD_STRESS_SEED: seed = '1', VLD_STRESS_SECONDS: seconds = '8' } = process.env;
const HangMilliseconds = 180000;

test('random calls neither crash nor hang, and each is answered once', (t) => {
  const { status, signal, stderr } = spawnSync(
    process.execPath,
    [require.resolve('./support/stress'), seed, seconds],
    {
      env: {
        ...nodeEnvironment,
        SDL_AUDIODRIVER: 'disk',
        SDL_DISKAUDIOFILE: '/dev/null',
        SDL_DISKAUDIODELAY: '2',
      },
      stdio: ['ignore', 'ignore', 'pipe'],
      encoding: 'utf8',
      maxBuffer: Infinity,
      timeout: 1000 * seconds + HangMilliseconds,
      killSignal: 'SIGKILL',
    },
  );
  const lines = stderr
    .split('\n')
    .filter((line) => line && !/^(ERR NodeWorker|CRITICAL|WARNING: You)|\[\/dev\/null]/.test(line));
  assert.equal(signal ?? status, 0, lines.slice(-120).join('\n'));
  t.diagnostic(lines.at(-1));
});
