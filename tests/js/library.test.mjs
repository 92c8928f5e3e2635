// The library page as the browser serves it: history by day and bookmarks from the host, the
// view chosen by the fragment, search, removal, clearing and import.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, read, flush, pending, untranslatedIn, untranslatedCalls, unnamedControls } from './pages-harness.mjs';

const DAY = 86400000;
const noon = (daysAgo) => { const d = new Date(); d.setHours(12, 0, 0, 0); d.setDate(d.getDate() - daysAgo); return d.getTime(); };

async function open(host, opts = {}) {
  const p = loadPage('library', { host: { getSettings: { theme: 'light', language: 'en' }, ...host }, ...opts });
  await p.w.VXLibrary.ready;
  await flush();
  const rows = () => [...p.doc.querySelectorAll('#list .entry')];
  return { ...p, rows };
}

test('the fragment chooses the view, and changing it switches without a reload', async () => {
  const p = await open({ getHistory: [], getBookmarks: [] }, { hash: '#bookmarks' });
  try {
    assert.equal(p.doc.documentElement.dataset.theme, 'light');
    assert.equal(p.w.VXLibrary.view, 'bookmarks');
    assert.equal(p.doc.title, 'Bookmarks');
    assert.equal(p.$('tabBookmarks').getAttribute('aria-current'), 'page');
    assert.equal(p.$('q').placeholder, 'Search bookmarks');
    assert.equal(p.shown('importBox'), true);
    assert.equal(p.shown('clearAll'), false);
    assert.equal(p.text('empty'), 'No bookmarks yet. Press Ctrl+D or the ☆ in the address bar to save a page.');
    const doc = p.doc;
    p.w.location.hash = '#history';
    await flush(5);
    assert.equal(p.doc, doc, 'same document');
    assert.equal(p.w.VXLibrary.view, 'history');
    assert.equal(p.doc.title, 'History');
    assert.equal(p.$('tabHistory').getAttribute('aria-current'), 'page');
    assert.equal(p.$('tabBookmarks').hasAttribute('aria-current'), false);
    assert.equal(p.$('q').placeholder, 'Search history');
    assert.equal(p.shown('importBox'), false);
    assert.equal(p.shown('clearAll'), true);
    assert.equal(p.text('empty'), 'No history yet. Pages you visit appear here (private tabs are never recorded).');
    assert.deepEqual(p.sent('getHistory').map((c) => c.args), [{ q: '' }]);
  } finally { p.close(); }
  for (const hash of ['', '#', '#Bookmarks', '#bookmarks/x']) assert.equal(loadPage('library', { hash, hosted: false }).w.VXLibrary.viewOf(hash), 'history', hash);
});

test('history: one card per day, rows with time, icon, title and site; damaged entries left out', async () => {
  const entries = [
    { url: 'https://www.example.com/a', title: 'Example A', at: noon(0) + 3600000 },
    { url: 'https://news.example.org/', title: '', at: noon(0) },
    'not an entry',
    { title: 'no address', at: noon(0) },
    { url: 'file:///home/me/notes.html', title: 'Notes', at: noon(1) },
    { url: 'javascript:alert(1)', title: 'Odd', at: noon(1) },
    { url: 'https://old.example.net/', title: 'Old', at: noon(40) },
    { url: 'https://when.example/', title: 'When', at: null },
  ];
  const p = await open({ getHistory: entries }, {
    before: (w) => Object.defineProperty(w.HTMLImageElement.prototype, 'naturalWidth', { get() { return this.src.includes('example.com') ? 16 : 1; } }),
  });
  try {
    const heads = [...p.doc.querySelectorAll('.day h2')].map((h) => h.textContent);
    const old = new Date(noon(40)).toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
    assert.deepEqual(heads, ['Today', 'Yesterday', old, 'Date unknown']);
    assert.deepEqual(p.rows().map((r) => r.querySelector('b').textContent), ['Example A', 'news.example.org', 'Notes', 'Odd', 'Old', 'When']);

    const [a, b, file, js] = p.rows();
    assert.equal(a.querySelector('a').getAttribute('href'), 'https://www.example.com/a');
    assert.equal(a.querySelector('a').title, 'https://www.example.com/a');
    assert.equal(a.querySelector('.site').textContent, 'example.com');
    assert.match(a.querySelector('.time').textContent, /\d{2}:\d{2}/);
    assert.equal(a.querySelector('.letter').textContent, 'E');
    assert.equal(a.querySelector('img').getAttribute('src'), '/favicon/example.com');
    assert.equal(a.querySelector('.remove').title, 'Remove');
    assert.equal(a.querySelector('.remove').getAttribute('aria-label'), 'Remove Example A');
    assert.equal(b.querySelector('.remove').getAttribute('aria-label'), 'Remove news.example.org');
    assert.deepEqual(unnamedControls(p.doc), [], 'every control has a name');

    // Only a picture wider than one pixel replaces the letter.
    for (const img of p.doc.querySelectorAll('.icon img')) img.dispatchEvent(new p.w.Event('load'));
    assert.equal(a.querySelector('.icon').classList.contains('has-img'), true);
    assert.equal(b.querySelector('.icon').classList.contains('has-img'), false);

    // Addresses that are not web pages: a letter, no icon asked for, and nothing to open.
    for (const r of [file, js]) {
      assert.equal(r.querySelector('img'), null);
      assert.equal(r.querySelector('a'), null);
      assert.equal(r.querySelector('.entry-link').title.length > 0, true);
    }
    assert.equal(file.querySelector('.letter').textContent, 'F');
  } finally { p.close(); }
});

