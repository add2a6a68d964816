'use strict';
// What the scripts share: running commands and finding the project's files.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');

function fail(message) {
  console.error(message);
  process.exit(1);
}

// Runs a command in the project's folder, and ends the script when it fails.
function run(command, args, options = {}) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', encoding: 'utf8', ...options });
  if (result.error) fail(`Could not run ${command}: ${result.error.message}`);
  if (result.status !== 0) fail(`${path.basename(command)} failed (${result.signal ?? result.status}).`);
  return result.stdout;
}

// The output of a command that may fail or be missing.
function outputOf(command, args) {
  return spawnSync(command, args, { cwd: root, encoding: 'utf8' }).stdout?.trim() ?? '';
}

// The files below the given folders of the project whose names match, as relative paths.
function filesIn(folders, pattern) {
  return folders
    .filter((folder) => fs.existsSync(path.join(root, folder)))
    .flatMap((folder) =>
      fs.readdirSync(path.join(root, folder), { withFileTypes: true }).flatMap((entry) => {
        const name = path.join(folder, entry.name);
        if (entry.isDirectory()) return filesIn([name], pattern);
        return pattern.test(name) ? [name] : [];
      }),
    );
}

module.exports = { root, fail, run, outputOf, filesIn };
