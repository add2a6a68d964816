'use strict';
// node scripts/build.js [release|asan|tsan|fuzz] [targets...]
const path = require('node:path');
const { root, run, outputOf } = require('./common');
const { install } = require('./install');

const memoryChecks = 'address,undefined,float-cast-overflow';
const sanitized = (list) => ['-DCMAKE_BUILD_TYPE=None', `-DVLD_SANITIZE=${list}`];

const flavours = {
  release: { folder: 'build', settings: [] },
  asan: { folder: 'build/asan', settings: sanitized(memoryChecks), runtime: 'libasan.so' },
  tsan: { folder: 'build/tsan', settings: sanitized('thread'), runtime: 'libtsan.so' },
  fuzz: {
    folder: 'build/fuzz',
    settings: ['-DCMAKE_CXX_COMPILER=clang++-16', ...sanitized(`${memoryChecks},fuzzer-no-link`)],
    packages: ['clang'],
  },
};

// Takes a flavour's name off the front of the arguments; without one it is the release build.
function takeFlavour(args) {
  return flavours[Object.hasOwn(flavours, args[0]) ? args.shift() : 'release'];
}

// Installs what is missing, builds the targets and returns the build folder.
function build(flavour, targets, packages = []) {
  install(['build', ...(flavour.packages ?? []), ...packages]);
  const strictness = `-DVLD_WERROR=${process.env.CI ? 'ON' : 'OFF'}`;
  const configure = ['-B', flavour.folder, '-G', 'Ninja', '--log-level=WARNING', strictness];
  run('cmake', [...configure, ...flavour.settings], { stdio: ['ignore', 'ignore', 'inherit'] });
  const building = ['--build', flavour.folder, '--target', ...targets];
  // A dry run first, so that a build with nothing to do prints nothing.
  const dryRun = targets.length > 0 ? outputOf('cmake', [...building, '--', '-n']) : '';
  if (targets.length > 0 && !dryRun.endsWith('ninja: no work to do.')) run('cmake', building);
  return path.join(root, flavour.folder);
}

module.exports = { flavours, takeFlavour, build };

if (require.main === module) {
  const args = process.argv.slice(2);
  const flavour = takeFlavour(args);
  build(flavour, args.length > 0 ? args : ['vld']);
}
