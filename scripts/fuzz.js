'use strict';
// node scripts/fuzz.js <seconds> [target] [folders of seeds...]
// Runs the fuzz targets under ASan and UBSan. What they learn and what they find stays in build/fuzz.
const fs = require('node:fs');
const path = require('node:path');
const { run, filesIn } = require('./common');
const { flavours, build } = require('./build');
const { songBytes, bandSong } = require('../tests/js/support/gpsong');

const [seconds = '60', only, ...seeds] = process.argv.slice(2);
const targets = only ? [only] : filesIn(['fuzz'], /\.cpp$/).map((file) => path.parse(file).name);
const folder = build(
  flavours.fuzz,
  targets.map((name) => `fuzz_${name}`),
);

for (const name of targets) {
  const corpus = path.join(folder, 'corpus', name);
  fs.mkdirSync(corpus, { recursive: true });
  if (name === 'import') fs.writeFileSync(path.join(corpus, 'band'), songBytes(bandSong({ bars: 2 })));

  const limits = [`-max_total_time=${seconds}`, '-max_len=200000', '-rss_limit_mb=1024', '-timeout=2'];
  const output = [`-artifact_prefix=${folder}/${name}-`, '-verbosity=0', '-print_final_stats=1'];
  run(path.join(folder, 'fuzz', name), [...limits, ...output, corpus, ...seeds]);
}
