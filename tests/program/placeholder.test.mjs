import test from 'node:test';
import assert from 'node:assert/strict';
test('program exists', () => { assert.ok(process.env.MIREVO_PROGRAM); });
