'use strict';
// Builds the add-on if need be and runs the example, in the folder from which npm was called. The engine logs on
// standard output, which is shown only when the example is given --log; the example's own lines are on standard
// error.
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { flavours, build } = require('./build');

build(flavours.release, ['vld'], ['sound']);
const args = process.argv.slice(2);
const showsLog = args[0]?.startsWith('--log=');
const { status, signal } = spawnSync(
  process.execPath,
  [path.join(__dirname, '../examples/playalong.js'), ...args],
  {
    cwd: process.env.INIT_CWD ?? '.',
    stdio: ['inherit', showsLog ? 'inherit' : 'ignore', 'inherit'],
  },
);
if (signal) process.kill(process.pid, signal);
process.exitCode = status ?? 1;
