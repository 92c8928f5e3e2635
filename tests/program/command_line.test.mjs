import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { freshHome, run } from './helpers.mjs';

test('--version names the program and the engine, and touches nothing', () => {
  const h = freshHome();
  try {
    const r = run(['--version'], h.env({ DISPLAY: undefined }));
    assert.equal(r.status, 0);
    assert.match(r.stdout, /^Mirevo 0\.1\.0 \(WebKitGTK \d+\.\d+\.\d+\)\n$/);
    assert.equal(existsSync(h.dataFolder), false);
  } finally { h.cleanup(); }
});

test('a normal start without a display fails with one clear line', () => {
  const h = freshHome();
  try {
    const r = run(['https://example.com'], h.env({ DISPLAY: undefined, WAYLAND_DISPLAY: undefined }));
    assert.equal(r.status, 1);
    const lines = r.stderr.trim().split('\n');
    assert.equal(lines.length, 1, r.stderr);
    assert.match(lines[0], /xvfb-run/);
    assert.match(lines[0], /--headless/);
  } finally { h.cleanup(); }
});

test('options are never addresses; bad ones are reported', () => {
  const h = freshHome();
  try {
    const headlessAlone = run(['--headless'], h.env({ DISPLAY: undefined }));
    assert.equal(headlessAlone.status, 2);
    assert.match(headlessAlone.stderr, /--screenshot=FILE/);
    const noFile = run(['--screenshot'], h.env({ DISPLAY: undefined }));
    assert.equal(noFile.status, 2);
    const unknown = run(['--frobnicate', '--version'], h.env({ DISPLAY: undefined }));
    assert.equal(unknown.status, 0);
    assert.match(unknown.stderr, /unknown option --frobnicate \(ignored\)/);
  } finally { h.cleanup(); }
});
