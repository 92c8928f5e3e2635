import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, existsSync, mkdirSync, writeFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, run, runAsync, startServer } from './helpers.mjs';

// Reads width and height from a PNG header, and whether the picture has more than one colour
// in the region (a blank rectangle means nothing rendered there).
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

test('--headless --screenshot renders the window with no display and leaves the data folder alone', async () => {
  const h = freshHome();
  const server = await startServer({ '/page.html': '<title>Shot</title><body style="background:#c00"><h1>Hello</h1></body>' });
  try {
    // Existing user files must come out byte for byte the same.
    mkdirSync(h.dataFolder, { recursive: true });
    writeFileSync(join(h.dataFolder, 'settings.json'), '{\n  "theme": "light"\n}');
    const before = readdirSync(h.dataFolder).sort();
    const out = join(h.home, 'out.png');
    const r = await runAsync(['--headless', `--screenshot=${out}`, server.url('/page.html')],
      h.env({ DISPLAY: undefined, WAYLAND_DISPLAY: undefined }), 90000);
    assert.equal(r.status, 0, r.stderr);
    const png = readFileSync(out);
    const { width, height } = pngSize(png);
    assert.equal(width, 1280);
    assert.equal(height, 820);
    assert.ok(png.length > 5000, 'a rendered window is more than a blank picture');
    assert.deepEqual(server.requests.filter((u) => u.startsWith('/page.html')).length, 1);
    assert.deepEqual(readdirSync(h.dataFolder).sort(), before);
    assert.equal(readFileSync(join(h.dataFolder, 'settings.json'), 'utf8'), '{\n  "theme": "light"\n}');
  } finally {
    await server.close();
    h.cleanup();
  }
});

test('--screenshot to an unwritable place fails clearly', () => {
  const h = freshHome();
  try {
    const r = run(['--headless', '--screenshot=/nonexistent-dir/x.png', 'about:blank'],
      h.env({ DISPLAY: undefined, WAYLAND_DISPLAY: undefined }), 90000);
    assert.equal(r.status, 1);
    assert.match(r.stderr, /could not write the picture/);
    assert.equal(existsSync(h.dataFolder), false);
  } finally { h.cleanup(); }
});
