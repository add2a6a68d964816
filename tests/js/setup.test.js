'use strict';
// What the set-up tells a user who has neither root nor sudo, on a machine that lacks the packages.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');

const isDebian12 = /^VERSION_ID="12"$/m.test(fs.readFileSync('/etc/os-release', 'utf8'));

// Stand-ins for the package tools: nothing is installed, and apt-get finds no package until its lists are
// updated, as on a fresh machine.
function fakeTools() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vld-setup-'));
  fs.chmodSync(folder, 0o755);
  const script = (name, body) =>
    fs.writeFileSync(path.join(folder, name), `#!/bin/sh\n${body}\n`, { mode: 0o755 });
  script('dpkg-query', 'exit 0');
  script(
    'apt-get',
    [
      `echo "$*" >> ${folder}/calls`,
      `if [ "$1" = update ]; then : > ${folder}/lists; exit 0; fi`,
      `[ -e ${folder}/lists ] || { echo "E: Unable to locate package" >&2; exit 100; }`,
    ].join('\n'),
  );
  return folder;
}

test(
  'without sudo, the command named for root installs on a machine whose package lists are empty',
  {
    skip: !isDebian12,
  },
  () => {
    const tools = fakeTools();
    // A copy of the set-up, which the unprivileged user can read wherever the project lies.
    const scripts = path.join(tools, 'scripts');
    fs.mkdirSync(scripts, { mode: 0o755 });
    for (const name of ['install.js', 'common.js', 'packages.txt'])
      fs.copyFileSync(path.resolve(__dirname, '../../scripts', name), path.join(scripts, name));
    const install = path.join(scripts, 'install.js');
    const asUser =
      process.getuid() === 0 ? ['/usr/bin/setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'] : [];
    const [command, ...args] = [
      ...asUser,
      process.execPath,
      '-e',
      `require(${JSON.stringify(install)}).install(['build'])`,
    ];
    const setup = spawnSync(command, args, { cwd: tools, encoding: 'utf8', env: { PATH: tools } });
    assert.equal(setup.status, 1, setup.stderr);
    const named = setup.stderr.match(/As root, run:\n {2}(.*)\n/)?.[1];
    assert.ok(named, setup.stderr);

    const root = spawnSync('/bin/sh', ['-c', named], { encoding: 'utf8', env: { PATH: tools } });
    assert.equal(root.status, 0, root.stderr);
    const calls = fs.readFileSync(path.join(tools, 'calls'), 'utf8').trim().split('\n');
    assert.equal(calls[0], 'update');
    assert.match(calls.at(-1), /^install --no-install-recommends g\+\+ cmake .*libsdl2-dev/);
    fs.rmSync(tools, { recursive: true });
  },
);
