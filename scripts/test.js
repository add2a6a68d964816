'use strict';
// node scripts/test.js [release|asan|tsan] [filter]
// The filter picks test programs ("scoreio") and JavaScript test files ("js/playback") by a part of their name.
// The long runs of tests/endurance take place only when it names them.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root, fail, outputOf, filesIn } = require('./common');
const { takeFlavour, build } = require('./build');

// The environment in which a stock Node loads the add-on of a flavour.
function nodeEnvironment(flavour) {
  const env = { ...process.env, VLD_ADDON: path.join(root, flavour.folder, 'vld.node') };
  if (flavour.runtime) {
    // The sanitizer looks up the C++ runtime's throw when it starts, before Node would have loaded it.
    const libraries = [flavour.runtime, 'libstdc++.so'];
    env.LD_PRELOAD = libraries.map((name) => outputOf('g++', [`-print-file-name=${name}`])).join(':');
    env.ASAN_OPTIONS ??= 'detect_leaks=0';
    env.TSAN_OPTIONS ??= `halt_on_error=1 suppressions=${path.join(root, 'tests/tsan.supp')}`;
  }
  return env;
}

// A JavaScript test file prints its results through the reporter, into a file of their own, while everything else
// that its process writes (the engine's log, SDL's warnings, a crash) goes into another, shown only when it fails.
function runScript(name, env, folder) {
  const results = path.join(folder, 'results');
  const output = fs.openSync(path.join(folder, 'output'), 'w');
  const args = ['--test-reporter=spec', `--test-reporter-destination=${results}`, name];
  const colours = process.stdout.isTTY && process.env.FORCE_COLOR === undefined ? { FORCE_COLOR: '1' } : {};
  const { status } = spawnSync(process.execPath, args, {
    cwd: root,
    stdio: ['inherit', output, output],
    env: { ...env, ...colours },
  });
  fs.closeSync(output);
  if (fs.existsSync(results)) process.stdout.write(fs.readFileSync(results));
  const written = fs.readFileSync(path.join(folder, 'output'), 'utf8');
  if (status !== 0 && written) process.stdout.write(`\nWhat ${name} wrote besides its results:\n${written}`);
  return status === 0;
}

function test(flavour, filter) {
  const layers = new Set(filesIn(['tests'], /_test\.cpp$/).map((file) => file.split(path.sep)[1]));
  const programs = [...layers].map((layer) => `${layer}_tests`).filter((name) => name.includes(filter));
  const folders = filter.includes('endurance') ? ['tests/endurance'] : ['tests/js'];
  const scripts = filesIn(folders, /\.test\.js$/).filter((name) => name.includes(filter));
  if (programs.length + scripts.length === 0) fail(`No test matches "${filter}".`);

  const folder = build(flavour, [...(scripts.length > 0 ? ['vld'] : []), ...programs], ['test', 'sound']);
  const addonEnv = nodeEnvironment(flavour);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vld-run-'));
  process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));
  const runs = [
    ...programs.map((name) => ({
      name,
      passes: () =>
        spawnSync(path.join(folder, 'tests', name), ['--gtest_brief=1'], { cwd: root, stdio: 'inherit' })
          .status === 0,
    })),
    // Not through `node --test`: it reads results from standard output, where the engine's threads write the log.
    ...scripts.map((name) => ({ name, passes: () => runScript(name, addonEnv, scratch) })),
  ];
  // All of them run, so that one failure hides no other, and the last line names those that failed.
  const failed = runs.filter((run) => !run.passes()).map(({ name }) => name);
  const count = `${runs.length} test run${runs.length === 1 ? '' : 's'}`;
  if (failed.length > 0) fail(`\n${failed.length} of ${count} failed: ${failed.join(', ')}`);
  console.log(`\n${count}, all passed.`);
}

const args = process.argv.slice(2);
test(takeFlavour(args), args[0] ?? '');
