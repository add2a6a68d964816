'use strict';
// node scripts/format.js [--check]
const { run, filesIn } = require('./common');
const { install } = require('./install');

const check = process.argv.includes('--check');
const folders = ['src', 'tests', 'bench', 'fuzz', 'examples', 'scripts'];

install(['format']);
run('clang-format-14', [...(check ? ['--dry-run', '-Werror'] : ['-i']), ...filesIn(folders, /\.(h|cpp)$/)]);
run('node_modules/.bin/prettier', [
  check ? '--check' : '--write',
  '--log-level=warn',
  'vld.d.ts',
  ...filesIn(folders, /\.js$/),
]);
