'use strict';
// Builds the add-on if need be and runs the example, in the folder from which npm was called.
const { flavours, build } = require('./build');

build(flavours.release, ['vld'], ['sound']);
process.chdir(process.env.INIT_CWD ?? '.');
require('../examples/playalong');
