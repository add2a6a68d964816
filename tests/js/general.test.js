'use strict';
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { createHash, randomBytes } = require('node:crypto');
const fs = require('node:fs');
const { test } = require('node:test');
const { vld, tempFile, callAsync, resultOf, errorOf, runInProcess } = require('./support/engine');
const { sine, wavFile, ffmpeg } = require('./support/sound');

const turn = () => new Promise((resolve) => setImmediate(() => setImmediate(resolve)));
const withoutTimes = (log) => log.replace(/^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] /gm, '').split('\n');

test('decrypt undoes encrypt, in both forms', async () => {
  for (const text of ['', 'a', 'Żółć 🎸', 'x'.repeat(200)]) {
    const scrambled = vld.encrypt(text);
    assert.equal(scrambled.length, 4 * Math.ceil(Buffer.byteLength(text) / 3));
    assert.equal(await resultOf('encrypt', text), scrambled);
    assert.equal(vld.decrypt(scrambled), text);
    assert.equal(await resultOf('decrypt', `${scrambled}\nignored`), text);
  }
  const bytes = Buffer.from(vld.encrypt('x'.repeat(154)), 'base64');
  assert.deepEqual(bytes.subarray(77), bytes.subarray(0, 77));
  assert.notEqual(bytes.toString(), 'x'.repeat(154));
  assert.equal(vld.encrypt('cut\0here'), vld.encrypt('cut'));
});

test('a function, an object or an array is no data, and undefined is a missing argument', async () => {
  for (const wrong of [{}, [], () => {}, 5n]) {
    assert.equal(vld.encrypt(wrong), null);
    assert.equal(await errorOf('encrypt', wrong), 'UnknownError');
    assert.equal(await errorOf('silenceErrors', wrong), 'UnknownError');
  }
  assert.equal(vld.encrypt(undefined), vld.encrypt(''));
});

test('a checksum is the SHA-256 of a file that can be read whole', async () => {
  for (const size of [0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 65535, 65536, 65537]) {
    const bytes = randomBytes(size);
    assert.equal(
      vld.wsGetChecksum(tempFile('bytes', bytes)),
      createHash('sha256').update(bytes).digest('hex'),
    );
  }
  assert.equal(await resultOf('wsGetChecksum', tempFile('missing')), '');
  assert.equal(await resultOf('wsGetChecksum', __dirname), '');
});

test('the log takes a path only with a known level, and the token follows its content', async () => {
  const log = tempFile('token.log', 'first');
  assert.equal(vld.getToken(), '');
  await resultOf('initLog', log, 'error');
  const token = await resultOf('getToken');
  assert.match(token, /^[0-9a-f]{10}$/);
  assert.notEqual(token, vld.wsGetChecksum(log).slice(0, 10), 'the token is salted');
  fs.appendFileSync(log, 'more');
  assert.notEqual(vld.getToken(), token);
  vld.initLog('', 'warn');
});

test('the frame logs calls, callbacks and failures', () => {
  const log = tempFile('frame.log');
  const { stdout, stderr } = runInProcess(
    (vld, log) => {
      vld.initLog(log, 'verbose');
      vld.encrypt(5, () => console.log('never called'));
      // A function where data is expected is no data, and leaves the pool with its call.
      vld.decrypt(() => {});
      vld.encryptAsync({}, () => {});
    },
    { args: [log] },
  );
  assert.deepEqual(withoutTimes(stdout), [
    '[verbose] Done initLog',
    '[verbose] Calling encrypt Sync...',
    '[verbose] Adding callback (1)',
    '[error] [json.exception.type_error.303] incompatible ReferenceType for get_ref, actual type is number',
    '[error] An error occured while calling encrypt.',
    '[verbose] Removing callback (0)',
    '[verbose] Calling decrypt Sync...',
    '[verbose] Adding callback (1)',
    '[error] [json.exception.type_error.303] incompatible ReferenceType for get_ref, actual type is object',
    '[error] An error occured while calling decrypt.',
    '[verbose] Removing callback (0)',
    '[verbose] Calling encrypt Async...',
    '[verbose] Adding callback (1)',
    '[error] [json.exception.type_error.303] incompatible ReferenceType for get_ref, actual type is object',
    '[error] An error occured while calling encrypt.',
    '[verbose] Removing callback (0)',
    '',
  ]);
  assert.equal(fs.readFileSync(log, 'utf8'), stdout);
  assert.equal(stderr, 'ERR NodeWorker: unknown parameter type.\n');
});

