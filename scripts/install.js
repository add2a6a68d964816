'use strict';
// Installs what is missing of scripts/packages.txt and package.json. With nothing missing it asks no registry.
const { spawn, spawnSync } = require('node:child_process');
const { once } = require('node:events');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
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

// What `npm start` and `npm test` need. Without sudo, one command as root is named for all of it, so that the
// other of the two does not stop to ask for the same again.
const everyday = ['build', 'sound', 'test'];

function installSystemPackages(groups) {
  const wanted = packagesOf(groups);
  if (!isDebian12()) {
    list("This is not Debian 12. If the next step fails, install your system's packages for:", wanted);
    return;
  }
  const states = outputOf('dpkg-query', ['-Wf', '${Package} ${db:Status-Status}\n']).split('\n');
  const isMissing = ({ name }) => !states.includes(`${name} installed`);
  const missing = wanted.filter(isMissing);
  if (missing.length === 0) return;

  const asRoot = process.getuid() === 0;
  if (!asRoot && spawnSync('sudo', ['--version']).error) {
    const needed = packagesOf([...new Set([...everyday, ...groups])]).filter(isMissing);
    list('These Debian packages are missing:', needed);
    const names = needed.map(({ name }) => name).join(' ');
    fail(
      `There is no sudo to install them with. As root, run:\n  apt-get update && apt-get install --no-install-recommends ${names}`,
    );
  }
  list('Installing these Debian packages, which takes a few minutes:', missing);
  const [command, ...prefix] = [
    ...(asRoot ? [] : ['sudo']),
    ...['env', 'DEBIAN_FRONTEND=noninteractive', 'apt-get', '-qq'],
  ];
  run(command, [...prefix, 'update'], { stdio: ['inherit', 'ignore', 'inherit'] });
  const install = ['install', '-y', '--no-install-recommends', ...missing.map(({ name }) => name)];
  const args = [__filename, command, ...prefix, ...install];
  if (spawnSync(process.execPath, args, { stdio: 'inherit' }).status !== 0) process.exit(1);
}

// Runs apt-get and prints a line for each step that takes a while. apt-get tells its progress on standard output
// when asked to, among the lines of dpkg, which are many for each package and would bury the list above.
async function installWithProgress(command, args) {
  const apt = spawn(command, [...args, '-o', 'APT::Status-Fd=1'], { stdio: ['inherit', 'pipe', 'inherit'] });
  let downloaded = 0;
  let configuring = false;
  for await (const line of readline.createInterface({ input: apt.stdout })) {
    const [, kind, percent, message] = line.match(/^(dlstatus|pmstatus):[^:]*:([\d.]+):(.*)$/) ?? [];
    if (kind === 'dlstatus' && Number(percent) >= downloaded + 10) {
      downloaded = 10 * Math.floor(Number(percent) / 10);
      console.log(`  downloaded ${downloaded} %`);
    } else if (kind === 'pmstatus' && message.startsWith('Unpacking ')) {
      console.log(`  ${message.toLowerCase()}`);
    } else if (kind === 'pmstatus' && message.startsWith('Configuring ') && !configuring) {
      configuring = true;
      console.log('  setting them up');
    }
  }
  const [status, signal] = await once(apt, 'close');
  if (status !== 0) fail(`apt-get failed (${signal ?? status}).`);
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

if (require.main === module) {
  const [command, ...args] = process.argv.slice(2);
  installWithProgress(command, args);
}
