'use strict';
// node scripts/bench.js [filter]: runs the benchmarks of bench/ one after another and prints their rows.
// node scripts/bench.js --build: only installs their yardsticks and builds them.
const os = require('node:os');
const path = require('node:path');
const { run, filesIn } = require('./common');
const { flavours, build } = require('./build');

const round = (value) => String(Number(value.toPrecision(3)));

function printRow({ name, value, unit, atMost, atLeast }) {
  let target = '';
  if (atMost !== undefined) target = `at most ${round(atMost)}`;
  if (atLeast !== undefined) target = `at least ${round(atLeast)}`;
  const missed = value > (atMost ?? Infinity) || value < (atLeast ?? -Infinity);
  const figure = `${round(value)} ${unit}`;
  console.log(`${name.padEnd(76)}${figure.padStart(12)}  ${target}${missed ? '  MISSED' : ''}`.trimEnd());
}

const buildOnly = process.argv[2] === '--build';
const filter = buildOnly ? '' : (process.argv[2] ?? '');
const benchmarks = filesIn(['bench'], /^bench\/[^/]+\.(cpp|js)$/).filter((file) => file.includes(filter));
const nameOf = (file) => path.parse(file).name;
const programs = [...benchmarks, ...filesIn(['bench/tools'], /\.cpp$/)].filter((f) => f.endsWith('.cpp'));
const targets = ['vld', ...programs.map((file) => `bench_${nameOf(file)}`)];
const folder = build(flavours.release, targets, ['test', 'sound', 'bench']);
if (buildOnly) process.exit(0);

console.log(`\n${os.cpus()[0].model}, ${os.cpus().length} cores, Node ${process.version}\n`);
for (const file of benchmarks) {
  const [command, ...args] = file.endsWith('.js')
    ? [process.execPath, '--expose-gc', file]
    : [path.join(folder, 'bench', nameOf(file))];
  const lines = run(command, args, { stdio: ['ignore', 'pipe', 'inherit'] }).split('\n');
  for (const line of lines.filter((text) => text.startsWith('{'))) printRow(JSON.parse(line));
}
