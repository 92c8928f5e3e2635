// The chrome's side of on-device AI: the guardian's figures from the host, the precise
// detector's download progress and failure, and AI models that could not load.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadShell, snapshot, tab } from './shell-harness.mjs';

function withShell(fn) {
  return async () => {
    const s = loadShell();
    try { await fn(s); } finally { s.close(); }
  };
}

const lines = (s) => [...s.doc.querySelectorAll('.model-line')].map((p) => ({ err: p.classList.contains('err'), text: p.textContent }));

test('the guardian wakes up, works through a burst and rests', withShell((s) => {
  s.w.VXShell.update(snapshot({ ai: { busy: 0, ready: false, done: 0 }, tabs: [tab(1)], active: 1 }));
  s.w.VXShell.openDrawer('shield');
  assert.equal(s.$('aiLine').textContent, 'Waking up…');
  s.w.VXShell.ai(3, false, 0);
  assert.equal(s.$('aiLine').textContent, 'Waking up…', 'checks wait until the view is ready');
  s.w.VXShell.ai(3, true, 0);
  assert.match(s.$('aiLine').textContent, /checked 3 images$/);
  assert.equal(s.$('drawerBot').classList.contains('busy'), true);
  s.w.VXShell.ai(0, true, 3);
  assert.match(s.$('aiLine').textContent, /checked 3 images$/, 'the burst shows for a moment after it ends');
}));

test('download progress, its end and its failure show in the protection panel', withShell((s) => {
  s.w.VXShell.update(snapshot({ tabs: [tab(1)], active: 1 }));
  s.w.VXShell.openDrawer('shield');
  assert.deepEqual(lines(s), []);
  s.w.VXShell.modelProgress({ state: 'downloading', mb: 12 });
  assert.deepEqual(lines(s), [{ err: false, text: 'Downloading the precise detector… 12 MB' }]);
  s.w.VXShell.modelProgress({ state: 'ready' });
  assert.deepEqual(lines(s), [], 'a finished download needs no line (the alert says it)');
  s.w.VXShell.modelProgress({ state: 'error', error: 'model.json: <b>HTTP 404</b>' });
  assert.deepEqual(lines(s), [{ err: true,
    text: 'The precise detector could not be downloaded: model.json: <b>HTTP 404</b> — switch it off and on to try again.' }]);
  assert.equal(s.doc.querySelector('.model-line b'), null, 'the error is text, not markup');
  s.w.VXShell.modelProgress(null);
  s.w.VXShell.modelProgress('nonsense');
  assert.deepEqual(lines(s), []);
}));

test('a model of the AI page that fails to load shows its error until it loads', withShell((s) => {
  s.w.VXShell.update(snapshot({ tabs: [tab(1)], active: 1 }));
  s.w.VXShell.aiModel({ model: 'face', state: 'loading' });
  s.w.VXShell.aiModel({ model: 'nsfw', state: 'error', error: 'HTTP 404' });
  // Reports that are not records, or name no model we know, change nothing.
  s.w.VXShell.aiModel(null);
  s.w.VXShell.aiModel({ state: 'error' });
  s.w.VXShell.aiModel({ model: 'toString', state: 'error', error: 'x' });
  s.w.VXShell.openDrawer('shield');
  assert.deepEqual(lines(s), [{ err: true,
    text: 'The explicit-picture check could not load: HTTP 404 — it is tried again with the next picture.' }]);
  assert.equal(s.doc.querySelector('.model-line.err').getAttribute('role'), 'alert');
  // A report while the panel is open redraws it.
  s.w.VXShell.aiModel({ model: 'face', state: 'error', error: '' });
  assert.equal(lines(s).length, 2);
  assert.ok(lines(s).some((l) => /^The face detector could not load: unknown error/.test(l.text)));
  s.w.VXShell.aiModel({ model: 'nsfw', state: 'ready', backend: 'wasm' });
  s.w.VXShell.aiModel({ model: 'face', state: 'loading' });
  assert.deepEqual(lines(s), []);
}));
