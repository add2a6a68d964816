'use strict';
// node scripts/test.js [release|asan|tsan] [--node 18|22|24] [filter]
// The filter picks test programs ("scoreio") and JavaScript test files ("js/playback") by a part of their name.
// The long runs of tests/endurance take place only when it names them. With --node, only the JavaScript tests
// run, on that Node (scripts/nodes.js) rather than on this one.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root, fail, outputOf, filesIn } = require('./common');
const { takeFlavour, build } = require('./build');
const { nodeCommand } = require('./nodes');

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
function runScript(name, env, folder, node) {
  const results = path.join(folder, 'results');
  const output = fs.openSync(path.join(folder, 'output'), 'w');
  const [command, ...prefix] = node;
  const args = [...prefix, '--test-reporter=spec', `--test-reporter-destination=${results}`, name];
  const colours = process.stdout.isTTY && process.env.FORCE_COLOR === undefined ? { FORCE_COLOR: '1' } : {};
  const { status } = spawnSync(command, args, {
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

// A test program's output holds its results and the engine's log, whose lines begin with their time and level.
// The log is left out of a passing run and shown with a failing one.
const logLine = /^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[\w+\] /;

function runProgram(program, folder) {
  const output = path.join(folder, 'output');
  const colours = process.stdout.isTTY ? ['--gtest_color=yes'] : [];
  const file = fs.openSync(output, 'w');
  const { status } = spawnSync(program, ['--gtest_brief=1', ...colours], {
    cwd: root,
    stdio: ['inherit', file, file],
  });
  fs.closeSync(file);
  const lines = fs.readFileSync(output, 'utf8').split('\n');
  process.stdout.write(lines.filter((line) => status !== 0 || !logLine.test(line)).join('\n'));
  return status === 0;
}

function test(flavour, node, filter) {
  const layers = new Set(filesIn(['tests'], /_test\.cpp$/).map((file) => file.split(path.sep)[1]));
  const programs =
    node === undefined
      ? [...layers].map((layer) => `${layer}_tests`).filter((name) => name.includes(filter))
      : [];
  const folders = filter.includes('endurance') ? ['tests/endurance'] : ['tests/js'];
  const scripts = filesIn(folders, /\.test\.js$/).filter((name) => name.includes(filter));
  if (programs.length + scripts.length === 0) fail(`No test matches "${filter}".`);

  const folder = build(flavour, [...(scripts.length > 0 ? ['vld'] : []), ...programs], ['test', 'sound']);
  const addonEnv = nodeEnvironment(flavour);
  const command = node === undefined ? [process.execPath] : nodeCommand(node);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vld-run-'));
  process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));
  const runs = [
    ...programs.map((name) => ({
      name,
      passes: () => runProgram(path.join(folder, 'tests', name), scratch),
    })),
    // Not through `node --test`: it reads results from standard output, where the engine's threads write the log.
    ...scripts.map((name) => ({ name, passes: () => runScript(name, addonEnv, scratch, command) })),
  ];
  // All of them run, so that one failure hides no other, and the last line names those that failed.
  const failed = runs.filter((run) => !run.passes()).map(({ name }) => name);
  const count = `${runs.length} test run${runs.length === 1 ? '' : 's'}`;
  if (failed.length > 0) fail(`\n${failed.length} of ${count} failed: ${failed.join(', ')}`);
  console.log(`\n${count}, all passed.`);
}

const args = process.argv.slice(2);
const flavour = takeFlavour(args);
const node = args[0] === '--node' ? args.splice(0, 2)[1] : undefined;
test(flavour, node, args[0] ?? '');
