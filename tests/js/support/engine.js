'use strict';
// The add-on under test, and what every test needs to drive it.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const addonPath = process.env.VLD_ADDON ?? require.resolve('../../..');
const vld = require(addonPath);

// A sanitizer's runtime is preloaded for Node alone; tools such as ffmpeg run without it. What a test reads from
// a child is plain text wherever the tests run: the runner's colours are for its own report.
const nodeEnvironment = { ...process.env };
for (const name of ['NODE_TEST_CONTEXT', 'FORCE_COLOR', 'NO_COLOR', 'NODE_DISABLE_COLORS'])
  delete nodeEnvironment[name];
delete process.env.LD_PRELOAD;

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vld-'));
process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));

// A path in a folder that goes when the process ends; with content, the file is written too.
function tempFile(name, content) {
  const file = path.join(folder, name);
  if (content !== undefined) fs.writeFileSync(file, content);
  return file;
}

// Calls the "Async" form, given all its data arguments, and resolves to { error, result }.
function callAsync(name, ...args) {
  return new Promise((resolve) =>
    vld[`${name}Async`](...args, (error, result) => resolve({ error, result })),
  );
}

// The result of an "Async" call that has to succeed.
async function resultOf(name, ...args) {
  const { error, result } = await callAsync(name, ...args);
  assert.equal(error, null, `${name} failed with ${error}`);
  return result;
}

async function errorOf(name, ...args) {
  return (await callAsync(name, ...args)).error;
}

// Runs main(vld, ...args) in a Node process of its own and returns { status, signal, stdout, stderr }.
function runInProcess(main, { args = [], env = {}, timeout = 120000 } = {}) {
  const script = `(${main})(require(${JSON.stringify(addonPath)}), ...${JSON.stringify(args)})`;
  const options = { encoding: 'utf8', env: { ...nodeEnvironment, ...env }, timeout, killSignal: 'SIGKILL' };
  return spawnSync(process.execPath, ['-e', script], options);
}

module.exports = { vld, addonPath, nodeEnvironment, tempFile, callAsync, resultOf, errorOf, runInProcess };
