'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { functions, asyncForms } = require('./support/declarations');
const { vld } = require('./support/engine');

test('the add-on exports what is declared, in that order', () => {
  const names = ['wait', ...functions.flatMap(({ name }) => [name, `${name}Async`])];
  assert.equal(names.length, 131);
  assert.deepEqual(Object.keys(vld), names);
  assert.deepEqual(
    Object.values(vld).map(({ name }) => name),
    names,
  );
  assert.deepEqual(
    asyncForms,
    functions.map(({ name }) => ({ name: `${name}Async`, of: name })),
  );
});

test('each function finds its completion callback right after its declared arguments', async () => {
  for (const { name, parameters } of functions) {
    const nulls = parameters.map(() => null);
    // A callback in the wrong place is never called, and the test ends unfinished.
    const [, result] = await new Promise((resolve) =>
      vld[`${name}Async`](...nulls, (...answer) => resolve(answer)),
    );
    assert.deepEqual(vld[name](...nulls), result, name);
  }
});
