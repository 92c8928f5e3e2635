import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { freshHome, startUnderXvfb, waitFor, readText, startServer, programPid } from './helpers.mjs';

test('garbage in every data file: the browser starts, and ending it saves its session and history', async () => {
  const h = freshHome();
  const server = await startServer({ '/visit.html': '<title>Visited page</title>hello' });
  try {
    mkdirSync(h.dataFolder, { recursive: true });
    const garbage = {
      'settings.json': '{"theme": "light",,,',
      'stats.json': '[1, 2',
      'bookmarks.json': '\u0000\u00ff not json',
      'history.json': '{"entries": 5}',
      'session.json': 'null',
      'lock.json': '{"salt": 12, "hash": []}',
    };
    for (const [name, text] of Object.entries(garbage)) writeFileSync(join(h.dataFolder, name), text);

    const child = startUnderXvfb([server.url('/visit.html')], h.env({ VX_TRACE: '1' }));
    const exited = new Promise((r) => child.once('exit', (code) => r(code)));
    const trace = join(h.dataFolder, 'trace.log');
    assert.ok(await waitFor(() => readText(trace).includes('title:Visited page'), 60000), 'the page opened');
    const pid = programPid(child);
    assert.ok(pid > 0);
    process.kill(pid, 'SIGTERM');
    assert.equal(await exited, 0);

    const session = JSON.parse(readFileSync(join(h.dataFolder, 'session.json'), 'utf8'));
    assert.ok(JSON.stringify(session).includes(server.url('/visit.html')), 'the open tab is in the saved session');
    const history = readFileSync(join(h.dataFolder, 'history.json'), 'utf8');
    assert.ok(history.includes('Visited page'), 'the visit is in the history');
    // A file that nothing changed is left exactly as it was.
    assert.equal(readFileSync(join(h.dataFolder, 'settings.json'), 'utf8'), garbage['settings.json']);
  } finally {
    await server.close();
    h.cleanup();
  }
});
