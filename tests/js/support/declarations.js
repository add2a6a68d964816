'use strict';
// What vld.d.ts declares, read with patterns that rely on the way in which the formatter lays it out.
const fs = require('node:fs');

const source = fs.readFileSync(require.resolve('../../../vld.d.ts'), 'utf8');

// Each function but "wait", as its name and the names of its data arguments.
const functions = [...source.matchAll(/^export function (\w+)\((.*?)\): /gms)]
  .filter(([, name]) => name !== 'wait')
  .map(([, name, list]) => ({
    name,
    parameters: [...list.replace(/\(\(.*?\) =>/g, '').matchAll(/(\w+)\??:/g)].map(
      ([, parameter]) => parameter,
    ),
  }));

const asyncForms = [...source.matchAll(/^export const (\w+): Async<typeof (\w+)>;$/gm)].map(
  ([, name, of]) => ({ name, of }),
);

module.exports = { functions, asyncForms };
