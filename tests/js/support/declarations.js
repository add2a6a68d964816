'use strict';
// What vld.d.ts declares, read with patterns that rely on the way in which the formatter lays it out.
const fs = require('node:fs');

const source = fs.readFileSync(require.resolve('../../../vld.d.ts'), 'utf8');

// Splits a list at the commas that stand outside brackets.
function topLevelItems(list) {
  const items = [''];
  let depth = 0;
  for (const character of list) {
    depth += '([{<'.includes(character) - ')]}>'.includes(character);
    if (character === ',' && depth === 0) items.push('');
    else items[items.length - 1] += character;
  }
  return items.map((item) => item.trim()).filter(Boolean);
}

// Each function but "wait", as its name, its data arguments ({ name, type }) and the type of its result.
const functions = [...source.matchAll(/^export function (\w+)\((.*?)\): (.*?);$/gms)]
  .filter(([, name]) => name !== 'wait')
  .map(([, name, list, result]) => {
    // The arrow of a callback's type would count as a closing bracket.
    const parameters = topLevelItems(list.replaceAll('=>', 'returns')).map((item) => {
      const [, parameter, type] = item.match(/^(\w+)\??: (.*)$/s);
      return { name: parameter, type };
    });
    return { name, parameters, result };
  });

const asyncForms = [...source.matchAll(/^export const (\w+): Async<typeof (\w+)>;$/gm)].map(
  ([, name, of]) => ({ name, of }),
);

module.exports = { functions, asyncForms };
