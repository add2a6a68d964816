'use strict';
// Installs what is missing of scripts/packages.txt and package.json. With nothing missing it asks no registry.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { root, fail, run, outputOf } = require('./common');

function packagesOf(groups) {
  return fs
    .readFileSync(path.join(__dirname, 'packages.txt'), 'utf8')
    .split('\n')
    .map((line) => line.match(/^(\w+) +(\S+) +(.*)$/))
    .filter((match) => match && groups.includes(match[1]))
    .map(([, , name, purpose]) => ({ name, purpose }));
}

function list(heading, packages) {
  console.log([heading, ...packages.map(({ name, purpose }) => `  ${name.padEnd(20)}${purpose}`)].join('\n'));
}

function isDebian12() {
  const release = fs.existsSync('/etc/os-release') ? fs.readFileSync('/etc/os-release', 'utf8') : '';
  return /^ID=debian$/m.test(release) && /^VERSION_ID="12"$/m.test(release);
}

function installSystemPackages(groups) {
  const wanted = packagesOf(groups);
  if (!isDebian12()) {
    list("This is not Debian 12. If the next step fails, install your system's packages for:", wanted);
    return;
  }
  const states = outputOf('dpkg-query', ['-Wf', '${Package} ${db:Status-Status}\n']).split('\n');
  const missing = wanted.filter(({ name }) => !states.includes(`${name} installed`));
  if (missing.length === 0) return;

  const names = missing.map(({ name }) => name);
  const asRoot = process.getuid() === 0;
  if (!asRoot && spawnSync('sudo', ['--version']).error) {
    list('These Debian packages are missing:', missing);
    fail(`There is no sudo to install them with. As root, run:\n  apt-get install ${names.join(' ')}`);
  }
  list('Installing these Debian packages:', missing);
  const [command, ...prefix] = [
    ...(asRoot ? [] : ['sudo']),
    ...['env', 'DEBIAN_FRONTEND=noninteractive', 'apt-get', '-qq'],
  ];
  // dpkg reports every step of every package on standard output, and would bury the list above; errors stay.
  const quiet = { stdio: ['inherit', 'ignore', 'inherit'] };
  run(command, [...prefix, 'update'], quiet);
  run(command, [...prefix, 'install', '-y', '--no-install-recommends', ...names], quiet);
}

function installNodePackages() {
  const { dependencies, devDependencies } = require('../package.json');
  const isInstalled = ([name, version]) => {
    const manifest = path.join(root, 'node_modules', name, 'package.json');
    return fs.existsSync(manifest) && JSON.parse(fs.readFileSync(manifest)).version === version;
  };
  if (!Object.entries({ ...dependencies, ...devDependencies }).every(isInstalled)) {
    run('npm', ['ci', '--include=dev', '--no-audit', '--no-fund']);
  }
}

function install(groups) {
  installSystemPackages(groups);
  installNodePackages();
}

module.exports = { install };
