import test from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { spawn } from 'node:child_process';
import { freshHome, run, runAsync, startUnderXvfb, waitFor, readText, stop, programPid, startServer } from './helpers.mjs';

// Runs a second launch with the same data folder and no display of its own: it must hand
// over and end without ever needing one.
function secondLaunch(h, args) {
  return runAsync(args, h.env({ DISPLAY: undefined, WAYLAND_DISPLAY: undefined }), 30000);
}

test('a second launch hands its addresses to the first and ends', async () => {
  const h = freshHome();
  const server = await startServer({ '/a.html': '<title>Page A</title>a', '/b.html': '<title>Page B</title>b' });
  const first = startUnderXvfb([], h.env({ VX_TRACE: '1' }));
  try {
    const trace = join(h.dataFolder, 'trace.log');
    assert.ok(await waitFor(() => readText(trace).includes('shellReady'), 60000), 'the first instance started');

    const plain = await secondLaunch(h, []);
    assert.equal(plain.status, 0, plain.stderr);
    assert.equal(existsSync(join(h.dataFolder, 'inbox')) ? readdirSync(join(h.dataFolder, 'inbox')).length : 0, 0,
      'a launch without addresses writes no hand-over file');
    assert.ok(await waitFor(() => !existsSync(join(h.dataFolder, '.raise-request')), 10000),
      'the first instance took the request to come forward');

    const r = await secondLaunch(h, [server.url('/a.html'), '--relaunched-not', server.url('/b.html')]);
    assert.equal(r.status, 0, r.stderr);
    assert.ok(await waitFor(() => readText(trace).includes('title:Page A') && readText(trace).includes('title:Page B'), 30000),
      'both pages opened in the first instance');
    assert.deepEqual(readdirSync(join(h.dataFolder, 'inbox')).filter((f) => f.endsWith('.txt')), []);
  } finally {
    await stop(first);
    await server.close();
    h.cleanup();
  }
});

test('a crash leaves one line in crash.log', async () => {
  const h = freshHome();
  const first = startUnderXvfb([], h.env({ VX_TRACE: '1' }));
  try {
    const trace = join(h.dataFolder, 'trace.log');
    assert.ok(await waitFor(() => readText(trace).includes('shellReady'), 60000));
    const pid = programPid(first);
    assert.ok(pid > 0);
    process.kill(pid, 'SIGSEGV');
    const log = join(h.dataFolder, 'crash.log');
    assert.ok(await waitFor(() => readText(log).length > 0, 15000));
    assert.match(readText(log), /^\[\d{13}\] Mirevo 0\.1\.0 crashed: signal SIGSEGV[^\n]*\n$/);
  } finally {
    await stop(first);
    h.cleanup();
  }
});
