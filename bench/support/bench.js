'use strict';
// Timing and reporting for the benchmarks in JavaScript. A row is a line of JSON, which scripts/bench.js
// lays out.
const { execFileSync } = require('node:child_process');

// The shortest of several runs, which is the one that the rest of the machine disturbed least.
function seconds(work, runs = 5) {
  let best = Infinity;
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    work();
    best = Math.min(best, (performance.now() - start) / 1000);
  }
  return best;
}

function commandSeconds(command, args, runs = 3) {
  return seconds(() => execFileSync(command, args, { stdio: 'ignore' }), runs);
}

// The target is { atMost } or { atLeast }.
function report(name, value, unit, target = {}) {
  console.log(JSON.stringify({ name, value, unit, ...target }));
}

module.exports = { seconds, commandSeconds, report };
