'use strict';
// How calls and callbacks meet the event loop. Most cases need a process of their own.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { vld, addonPath, tempFile, runInProcess } = require('./support/engine');
const { gpif, STANDARD_TUNING, fretted, gp6 } = require('./support/gpif');
const { bankBytes } = require('./support/bank');
const { wavFile } = require('./support/sound');

function outputOf(main, ...args) {
  const { status, stdout, stderr } = runInProcess(main, { args, timeout: 30000 });
  assert.equal(status, 0, stderr);
  return stdout.split('\n').filter((line) => line && !line.startsWith('['));
}

test('"Async" calls return nothing and answer once, in order', async () => {
  const answers = [];
  const texts = Array.from({ length: 200 }, (_, i) => `text ${i}`);
  for (const text of texts) {
    assert.equal(
      vld.encryptAsync(text, (...args) => answers.push(args)),
      undefined,
    );
  }
  await new Promise((resolve) => vld.getTokenAsync(resolve));
  assert.deepEqual(
    answers,
    texts.map((text) => [null, vld.encrypt(text)]),
  );
});

test('progress reaches the progress callback of an "Async" call in rises of more than 0.01, and never that of a plain one', async () => {
  // The reader reports each of the 3000 bars that it reads. The mailbox keeps only the newest report, so the
  // reading has to last long enough for a busy machine to deliver more than one.
  const bar = { staves: [{ voices: [[{ notes: [fretted(0, 3)] }]] }] };
  const tracks = [{ Name: 'Guitar', Properties: STANDARD_TUNING }];
  const song = tempFile('progress.gp', gp6(gpif({ tracks, bars: Array(3000).fill(bar) })));

  const reports = [];
  const answer = await new Promise((resolve) =>
    vld.wsOpenScoreAsync(song, '', resolve, (...report) => reports.push(report)),
  );
  assert.equal(answer, null);
  assert.ok(reports.length > 1);
  reports.reduce((previous, [progress, task]) => {
    assert.ok(progress - previous > 0.01, `${progress} after ${previous}`);
    assert.equal(task, '');
    return progress;
  }, 0);
  assert.ok(reports.at(-1)[0] > 0.98 && reports.at(-1)[0] <= 1);

  const plainReports = [];
  assert.equal(typeof vld.wsOpenScore(song, '', null, (...report) => plainReports.push(report)), 'string');
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.deepEqual(plainReports, []);
  vld.wsClose();
});

test('wait delivers at top level, in a timer, after an await and in a completion callback', () => {
  const output = outputOf(async (vld) => {
    const waitFor = (place) => {
      let pending = 2;
      vld.setErrorCallback(() => pending--);
      vld.encryptAsync(5, () => pending--);
      while (pending > 0) vld.wait();
      console.log(place);
    };
    waitFor('top');
    await new Promise((resolve) => setTimeout(() => resolve(waitFor('timer')), 1));
    await new Promise((resolve) => vld.getTokenAsync(resolve));
    waitFor('await');
    vld.getTokenAsync(() => {
      waitFor('callback');
      console.log(vld.wait());
    });
  });
  assert.deepEqual(output, ['top', 'timer', 'await', 'callback', 'undefined']);
});

test('a wait inside progress, completion and playback-time callbacks delivers what is pending and returns', () => {
  const bar = { staves: [{ voices: [[{ notes: [fretted(0, 3)] }]] }] };
  const tracks = [{ Name: 'Guitar', Properties: STANDARD_TUNING }];
  const song = tempFile('waiting.gp', gp6(gpif({ tracks, bars: Array(300).fill(bar) })));
  const recording = tempFile('waiting.wav', wavFile([new Float32Array(30 * 44100)]));
  const bank = tempFile('waiting.sf2', bankBytes());
  const main = async (vld, song, recording, bank) => {
    let reports = 0;
    await new Promise((resolve) => vld.wsOpenScoreAsync(song, '', resolve, () => vld.wait(++reports)));
    console.log(reports > 0 ? 'progress' : reports);

    let completions = 0;
    await new Promise((resolve) => {
      for (let i = 0; i < 3000; i++)
        vld.encryptAsync('text', () => vld.wait(++completions === 3000 && resolve()));
    });
    console.log(completions);

    vld.auInit(bank, '');
    vld.wsOpen(song, recording, true);
    vld.auPlay();
    const times = [];
    // Nothing else keeps the process alive meanwhile.
    const alive = setInterval(() => {}, 1000);
    await new Promise((resolve) =>
      vld.auSetPlaybackTimeCallback((time) => vld.wait(times.push(time) && time > 20 && resolve())),
    );
    clearInterval(alive);
    vld.auClose();
    // The mailbox keeps only the newest report, so a slow thread sees fewer of them.
    console.log(times.length > 10 ? 'playback' : times.length);
  };
  const env = { SDL_AUDIODRIVER: 'disk', SDL_DISKAUDIOFILE: '/dev/null', SDL_DISKAUDIODELAY: '0' };
  const { status, stdout, stderr } = runInProcess(main, {
    args: [song, recording, bank],
    env,
    timeout: 60000,
  });
  assert.equal(status, 0, stderr);
  assert.deepEqual(
    stdout.split('\n').filter((line) => line && !line.startsWith('[')),
    ['progress', '3000', 'playback'],
  );
});

