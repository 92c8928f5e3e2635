// The about page as the browser serves it: a fixed page that follows the theme and language
// and shows the version the host reports.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, read, flush, DICT, untranslatedIn, untranslatedCalls } from './pages-harness.mjs';

test('theme, language and version from the host, defaults without it', async () => {
  assert.deepEqual(untranslatedIn(read('pages/about.html')), []);
  assert.deepEqual(untranslatedCalls(read('pages/about.js')), []);
  const p = loadPage('about', { host: { getSettings: { theme: 'light', language: 'en' }, getInfo: { version: '0.1.0' } } });
  try {
    await p.w.VXAbout.ready;
    await flush();
    assert.equal(p.doc.documentElement.dataset.theme, 'light');
    assert.equal(p.text('version'), '0.1.0');
    p.event('vx-settings', { theme: 'dark', language: 'bn' });
    await flush(5);
    assert.equal(p.doc.documentElement.dataset.theme, 'dark');
    assert.equal(p.text(p.doc.querySelector('h2')), DICT['Why we made it']);
    assert.equal(p.text(p.doc.querySelector('.verse-ar')).startsWith('قُل'), true, 'the verse is never translated');
  } finally { p.close(); }
  for (const host of [{ getSettings: new Error('x'), getInfo: new Error('y') }, { getInfo: { version: 5 } }]) {
    const d = loadPage('about', { host });
    try {
      await d.w.VXAbout.ready;
      await flush();
      assert.equal(d.text('version'), '—');
      assert.equal(d.doc.documentElement.dataset.theme, 'dark');
    } finally { d.close(); }
  }
  const alone = loadPage('about', { hosted: false });
  try {
    await alone.w.VXAbout.ready;
    assert.equal(alone.text('version'), '—');
    assert.equal(alone.$('vxStandalone'), null, 'the about page needs no stand-in');
  } finally { alone.close(); }
});
