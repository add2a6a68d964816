'use strict';
// node scripts/test.js [release|asan|tsan] [filter]
// The filter picks test programs ("scoreio") and JavaScript test files ("js/playback") by a part of their name.
// The long runs of tests/endurance take place only when it names them.
const path = require('node:path');
const { root, fail, run, outputOf, filesIn } = require('./common');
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

function test(flavour, filter) {
  const layers = new Set(filesIn(['tests'], /_test\.cpp$/).map((file) => file.split(path.sep)[1]));
  const programs = [...layers].map((layer) => `${layer}_tests`).filter((name) => name.includes(filter));
  const folders = filter.includes('endurance') ? ['tests/endurance'] : ['tests/js'];
  const scripts = filesIn(folders, /\.test\.js$/).filter((name) => name.includes(filter));
  if (programs.length + scripts.length === 0) fail(`No test matches "${filter}".`);

  const folder = build(flavour, [...(scripts.length > 0 ? ['vld'] : []), ...programs], ['test', 'sound']);
  for (const program of programs) run(path.join(folder, 'tests', program), ['--gtest_brief=1']);
  // Not through `node --test`: it reads results from standard output, where the engine's threads write the log.
  const env = nodeEnvironment(flavour);
  for (const script of scripts) run(process.execPath, ['--test-reporter=spec', script], { env });
}

const args = process.argv.slice(2);
test(takeFlavour(args), args[0] ?? '');