test('a thrown score io or audio error is logged and reported by its name in both forms', () => {
  const { stdout } = runInProcess(
    (vld, missing) => {
      vld.initLog('', 'error');
      vld.setErrorCallback((name) => console.log(`heard ${name}`));
      console.log(`returned ${vld.auPlay()}`);
      vld.wait();
      vld.wsReadInfoAsync(missing, (...answer) => console.log(`answered ${JSON.stringify(answer)}`));
    },
    { args: [tempFile('missing.gp5')] },
  );
  const lines = withoutTimes(stdout).filter(
    (line) => line.includes('while calling') || !line.startsWith('['),
  );
  assert.deepEqual(lines, [
    '[error] An audio error occured while calling auPlay. (AudioErrNoOutput)',
    'returned null',
    'heard AudioErrNoOutput',
    '[error] A score io error occured while calling wsReadInfo. (ScoreIOErrVersion)',
    'heard ScoreIOErrVersion',
    'answered ["ScoreIOErrVersion",null]',
    '',
  ]);
});

test('the error callback hears the latest thrown error until it is silenced or replaced', async () => {
  const heard = [];
  const hears = async (act) => {
    heard.length = 0;
    await act();
    await turn();
    return heard;
  };
  vld.setErrorCallback(() => assert.fail('replaced before its message was delivered'));
  vld.encrypt(1);
  vld.setErrorCallback((...args) => heard.push(args));

  assert.deepEqual(await hears(() => [vld.encrypt(1), vld.decrypt(true)]), [['UnknownError']]);
  assert.deepEqual(await hears(() => vld.initLog()), []);
  assert.deepEqual(await hears(() => vld.silenceErrors(1)), [['UnknownError']]);
  vld.silenceErrors();
  assert.deepEqual(await hears(async () => assert.equal(await errorOf('encrypt', 1), 'UnknownError')), []);
  await resultOf('silenceErrors', false);
  assert.deepEqual(await hears(() => callAsync('encrypt', 1)), [['UnknownError']]);
  await resultOf('setErrorCallback', null);
  assert.deepEqual(await hears(() => vld.encrypt(1)), []);
});

test('no call waits for a pipe that it is to write, and the log skips one', () => {
  const wav = tempFile('pipe.wav', wavFile([sine(440, 44100)]));
  const cover = tempFile('pipe.png');
  ffmpeg('-f', 'lavfi', '-i', 'color=red:size=16x16', '-frames:v', '1', cover);
  const mp3 = tempFile('cover.mp3');
  ffmpeg('-i', wav, '-i', cover, ...'-map 0 -map 1 -c:v copy -disposition:v attached_pic'.split(' '), mp3);
  // Nothing ever reads it, so a writer that opened it would wait for ever.
  const pipe = tempFile('target.pipe');
  execFileSync('mkfifo', [pipe]);

  const main = async (vld, { pipe, wav, mp3 }) => {
    const inTime = async (name, ...args) => {
      const start = Date.now();
      const answers = [
        vld[name](...args),
        await new Promise((resolve) => vld[`${name}Async`](...args, resolve)),
      ];
      console.log(`${name} ${JSON.stringify(answers)} ${Date.now() - start < 5000}`);
    };
    vld.auInitAnalyzer(wav, 7, 1, 1, 100, 10);
    await inTime('auProcessNextTile', pipe, '');
    await inTime('auCloseAnalyzer');
    await inTime('auSaveArtwork', mp3, pipe);
    await inTime('auInitEncoder', wav, pipe, 0, 0);
    await inTime('initLog', pipe, 'info');
    // Both log an error, on the JavaScript thread and on another.
    await inTime('wsReadInfo', pipe);
  };
  const { status, stdout, stderr } = runInProcess(main, { args: [{ pipe, wav, mp3 }], timeout: 30000 });
  assert.equal(status, 0, stderr);
  assert.deepEqual(
    stdout.split('\n').filter((line) => line && !line.startsWith('[')),
    [
      'auProcessNextTile [null,"AudioErrAnalyze"] true',
      'auCloseAnalyzer [null,null] true',
      'auSaveArtwork [0,null] true',
      'auInitEncoder [null,"UnknownError"] true',
      'initLog [null,null] true',
      'wsReadInfo [null,"ScoreIOErrVersion"] true',
    ],
  );
});