test('a wait in the data handlers of 50 sockets runs the loop only once at a time', () => {
  const output = outputOf(async (vld) => {
    const net = require('node:net');
    let answers = 0;
    const server = net.createServer((socket) => {
      socket.on('data', (data) => {
        vld.encryptAsync('text', () => answers++);
        vld.wait();
        socket.write(data);
      });
      // The clients hang up first at the end.
      socket.on('error', () => {});
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    // Each client answers what comes back, so that all of them keep the server busy.
    const clients = Array.from({ length: 50 }, () => {
      const client = net.connect(server.address().port, '127.0.0.1', () => client.write('ping'));
      client.on('data', (data) => client.write(data));
      return client;
    });
    await new Promise((resolve) => setTimeout(resolve, 5000));
    for (const client of clients) client.destroy();
    server.close();
    console.log(answers >= 50 ? 'answered' : answers);
  });
  assert.deepEqual(output, ['answered']);
});

test('16 levels of "call, then wait until answered", each inside the answer before, are all answered', () => {
  const output = outputOf((vld) => {
    const answered = [];
    const deadline = Date.now() + 10000;
    const callAndWait = (level) => {
      let done = false;
      vld.encryptAsync('text', () => {
        done = true;
        answered.push(level);
        if (level < 16) callAndWait(level + 1);
      });
      while (!done && Date.now() < deadline) vld.wait();
    };
    callAndWait(1);
    console.log(answered.join(' '));
  });
  assert.deepEqual(output, [Array.from({ length: 16 }, (_, i) => i + 1).join(' ')]);
});

test('a call keeps the process alive and a registered callback does not', () => {
  const output = outputOf((vld) => {
    vld.setErrorCallback(() => {});
    vld.wsGetChecksumAsync(process.execPath, (error, digest) => console.log(digest.length));
  });
  assert.deepEqual(output, ['64']);
});

test('the error of a plain call is delivered although nothing else keeps the process alive', () => {
  const output = outputOf((vld) => {
    vld.setErrorCallback(console.log);
    vld.encrypt(5);
  });
  assert.deepEqual(output, ['UnknownError']);
});

test('what a callback throws is an uncaught exception, and later answers still arrive', () => {
  const output = outputOf((vld) => {
    process.on('uncaughtException', (thrown) => console.log(`caught ${thrown}`));
    vld.getTokenAsync(() => {
      throw 7;
    });
    vld.getTokenAsync(() => console.log('next'));
  });
  assert.deepEqual(output, ['caught 7', 'next']);
});

test("a number cannot claim another call's completion callback", () => {
  const output = outputOf((vld) => {
    vld.getTokenAsync((...args) => console.log(args.length));
    vld.setErrorCallback(0);
    vld.encrypt(5);
    vld.setErrorCallback(null);
  });
  assert.deepEqual(output, ['2']);
});

test('the process exits, and a worker thread ends, with calls in flight', () => {
  const output = outputOf(async (vld, addonPath) => {
    const { Worker } = require('node:worker_threads');
    const worker = new Worker(
      `const vld = require(${JSON.stringify(addonPath)});
       const again = () => vld.encryptAsync('text', again);
       for (let i = 0; i < 10; i++) again();
       vld.getTokenAsync(() => require('node:worker_threads').parentPort.postMessage('running'));`,
      { eval: true },
    );
    console.log(await new Promise((resolve) => worker.once('message', resolve)));
    await worker.terminate();
    console.log(await new Promise((resolve) => vld.getTokenAsync(() => resolve('still answering'))));
    for (let i = 0; i < 1000; i++) vld.encryptAsync('text', () => {});
    process.exit(0);
  }, addonPath);
  assert.deepEqual(output, ['running', 'still answering']);
});
