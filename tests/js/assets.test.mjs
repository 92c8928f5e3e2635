import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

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
