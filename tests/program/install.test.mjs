import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { freshHome, program, startServer } from './helpers.mjs';

// Every file under `dir`, relative to it.
function filesUnder(dir, base = dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? filesUnder(join(dir, e.name), base) : [join(dir, e.name).slice(base.length + 1)]);
}

function shoot(exe, h, url) {
  return new Promise((resolve) => {
    const out = join(h.home, 'out.png');
    rmSync(out, { force: true });
    const child = spawn(exe, ['--headless', `--screenshot=${out}`, url],
      { env: h.env({ DISPLAY: undefined, WAYLAND_DISPLAY: undefined }), stdio: ['ignore', 'pipe', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 90000);
    child.on('exit', (status) => { clearTimeout(timer); resolve({ status, stderr, shot: existsSync(out) }); });
  });
}

test('cmake --install puts the program, its extension, the desktop entry, icons and metainfo in place, and the installed program starts', async () => {
  const prefix = mkdtempSync(join(tmpdir(), 'mirevo-prefix-'));
  const moved = mkdtempSync(join(tmpdir(), 'mirevo-moved-'));
  const h = freshHome();
  const server = await startServer({ '/page.html': '<title>Installed</title><h1>Hello</h1>' });
  try {
    const r = spawnSync('cmake', ['--install', dirname(program), '--prefix', prefix], { encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
    const files = filesUnder(prefix);
    for (const f of ['bin/mirevo', 'share/applications/org.mirevo.Mirevo.desktop', 'share/metainfo/org.mirevo.Mirevo.metainfo.xml',
      'share/icons/hicolor/48x48/apps/org.mirevo.Mirevo.png', 'share/icons/hicolor/256x256/apps/org.mirevo.Mirevo.png']) {
      assert.ok(files.includes(f), `${f} in ${files.join(', ')}`);
    }
    assert.ok(files.some((f) => /^lib[^/]*\/(.*\/)?mirevo\/webext\/libmirevo-webext\.so$/.test(f)), files.join(', '));
    const desktop = readFileSync(join(prefix, 'share/applications/org.mirevo.Mirevo.desktop'), 'utf8');
    assert.match(desktop, /^Exec=mirevo %U$/m);
    assert.match(desktop, /^Icon=org\.mirevo\.Mirevo$/m);

    // The installed program finds its extension, also after its prefix was moved.
    cpSync(prefix, moved, { recursive: true });
    rmSync(prefix, { recursive: true, force: true });
    const started = await shoot(join(moved, 'bin/mirevo'), h, server.url('/page.html'));
    assert.equal(started.status, 0, started.stderr);
    assert.ok(started.shot);

    // Without it no page's requests would be checked: the program says so and does not start.
    const ext = files.find((f) => f.endsWith('libmirevo-webext.so'));
    rmSync(join(moved, ext));
    const refused = await shoot(join(moved, 'bin/mirevo'), h, server.url('/page.html'));
    assert.notEqual(refused.status, 0);
    assert.match(refused.stderr, /extension \(libmirevo-webext\.so\) is missing/);
    assert.equal(refused.shot, false);
  } finally {
    await server.close();
    h.cleanup();
    rmSync(prefix, { recursive: true, force: true });
    rmSync(moved, { recursive: true, force: true });
  }
});