test('bookmarks: newest first, searched in title and address', async () => {
  const bookmarks = [
    { url: 'https://quran.com/', title: 'The Noble Quran', at: 1 },
    { url: 'https://sunnah.com/', title: '', at: 2 },
    { url: 'https://Example.org/Recipes', title: 'Halal recipes', at: 3 },
  ];
  const p = await open({ getBookmarks: bookmarks }, { hash: '#bookmarks', timers: true });
  try {
    assert.deepEqual(p.rows().map((r) => r.querySelector('b').textContent), ['Halal recipes', 'sunnah.com', 'The Noble Quran']);
    assert.equal(p.doc.querySelectorAll('#list .card').length, 1);
    assert.equal(p.rows()[0].querySelector('.time'), null, 'bookmarks have no time');
    const search = async (q) => {
      p.$('q').value = q;
      p.$('q').dispatchEvent(new p.w.Event('input', { bubbles: true }));
      p.clock.tick(150);
      await flush();
      return p.rows().map((r) => r.querySelector('b').textContent);
    };
    assert.deepEqual(await search('  RECIPES '), ['Halal recipes'], 'the address counts, in any case');
    assert.deepEqual(await search('noble'), ['The Noble Quran']);
    assert.deepEqual(await search('nothing-like-it'), []);
    assert.equal(p.text('empty'), 'Nothing matches your search.');
  } finally { p.close(); }
});

test('history search: one call 150 ms after the last key, and a late older answer is dropped', async () => {
  const slow = pending();
  const answers = { '': [], qu: slow, qur: [{ url: 'https://new.example/', title: 'New', at: Date.now() }] };
  const p = await open({ getHistory: (a) => answers[a.q] }, { timers: true });
  try {
    const type = (text) => {
      p.$('q').value = text;
      p.$('q').dispatchEvent(new p.w.Event('input', { bubbles: true }));
    };
    type('q');
    p.clock.tick(100);
    type('qu');
    p.clock.tick(149);
    assert.equal(p.sent('getHistory').length, 1, 'nothing while typing');
    p.clock.tick(1);
    type('qur');
    p.clock.tick(150);
    assert.deepEqual(p.sent('getHistory').map((c) => c.args), [{ q: '' }, { q: 'qu' }, { q: 'qur' }]);
    await flush();
    assert.deepEqual(p.rows().map((r) => r.querySelector('b').textContent), ['New']);
    slow.resolve([{ url: 'https://stale.example/', title: 'Stale', at: Date.now() }]);
    await flush();
    assert.deepEqual(p.rows().map((r) => r.querySelector('b').textContent), ['New'], 'the older answer is dropped');
  } finally { p.close(); }
});

test('a long history is drawn whole in slices, and a newer search stops the older drawing', async () => {
  const many = Array.from({ length: 700 }, (_, i) => ({ url: 'https://s' + i + '.example/', title: 'Page ' + i, at: Date.now() - i * 1000 }));
  const p = await open({ getHistory: (a) => (a.q ? [many[5]] : many) });
  try {
    assert.ok(p.rows().length < 700, 'the first slice comes at once');
    assert.equal(p.$('list').getAttribute('aria-busy'), 'true');
    for (let i = 0; i < 50 && p.$('list').getAttribute('aria-busy') === 'true'; i += 1) await flush(20);
    assert.equal(p.rows().length, 700);
    assert.deepEqual(p.rows().slice(-1).map((r) => r.querySelector('b').textContent), ['Page 699'], 'in the order received');

    p.w.VXLibrary.redraw();
    await flush();
    p.$('q').value = 'page 5';
    await p.w.VXLibrary.redraw();
    for (let i = 0; i < 20; i += 1) await flush(20);
    assert.deepEqual(p.rows().map((r) => r.querySelector('b').textContent), ['Page 5']);
  } finally { p.close(); }
});

