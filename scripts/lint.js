'use strict';
// node scripts/lint.js [files...]: clang-tidy over the engine's sources.
const { run, filesIn } = require('./common');
const { flavours, build } = require('./build');

const files = process.argv.length > 2 ? process.argv.slice(2) : filesIn(['src'], /\.cpp$/);
const folder = build(flavours.fuzz, []);
run('xargs', ['-n1', `-P${require('node:os').cpus().length}`, 'clang-tidy-16', '--quiet', '-p', folder], {
  input: files.join('\n'),
  stdio: ['pipe', 'inherit', 'ignore'],
});
