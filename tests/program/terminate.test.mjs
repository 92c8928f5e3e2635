import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startUnderXvfb, waitFor, startServer, programPid, stop } from './helpers.mjs';

// Whether the program holds its single-instance lock: the first thing it does after reading
// its command line, long before the browser is up.
function holdsInstanceLock(pid) {
  try {
    return readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try { return readlinkSync(`/proc/${pid}/fd/${fd}`).endsWith('.instance.lock'); } catch { return false; }
    });
  } catch { return false; }
}

test('asked to end early in start-up, the browser still starts its tabs, saves them and ends cleanly', async () => {
  const h = freshHome();
  const server = await startServer({ '/early.html': '<title>Early</title>early' });
  const child = startUnderXvfb([server.url('/early.html')], h.env());
  try {
    const exited = new Promise((r) => child.once('exit', (code, signal) => r({ code, signal })));
    const pid = await waitFor(() => programPid(child), 30000, 5);
    assert.ok(pid > 0, 'the program started');
    assert.ok(await waitFor(() => holdsInstanceLock(pid), 30000, 2), 'the program took its lock');
    // Twice, as a service manager or an impatient user may: the second must change nothing.
    process.kill(pid, 'SIGTERM');
    process.kill(pid, 'SIGTERM');
    let timer;
    const end = await Promise.race([exited, new Promise((r) => { timer = setTimeout(() => r('timeout'), 90000); })]);
    clearTimeout(timer);
    assert.deepEqual(end, { code: 0, signal: null }, 'the program ended by itself, not by the signal');
    const session = JSON.parse(readFileSync(join(h.dataFolder, 'session.json'), 'utf8'));
    assert.deepEqual(session, [server.url('/early.html')], "the launch's tab is in the saved session");
  } finally {
    await stop(child);  // ends it only if a check failed before it ended by itself
    // The engine's helper processes may hold the program's output open a while after it ends.
    child.stdout.destroy();
    child.stderr.destroy();
    await server.close();
    h.cleanup();
  }
});
