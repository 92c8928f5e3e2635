// The downloads view of the chrome: the list the host sends, its progress and its failures.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loadShell, snapshot } from './shell-harness.mjs';

const SRC = readFileSync(new URL('../../assets/ui/shell-downloads.js', import.meta.url), 'utf8');
const open = () => {
  const s = loadShell({ before: (w) => w.eval(SRC) });
  s.w.VXShell.update(snapshot());
  return s;
};
const rows = (s) => [...s.doc.querySelectorAll('#drawer .dl-row')];

test('the downloads command opens the list, newest first, with progress and errors', () => {
  const s = open();
  s.w.VXShell.downloads([
    { id: 1, name: 'report.pdf', state: 'done', received: 2048, total: 2048, path: '/home/u/Downloads/report.pdf' },
    { id: 2, name: 'movie.mp4', state: 'running', received: 5 * 1048576, total: 20 * 1048576 },
    { id: 3, name: 'big.iso', state: 'failed', error: 'Error writing to file: No space left on device', received: 10 },
    { id: 4, name: '<img src=x onerror=alert(1)>.exe', state: 'asking' },
  ], true);
  assert.equal(s.$('drawer').dataset.view, 'downloads');
  const r = rows(s);
  assert.equal(r.length, 4);
  assert.equal(r[0].querySelector('.dl-name').textContent, '<img src=x onerror=alert(1)>.exe');
  assert.equal(s.doc.querySelector('#drawer img'), null);
  assert.match(r[0].textContent, /Waiting for your answer/);
  assert.match(r[1].textContent, /No space left on device/);
  assert.ok(r[1].classList.contains('dl-failed'));
  assert.match(r[2].textContent, /5\.0 MB of 20 MB/);
  assert.equal(r[2].querySelector('.dl-fill').style.width, '25%');
  assert.match(r[3].textContent, /Saved, 2\.0 KB/);
  assert.ok(s.cmds('drawer').some((m) => m.open === true));
  s.close();
});

test('progress updates redraw an open list and never open a closed one', () => {
  const s = open();
  s.w.VXShell.downloads([{ id: 1, name: 'a.zip', state: 'running', received: 0, total: 0 }], false);
  assert.equal(s.$('drawer').hidden, true);
  s.w.VXShell.downloads([{ id: 1, name: 'a.zip', state: 'running', received: 0, total: 0 }], true);
  assert.ok(rows(s)[0].querySelector('.dl-unknown'), 'an unknown size shows a moving bar');
  s.w.VXShell.downloads([{ id: 1, name: 'a.zip', state: 'done', received: 3, total: 3 }], false);
  assert.match(rows(s)[0].textContent, /Saved, 3 B/);
  s.w.VXShell.downloads('not a list', false);
  assert.match(s.doc.querySelector('#drawer').textContent, /Nothing downloaded yet/);
  s.close();
});
