'use strict';
// Test signals, WAV files, and measures of pitch and level. A signal is one channel, in a Float32Array.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');

function sine(hertz, frames, { amplitude = 0.5, rate = 44100 } = {}) {
  return Float32Array.from(
    { length: frames },
    (_, i) => amplitude * Math.sin((2 * Math.PI * hertz * i) / rate),
  );
}

// The bytes of a 16-bit WAV file with these channels, which have one length.
function wavFile(channels, rate = 44100) {
  const frameBytes = 2 * channels.length;
  const file = Buffer.alloc(44 + channels[0].length * frameBytes);
  file.write('RIFF');
  file.writeUInt32LE(file.length - 8, 4);
  file.write('WAVEfmt ', 8);
  file.writeUInt32LE(16, 16);
  file.writeUInt16LE(1, 20);
  file.writeUInt16LE(channels.length, 22);
  file.writeUInt32LE(rate, 24);
  file.writeUInt32LE(rate * frameBytes, 28);
  file.writeUInt16LE(frameBytes, 32);
  file.writeUInt16LE(16, 34);
  file.write('data', 36);
  file.writeUInt32LE(file.length - 44, 40);
  channels.forEach((signal, channel) =>
    signal.forEach((sample, i) => {
      const value = Math.max(-32768, Math.min(32767, Math.round(sample * 32768)));
      file.writeInt16LE(value, 44 + i * frameBytes + 2 * channel);
    }),
  );
  return file;
}

// Splits interleaved 32-bit floats into signals.
function splitChannels(bytes, count = 2) {
  const length = Math.floor(bytes.length / 4 / count);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  return Array.from({ length: count }, (_, channel) => {
    const signal = new Float32Array(length);
    for (let i = 0; i < length; i++) signal[i] = view.getFloat32(4 * (i * count + channel), true);
    return signal;
  });
}

function ffmpeg(...args) {
  return execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', ...args], { maxBuffer: Infinity });
}

// Encodes a WAV file as FLAC with one byte flipped at each fraction of its sound blocks: 0 damages the first.
function damagedFlac(wav, flac, fractions) {
  ffmpeg('-i', wav, flac);
  const bytes = fs.readFileSync(flac);
  let sound = 4;
  for (let isLast = false; !isLast; sound += 4 + bytes.readUIntBE(sound + 1, 3)) isLast = bytes[sound] & 0x80;
  for (const fraction of fractions)
    bytes[sound + 100 + Math.round(fraction * (bytes.length - sound - 200))] ^= 0xff;
  fs.writeFileSync(flac, bytes);
  return flac;
}

// Any audio file as { rate, channels }, decoded without the engine.
function decodeFile(file) {
  const wav = ffmpeg('-i', file, '-map', '0:a', '-bitexact', '-c:a', 'pcm_f32le', '-f', 'wav', '-');
  const samples = wav.subarray(wav.indexOf('data') + 8);
  return { rate: wav.readUInt32LE(24), channels: splitChannels(samples, wav.readUInt16LE(22)) };
}

const rms = (signal) => Math.sqrt(signal.reduce((sum, sample) => sum + sample * sample, 0) / signal.length);
const decibels = (gain) => 20 * Math.log10(gain);
const centsBetween = (fromHertz, toHertz) => 1200 * Math.log2(toHertz / fromHertz);

// The frequency of a tone that rises through zero once in each period; NaN without two such crossings.
function pitchOf(signal, rate = 44100) {
  const crossings = [];
  for (let i = 1; i < signal.length; i++) {
    if (signal[i - 1] < 0 && signal[i] >= 0) crossings.push(i - signal[i] / (signal[i] - signal[i - 1]));
  }
  return (rate * (crossings.length - 1)) / (crossings.at(-1) - crossings[0]);
}

module.exports = {
  sine,
  wavFile,
  splitChannels,
  ffmpeg,
  damagedFlac,
  decodeFile,
  rms,
  decibels,
  centsBetween,
  pitchOf,
};
