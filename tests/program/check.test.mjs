import test from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, run } from './helpers.mjs';

function check(h, args) {
  const r = run(['--check', ...args], h.env({ DISPLAY: undefined, WAYLAND_DISPLAY: undefined }));
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim().split('\n').map((l) => JSON.parse(l));
}

test('--check answers one JSON line per address without a display or a browser', () => {
  const h = freshHome();
  try {
    const lines = check(h, ['HTTP://WWW.PornHub.COM.:80/', 'https://www.google.com/search?q=cats', 'https://en.wikipedia.org/']);
    assert.equal(lines.length, 3);
    assert.equal(lines[0].input, 'HTTP://WWW.PornHub.COM.:80/');
    assert.equal(lines[0].decision, 'block');
    assert.equal(lines[0].category, 'adult');
    assert.match(lines[0].url, /^mirevo:\/\/localhost\/pages\/blocked\.html\?u=.*&c=adult$/);
    assert.equal(lines[1].decision, 'load');
    assert.equal(lines[1].url, 'https://www.google.com/search?q=cats&safe=active');
    assert.deepEqual([lines[2].decision, lines[2].category, lines[2].url], ['allow', null, null]);
    for (const l of lines) assert.equal(typeof l.reason, 'string');
    assert.equal(existsSync(h.dataFolder), false, 'checking writes nothing');
  } finally { h.cleanup(); }
});

test('--check follows the settings of the data folder', () => {
  const h = freshHome();
  try {
    mkdirSync(h.dataFolder, { recursive: true });
    writeFileSync(join(h.dataFolder, 'settings.json'), JSON.stringify({ customBlock: ['example.org'], safeSearch: false }));
    const [custom, search] = check(h, ['https://sub.example.org/x', 'https://www.google.com/search?q=cats']);
    assert.equal(custom.decision, 'block');
    assert.equal(search.decision, 'allow');
  } finally { h.cleanup(); }
});
