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

test('--check explains addresses inside addresses, look-alike letters and disguised searches', () => {
  const h = freshHome();
  try {
    const cases = [
      // Blocked and must-pass side by side.
      ['https://web.archive.org/web/2020/https://www.pornhub.com/', 'block', 'adult',
        'web.archive.org carries pornhub.com, which is blocked (adult content).'],
      ['https://web.archive.org/web/2020/https://www.bbc.co.uk/news', 'allow', null,
        'Allowed: no rule matches web.archive.org, nor bbc.co.uk, which it carries.'],
      ['https://translate.google.com/translate?u=https%3A%2F%2Fweb.archive.org%2Fweb%2F2020%2Fhttps%253A%252F%252Fxhamster.com',
        'block', 'adult', 'translate.google.com carries xhamster.com, which is blocked (adult content).'],
      ['https://github.com/someone/notes/blob/main/xxx.md', 'allow', null,
        'Allowed: no rule matches github.com, nor xxx.md, which it carries.'],
      ['https://xn--prnhub-wqf.com/', 'block', 'adult',
        'xn--prnhub-wqf.com (p\u043ernhub.com) looks like pornhub.com, which is blocked (adult content).'],
      ['https://xn--e1afmkfd.xn--p1ai/', 'allow', null, 'Allowed: no rule matches xn--e1afmkfd.xn--p1ai.'],
      ['https://www.google.com/search?q=p0rn', 'block', 'search',
        'The search is blocked: it holds a harmful search term in disguise ("p0rn" reads as "porn").'],
      ['https://www.google.com/search?q=monte+cassino&safe=active', 'allow', null, 'Allowed: no rule matches google.com.'],
    ];
    const lines = check(h, cases.map((c) => c[0]));
    assert.equal(lines.length, cases.length);
    cases.forEach(([input, decision, category, reason], i) => {
      assert.deepEqual([lines[i].input, lines[i].decision, lines[i].category, lines[i].reason],
        [input, decision, category, reason]);
    });
  } finally { h.cleanup(); }
});