test('removing, clearing all and a failed read', async () => {
  let history = [{ url: 'https://a.example/', title: 'A', at: Date.now() }, { url: 'https://b.example/', title: 'B', at: Date.now() - 1000 }];
  const host = {
    getHistory: () => history,
    forgetHistory: (a) => { history = typeof a.url === 'string' ? history.filter((e) => e.url !== a.url) : []; return true; },
    getBookmarks: [{ url: 'https://x.example/', title: 'X', at: 1 }, { url: 'https://y.example/', title: 'Y', at: 2 }],
    removeBookmark: true,
  };
  const p = await open(host, { timers: true });
  try {
    p.rows()[0].querySelector('.remove').click();
    await flush();
    assert.deepEqual(p.sent('forgetHistory').map((c) => c.args), [{ url: 'https://a.example/' }]);
    assert.equal(p.text('toast'), 'Removed from history');
    assert.deepEqual(p.rows().map((r) => r.querySelector('b').textContent), ['B']);

    const clear = p.$('clearAll');
    clear.click();
    assert.equal(clear.textContent, 'Click again to clear everything');
    p.clock.tick(3500);
    assert.equal(clear.textContent, 'Clear all history');
    assert.equal(p.sent('forgetHistory').length, 1, 'one click alone clears nothing');
    clear.click();
    clear.click();
    await flush();
    assert.deepEqual(p.sent('forgetHistory').at(-1).args, { url: null });
    assert.equal(p.text('toast'), 'History cleared');
    assert.equal(p.rows().length, 0);

    p.w.location.hash = '#bookmarks';
    p.clock.tick(1);
    await flush(5);
    const [y] = p.rows();
    y.querySelector('.remove').click();
    assert.equal(p.rows().length, 1, 'the row goes at once');
    assert.equal(p.doc.activeElement, p.rows()[0].querySelector('.remove'), 'the keyboard moves on to the next row');
    await flush();
    assert.deepEqual(p.sent('removeBookmark').map((c) => c.args), [{ url: 'https://y.example/' }]);
    assert.equal(p.text('toast'), 'Bookmark removed');
  } finally { p.close(); }

  const broken = await open({ getHistory: new Error('gone') });
  try {
    assert.equal(broken.text('empty'), 'Could not read the list. Please try again.');
    assert.ok(broken.$('empty').classList.contains('error'));
  } finally { broken.close(); }
});

test('import: one toast for each outcome', async () => {
  const outcomes = [
    ['chrome', null, 'No Chrome bookmarks were found on this PC.', false],
    ['edge', { ok: false }, 'No Edge bookmarks were found on this PC.', false],
    ['edge', { ok: true, found: 12, added: 0 }, 'All 12 Edge bookmarks are already here.', false],
    ['chrome', { ok: true, found: 0, added: 0 }, 'Chrome has no bookmarks to bring over.', false],
    ['chrome', { ok: true, found: 3, added: 1 }, 'Added 1 bookmark from Chrome.', true],
    ['edge', { ok: true, found: 3, added: 2 }, 'Added 2 bookmarks from Edge.', true],
    ['edge', new Error('failed'), 'No Edge bookmarks were found on this PC.', false],
  ];
  for (const [browser, reply, message, redraws] of outcomes) {
    const p = await open({ getBookmarks: [], importBookmarks: reply }, { hash: '#bookmarks' });
    try {
      const button = p.doc.querySelector('[data-browser="' + browser + '"]');
      button.click();
      assert.equal(button.disabled, true);
      await flush();
      assert.equal(button.disabled, false);
      assert.deepEqual(p.sent('importBookmarks')[0].args, { browser });
      assert.equal(p.text('toast'), message);
      assert.equal(p.sent('getBookmarks').length, redraws ? 2 : 1, message);
    } finally { p.close(); }
  }
});

test('English and Bangla', async () => {
  assert.deepEqual(untranslatedIn(read('pages/library.html')), []);
  assert.deepEqual(untranslatedCalls(read('pages/library.js')), []);
  const p = await open({ getSettings: { language: 'bn' }, getHistory: [{ url: 'https://a.example/', title: 'A', at: Date.now() }] });
  try {
    await flush(5);
    assert.equal(p.doc.title, 'ইতিহাস');
    assert.equal(p.text(p.doc.querySelector('.day h2')), 'আজ');
    // The engine's Bangla locale data says "AM"/"PM": the page says it in Bangla.
    const time = p.rows()[0].querySelector('.time').textContent;
    assert.match(time, /[০-৯]/);
    assert.match(time, /পূর্বাহ্ণ|অপরাহ্ণ/);
    assert.doesNotMatch(time, /[A-Za-z]/);
    assert.equal(p.text('clearAll'), 'সব ইতিহাস মুছুন');
  } finally { p.close(); }
});
