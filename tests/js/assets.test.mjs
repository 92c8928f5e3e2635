import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { JSDOM } from 'jsdom';

test('vendor asset list names only packages that package.json pins exactly', () => {
  const pkg = JSON.parse(readFileSync('package.json', 'utf8'));
  const deps = { ...pkg.dependencies };
  for (const v of Object.values(deps)) assert.match(v, /^\d+\.\d+\.\d+$/);
  const lines = readFileSync('cmake/vendor-assets.txt', 'utf8').split('\n')
    .filter((l) => l.trim() && !l.trim().startsWith('#'));
  for (const line of lines) {
    const pkgName = line.split('|')[1].trim();
    assert.ok(deps[pkgName], `${pkgName} is not pinned in package.json`);
  }
});

// The picture guard (a user style sheet in every tab) blurs each picture until the screening
// script marks it, and that script does not run on the browser's own pages: without the
// switch on their root, the mark, the engine badges and the site icons stayed blurred for good.
test("the browser's own pages keep the picture guard's blur off their pictures", () => {
  const dir = new URL('../../assets/pages/', import.meta.url);
  const pages = readdirSync(dir).filter((f) => f.endsWith('.html'));
  assert.ok(pages.length >= 8, pages.join(', '));
  for (const name of pages) {
    const html = readFileSync(new URL(name, dir), 'utf8');
    const root = new JSDOM(html).window.document.documentElement;
    assert.ok(root.hasAttribute('data-orvex-off'), `${name} lets the guard blur its pictures`);
  }
  // Every blurring rule of the guard yields to that switch (the pages draw no shadow trees,
  // whose rules the switch on their host would govern).
  const guard = readFileSync(new URL('../../assets/inject/guard.css', import.meta.url), 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
  // The sheet is a template: the browser fills each __…_FILTER__ with the blur in use.
  const blurring = [...guard.matchAll(/([^{}]+)\{[^}]*filter:\s*__[A-Z_]+_FILTER__[^}]*\}/g)].map((m) => m[1]);
  assert.ok(blurring.length > 0);
  for (const selectors of blurring) {
    for (const s of selectors.split(/,(?![^(]*\))/)) {
      assert.match(s.trim(), /^(:root|:host\()(\[[^\]]+\])*:not\(\[data-orvex-off\]\)/, s);
    }
  }
});
