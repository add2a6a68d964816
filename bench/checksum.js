'use strict';
const { randomBytes } = require('node:crypto');
const { vld, tempFile } = require('../tests/js/support/engine');
const { seconds, commandSeconds, report } = require('./support/bench');

const file = tempFile('random', randomBytes(100e6));
const speed = commandSeconds('sha256sum', [file]) / seconds(() => vld.wsGetChecksum(file), 3);
report('File digest: speed over sha256sum', speed, 'x', { atLeast: 0.7 });
