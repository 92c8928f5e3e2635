// The new tab page: its rules on their own, then the page as the browser serves it, driven
// through the host calls it makes and the settings events it receives.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { readFileSync } from 'node:fs';

const ASSETS = new URL('../../assets/', import.meta.url);
const read = (path) => readFileSync(new URL(path, ASSETS), 'utf8');
const HTML = read('pages/newtab.html');
const DICT = JSON.parse(read('data/i18n-bn.json'));
const SCRIPTS = ['pages/prayer.js', 'pages/worship.js', 'ui/bot.js', 'ui/calligraphy.js', 'inject/words.js',
  'pages/newtab-rules.js', 'pages/newtab.js', 'pages/newtab-search.js', 'pages/newtab-tiles.js', 'pages/newtab-cards.js',
  'pages/newtab-welcome.js', 'ui/i18n.js'];
const tick = () => new Promise((r) => setTimeout(r, 0));
const GEOCLUE = 'Location is not available on this computer: the system location service (GeoClue) is not running.';
const settle = async () => { for (let i = 0; i < 10; i++) await tick(); };

// The rules module on its own, as a script without a document.
(0, eval)(read('pages/newtab-rules.js'));
const R = globalThis.VXNewTab;

/* ---------- rules ---------- */

test('the address test opens web addresses and searches everything else', () => {
  const rows = [
    ['file:///etc/passwd', null],
    ['javascript:alert(1)', null],
    ['data:text/html,<b>x</b>', null],
    ['mailto:someone@example.com', null],
    ['about:blank', null],
    ['localhost:8080', 'http://localhost:8080'],
    ['LOCALHOST:3000/app?x=1', 'http://LOCALHOST:3000/app?x=1'],
    ['localhost', 'http://localhost'],
    ['192.168.1.1/admin', 'http://192.168.1.1/admin'],
    ['10.0.0.7:8000', 'http://10.0.0.7:8000'],
    ['example.com', 'https://example.com'],
    ['  example.com/a/b?c#d  ', 'https://example.com/a/b?c#d'],
    ['example.com:8443/x', 'https://example.com:8443/x'],
    ['news.bbc.co.uk.', 'https://news.bbc.co.uk.'],
    ['xn--80ak6aa92e.xn--p1ai', 'https://xn--80ak6aa92e.xn--p1ai'],
    ['HTTP://Example.com', 'HTTP://Example.com'],
    ['https://example.com/path with space', null],
    ['halal recipes', null],
    ['quran', null],
    ['example.c', null],
    ['1.2.3', null],
    ['-bad-.com', null],
    ['', null],
  ];
  for (const [input, want] of rows) assert.equal(R.addressOf(input), want, JSON.stringify(input));
});

test('every engine searches with its strictest safe search and an encoded query', () => {
  const q = 'tafsir & du\'a 100% ﷺ';
  const enc = encodeURIComponent(q);
  assert.equal(R.searchUrl('google', q), 'https://www.google.com/search?q=' + enc + '&safe=active');
  assert.equal(R.searchUrl('bing', q), 'https://www.bing.com/search?q=' + enc + '&adlt=strict');
  assert.equal(R.searchUrl('duckduckgo', q), 'https://duckduckgo.com/?q=' + enc + '&kp=1');
  assert.equal(R.searchUrl('brave', q), 'https://search.brave.com/search?q=' + enc + '&safesearch=strict');
  for (const odd of ['yahoo', '', null, 'constructor', 5]) assert.match(R.searchUrl(odd, 'x'), /^https:\/\/www\.google\.com\/search\?q=x&safe=active$/);
  const u = new URL(R.searchUrl('duckduckgo', q));
  assert.equal(u.searchParams.get('q'), q);
});

test('shortcuts: only web addresses, at most twelve, the defaults when none is saved', () => {
  assert.equal(R.shortcuts(undefined).length, 5);
  assert.equal(R.shortcuts([]).length, 5);
  assert.deepEqual(R.shortcuts([{ url: 'javascript:x' }, { url: 'file:///a' }, null, 'https://x.com']).map((l) => l.url),
    R.DEFAULT_LINKS.map((l) => l.url));
  const mine = [{ title: 'A', url: 'http://a.example' }, { url: 'ftp://b.example' }, { title: 5, url: 'https://c.example/x' }];
  assert.deepEqual(R.shortcuts(mine), [{ title: 'A', url: 'http://a.example' }, { title: '', url: 'https://c.example/x' }]);
  const many = Array.from({ length: 15 }, (_, i) => ({ title: 'S' + i, url: 'https://s' + i + '.example' }));
  assert.equal(R.shortcuts(many).length, 12);

  assert.equal(R.tileName({ title: '  Qur’an  ', url: 'https://quran.com' }), 'Qur’an');
  assert.equal(R.tileName({ title: '', url: 'https://www.Example.org/a' }), 'example.org');
  assert.equal(R.tileLetter({ url: 'https://www.wikipedia.org' }), 'W');
  assert.equal(R.tileLetter({ title: 'ইসলাম', url: 'https://x.example' }), 'ই');
});

test('a new shortcut is an address, parsed and written back without its trailing slash', () => {
  assert.deepEqual(R.newShortcut('', 'www.example.com/'), { link: { title: 'example.com', url: 'https://www.example.com' } });
  assert.deepEqual(R.newShortcut(' Maktaba ', 'HTTPS://Example.com/books/'), { link: { title: 'Maktaba', url: 'https://example.com/books' } });
  assert.deepEqual(R.newShortcut('', 'localhost:8080'), { link: { title: 'localhost', url: 'http://localhost:8080' } });
  assert.equal(R.newShortcut('x'.repeat(60), 'example.com').link.title.length, 40);
  assert.deepEqual(R.newShortcut('x', 'not an address'), { error: 'example' });
  assert.deepEqual(R.newShortcut('x', 'javascript:alert(1)'), { error: 'example' });
  assert.deepEqual(R.newShortcut('x', 'http://'), { error: 'invalid' });
  assert.deepEqual(R.newShortcut('x', 'https://exa[mple.com'), { error: 'invalid' });
});

test('the letter colour is a hash of the host, h = h × 31 + code, unsigned 32-bit, modulo 360', () => {
  const expected = (s) => {
    let h = 0n;
    for (const c of s) h = (h * 31n + BigInt(c.charCodeAt(0))) & 0xffffffffn;
    return Number(h % 360n);
  };
  assert.equal(R.hostHue('a'), 97);
  assert.equal(R.hostHue('ab'), (97 * 31 + 98) % 360);
  for (const host of ['quran.com', 'a-very-long-host-name-that-overflows.example.co.uk', 'mail.google.com', '']) {
    assert.equal(R.hostHue(host), expected(host), host);
  }
});

const at = (h, m, day = 0) => new Date(2026, 5, 20 + day, h, m).getTime();
const times = (day, hhmm) => Object.fromEntries(Object.entries(hhmm).map(([k, [h, m, d = 0]]) => [k, new Date(at(h, m, day + d))]));
// A summer day far north: Isha after midnight.
const SUMMER = { fajr: [2, 40], sunrise: [4, 45], dhuhr: [13, 5], asr: [17, 30], maghrib: [21, 20], isha: [0, 45, 1] };

test('the next prayer: yesterday\'s late Isha, today\'s prayers, then tomorrow\'s Fajr', () => {
  const y = times(-1, SUMMER);
  const d = times(0, SUMMER);
  const n = times(1, SUMMER);
  const rows = [
    ['00:30, yesterday\'s Isha still ahead', at(0, 30), 'isha', 'yesterday', at(0, 45), y.maghrib.getTime()],
    ['00:50, after it', at(0, 50), 'fajr', 'today', at(2, 40), at(0, 45)],
    ['noon', at(12, 0), 'dhuhr', 'today', at(13, 5), at(2, 40)],
    ['21:19', at(21, 19), 'maghrib', 'today', at(21, 20), at(17, 30)],
    ['23:00, Isha tonight', at(23, 0), 'isha', 'today', at(0, 45, 1), at(21, 20)],
  ];
  for (const [what, now, key, day, when, from] of rows) {
    const next = R.nextPrayer(now, y, d, n);
    assert.deepEqual({ key: next.key, day: next.day, at: next.at, from: next.from }, { key, day, at: when, from }, what);
  }
  // An ordinary evening: after Isha, tomorrow's Fajr.
  const plain = { fajr: [4, 0], sunrise: [5, 30], dhuhr: [12, 0], asr: [15, 30], maghrib: [18, 0], isha: [19, 30] };
  const next = R.nextPrayer(at(22, 0), times(-1, plain), times(0, plain), times(1, plain));
  assert.deepEqual([next.key, next.day, next.at, next.from], ['fajr', 'tomorrow', at(4, 0, 1), at(19, 30)]);
  assert.equal(R.progress(next, at(22, 0)), (at(22, 0) - at(19, 30)) / (at(4, 0, 1) - at(19, 30)));
  assert.equal(R.nextPrayer(at(22, 0), null, null, null), null);
});

test('clock, greeting and countdown read as the page shows them', () => {
  const d = (h, m) => new Date(2026, 0, 1, h, m);
  assert.deepEqual(R.clockText(d(7, 5), false), { time: '07:05', ampm: '' });
  assert.deepEqual(R.clockText(d(0, 9), true), { time: '12:09', ampm: 'AM' });
  assert.deepEqual(R.clockText(d(12, 0), true), { time: '12:00', ampm: 'PM' });
  assert.deepEqual(R.clockText(d(23, 59), true), { time: '11:59', ampm: 'PM' });
  assert.deepEqual([4, 5, 11, 12, 16, 17, 20, 21, 23].map(R.greeting), ['Peaceful night', 'Good morning', 'Good morning',
    'Good afternoon', 'Good afternoon', 'Good evening', 'Good evening', 'Good night', 'Good night']);
  assert.deepEqual([0, 999, 1000, 59000, 3599000, 3600000, 36000500].map(R.countdown),
    ['0:00', '0:01', '0:01', '0:59', '59:59', '1:00:00', '10:00:01']);
});

test('the verse changes exactly at local midnight and runs through all six', () => {
  const before = R.verseIndex(new Date(2026, 2, 1, 23, 59, 59, 999));
  assert.equal(R.verseIndex(new Date(2026, 2, 1, 0, 0, 0)), before);
  assert.equal(R.verseIndex(new Date(2026, 2, 2, 0, 0, 0)), (before + 1) % 6);
  const seen = new Set(Array.from({ length: 6 }, (_, i) => R.verseIndex(new Date(2026, 2, 1 + i, 12))));
  assert.equal(seen.size, 6);
  assert.deepEqual(R.VERSES.map((v) => v.ref), ['24:30', '13:28', '94:5', '2:153', '29:45', '17:32']);
});

test('the verses\' Arabic is the built-in text, letter for letter', async () => {
  const text = JSON.parse(readFileSync(new URL('../../node_modules/quran-json/dist/quran.json', import.meta.url), 'utf8'));
  for (const v of R.VERSES) {
    const [s, a] = v.ref.split(':').map(Number);
    assert.equal(v.ar, text[s - 1].verses[a - 1].text, v.ref);
  }
});

test('the protection summary', () => {
  const now = 1_000_000;
  const rows = [
    [{ enabled: false, hideAll: true }, 'off', []],
    [{ pausedUntil: now + 60000, hideAll: true }, 'paused', []],
    [{ pausedUntil: now - 1, hideAll: true }, 'on', ['Everything hidden']],
    [{ hideWomenBody: true, hideWomenFaces: true, hideParts: true, partArms: true, hideMen: true }, 'on', ['Women', 'Parts', 'Men']],
    [{ hideWomenFaces: true, partFeet: true }, 'on', ['Faces', 'Parts']],
    [{ hideParts: false, partChest: true }, 'on', ['Explicit']],
    [{ hideParts: true, partChest: false, partsMen: true }, 'on', ['Explicit']],
    [{}, 'on', ['Explicit']],
    [null, 'on', ['Explicit']],
  ];
  for (const [s, state, words] of rows) {
    const p = R.protection(s, now);
    assert.deepEqual([p.state, [...p.words]], [state, words], JSON.stringify(s));
  }
});

test('PINs must be 4 to 8 digits and typed twice alike', () => {
  assert.equal(R.pinProblem('1234', '1234'), '');
  assert.equal(R.pinProblem('12345678', '12345678'), '');
  for (const bad of ['123', '123456789', '12a4', '', ' 1234']) assert.equal(R.pinProblem(bad, bad), 'The PIN must be 4 to 8 digits (numbers only).', bad);
  assert.equal(R.pinProblem('1234', '1243'), 'The two PINs are different. Please type them again.');
});

/* ---------- the page ---------- */

// Loads the page. `host(cmd, args)`: the bridge's answers (a value, a promise, or an Error to
// reject); every call is recorded in `calls`.
// `now`: the page's clock starts there (milliseconds) instead of at the real time.
function load({ settings = { editionChosen: true }, stats = null, host, geo, storage = {}, now } = {}) {
  const dom = new JSDOM(HTML.replace(/<script[^>]*><\/script>/g, ''), {
    url: 'https://mirevo.localhost/pages/newtab.html', runScripts: 'outside-only', pretendToBeVisual: true,
  });
  const w = dom.window;
  if (now !== undefined) {
    const RealDate = w.Date;
    const offset = now - RealDate.now();
    w.Date = class extends RealDate {
      constructor(...a) { if (a.length) super(...a); else super(RealDate.now() + offset); }
      static now() { return RealDate.now() + offset; }
    };
  }
  const calls = [];
  const record = { settings: JSON.parse(JSON.stringify(settings)) };
  const answer = (cmd, args) => {
    if (host) { const r = host(cmd, args, record); if (r !== undefined) return r; }
    if (cmd === 'getSettings') return JSON.parse(JSON.stringify(record.settings));
    if (cmd === 'setSettings') { Object.assign(record.settings, args); return JSON.parse(JSON.stringify(record.settings)); }
    if (cmd === 'getStats') return stats;
    if (cmd === 'setPin') return { ok: true };
    return null;
  };
  w.VX = { call: (cmd, args) => {
    // Copied into this realm, so records compare with plain objects.
    calls.push({ cmd, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
    const r = answer(cmd, args);
    return r instanceof Error ? Promise.reject(r) : Promise.resolve(r);
  } };
  for (const [k, v] of Object.entries(storage)) w.localStorage.setItem(k, v);
  w.matchMedia = (q) => ({ matches: /reduce/.test(q), media: q });
  w.fetch = async (url) => {
    const path = new URL(url, w.location.href).pathname;
    if (path === '/data/i18n-bn.json') return { ok: true, status: 200, json: async () => DICT };
    return { ok: false, status: 404, json: async () => { throw new Error('404'); } };
  };
  if (geo !== undefined) Object.defineProperty(w.navigator, 'geolocation', { value: geo, configurable: true });
  for (const f of SCRIPTS) w.eval(read(f) + '\n//# sourceURL=' + f);
  const went = [];
  w.VXNewTabPage.nav.go = (url) => went.push(url);
  w.document.dispatchEvent(new w.Event('DOMContentLoaded'));
  const $ = (id) => w.document.getElementById(id);
  const text = (el) => (typeof el === 'string' ? $(el) : el).textContent.replace(/\s+/g, ' ').trim();
  const shown = (id) => !$(id).hidden && !$(id).closest('[hidden]');
  const key = (el, k, opts = {}) => el.dispatchEvent(new w.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...opts }));
  const patches = () => calls.filter((c) => c.cmd === 'setSettings').map((c) => c.args);
  const search = async (q) => { $('searchInput').value = q; $('searchForm').dispatchEvent(new w.Event('submit', { cancelable: true })); await settle(); };
  return { w, $, text, shown, key, calls, patches, went, search, record,
    ready: async () => { await w.VXNewTabPage.ready; await settle(); }, close: () => w.close() };
}

test('search: addresses open, words search safely, a file address is searched for, empty input does nothing', async () => {
  const p = load({ settings: { editionChosen: true, searchEngine: 'bing' } });
  await p.ready();
  assert.equal(p.w.document.activeElement, p.$('searchInput'));
  await p.search('   ');
  await p.search('localhost:8080');
  await p.search('192.168.0.1/router');
  await p.search('quran.com/2');
  await p.search('file:///C:/secret.txt');
  await p.search('halal recipes');
  assert.deepEqual(p.went, ['http://localhost:8080', 'http://192.168.0.1/router', 'https://quran.com/2',
    'https://www.bing.com/search?q=' + encodeURIComponent('file:///C:/secret.txt') + '&adlt=strict',
    'https://www.bing.com/search?q=halal%20recipes&adlt=strict']);
  assert.equal(p.text('searchNote'), 'SafeSearch enforced on Bing');
  p.close();
});

test('an obscene word is taken out of the box with a notice, and nothing is searched', async () => {
  const p = load();
  await p.ready();
  let inputs = 0;
  p.$('searchInput').addEventListener('input', () => inputs++);
  await p.search('free porn videos');
  assert.deepEqual(p.went, []);
  assert.doesNotMatch(p.$('searchInput').value, /porn/);
  assert.equal(inputs, 1);
  assert.equal(p.shown('notice'), true);
  assert.equal(p.text('notice'), 'That word is not allowed. Guard your tongue as you guard your gaze.');
  await new Promise((r) => setTimeout(r, 3100));
  assert.equal(p.shown('notice'), false, 'the notice goes after 3 s');
  p.close();

  const off = load({ settings: { editionChosen: true, filterWords: false } });
  await off.ready();
  await off.search('free porn videos');
  assert.equal(off.went.length, 1, 'with the word filter off the search goes ahead');
  off.close();
});

test('the engine menu is driven by the keyboard and saves the choice', async () => {
  const p = load();
  await p.ready();
  const btn = p.$('engineBtn');
  const menu = p.$('engineMenu');
  const items = [...menu.children];
  assert.deepEqual(items.map((i) => i.dataset.engine), ['google', 'bing', 'duckduckgo', 'brave']);
  assert.deepEqual(items.map((i) => i.getAttribute('role')), Array(4).fill('menuitemradio'));
  p.key(btn, 'ArrowDown');
  assert.equal(menu.hidden, false);
  assert.equal(btn.getAttribute('aria-expanded'), 'true');
  assert.equal(p.w.document.activeElement, items[0], 'the chosen engine has focus');
  p.key(items[0], 'ArrowUp');
  assert.equal(p.w.document.activeElement, items[3], 'Arrow Up wraps');
  p.key(items[3], 'ArrowDown');
  assert.equal(p.w.document.activeElement, items[0], 'Arrow Down wraps');
  p.key(items[0], 'End');
  assert.equal(p.w.document.activeElement, items[3]);
  p.key(items[3], 'Home');
  assert.equal(p.w.document.activeElement, items[0]);
  p.key(items[0], 'Escape');
  assert.equal(menu.hidden, true);
  assert.equal(p.w.document.activeElement, btn, 'Escape returns to the button');

  btn.click();
  p.w.document.body.click();
  assert.equal(menu.hidden, true, 'a click outside closes it');

  btn.click();
  items[2].click();
  await settle();
  assert.deepEqual(p.patches(), [{ searchEngine: 'duckduckgo' }]);
  assert.equal(items[2].getAttribute('aria-checked'), 'true');
  assert.equal(items[0].getAttribute('aria-checked'), 'false');
  assert.equal(p.text('searchNote'), 'SafeSearch enforced on DuckDuckGo');
  assert.equal(btn.getAttribute('aria-label'), 'Search engine: DuckDuckGo');
  await p.search('x');
  assert.deepEqual(p.went, ['https://duckduckgo.com/?q=x&kp=1']);
  p.close();
});

test('shortcuts: tiles with site icons or letters, prewarmed, removed and added; none to add at twelve', async () => {
  const saved = [{ title: 'Maktaba', url: 'https://www.maktaba.example/books' }, { title: '', url: 'https://sunnah.com' },
    { title: 'Bad', url: 'javascript:alert(1)' }];
  const p = load({ settings: { editionChosen: true, quickLinks: saved } });
  await p.ready();
  const tiles = () => [...p.$('tiles').querySelectorAll('.tile:not(.tile-add)')];
  assert.deepEqual(tiles().map((t) => p.text(t.querySelector('.tile-name'))), ['Maktaba', 'sunnah.com']);
  const first = tiles()[0];
  assert.equal(first.querySelector('a').getAttribute('href'), 'https://www.maktaba.example/books');
  assert.equal(first.querySelector('img').getAttribute('src'), '/favicon/maktaba.example');
  assert.equal(first.querySelector('.tile-icon').style.getPropertyValue('--tile-bg'), 'hsl(' + R.hostHue('maktaba.example') + ' 52% 42%)');
  assert.equal(p.text(first.querySelector('.tile-letter')), 'M');
  assert.equal(first.querySelector('.tile-remove').getAttribute('aria-label'), 'Remove Maktaba');
  // An icon that fails to load leaves the letter.
  first.querySelector('img').dispatchEvent(new p.w.Event('error'));
  assert.equal(first.querySelector('img'), null);
  assert.deepEqual(p.calls.filter((c) => c.cmd === 'prewarm').at(-1).args, { urls: ['https://www.maktaba.example/books', 'https://sunnah.com'] });

  first.querySelector('.tile-remove').click();
  await settle();
  assert.deepEqual(p.patches().at(-1), { quickLinks: [{ title: '', url: 'https://sunnah.com' }] });
  assert.deepEqual(p.calls.filter((c) => c.cmd === 'prewarm').at(-1).args, { urls: ['https://sunnah.com'] });

  // The dialog: errors in words, then a normalised shortcut at the end.
  p.$('addTile').click();
  assert.equal(p.shown('linkDialog'), true);
  assert.equal(p.w.document.activeElement, p.$('linkName'));
  const submit = () => p.$('linkForm').dispatchEvent(new p.w.Event('submit', { cancelable: true }));
  p.$('linkUrl').value = 'just words';
  submit();
  assert.equal(p.text('linkError'), 'Enter a valid address, like quran.com');
  p.$('linkUrl').value = 'http://';
  submit();
  assert.equal(p.text('linkError'), 'That address is not valid.');
  p.$('linkUrl').value = 'www.islamqa.info/';
  submit();
  await settle();
  assert.equal(p.shown('linkDialog'), false);
  assert.deepEqual(p.patches().at(-1), { quickLinks: [{ title: '', url: 'https://sunnah.com' }, { title: 'islamqa.info', url: 'https://www.islamqa.info' }] });
  assert.equal(tiles().at(-1).classList.contains('new'), true);
  assert.equal(p.w.document.activeElement, tiles().at(-1).querySelector('a'));

  // Escape and the backdrop close it without adding anything; focus goes back where it was.
  p.$('addTile').focus();
  p.$('addTile').click();
  p.key(p.$('linkName'), 'Escape');
  assert.equal(p.shown('linkDialog'), false);
  assert.equal(p.w.document.activeElement, p.$('addTile'));
  p.$('addTile').click();
  p.$('linkDialog').click();
  assert.equal(p.shown('linkDialog'), false);
  p.close();

  const twelve = Array.from({ length: 12 }, (_, i) => ({ title: 'S' + i, url: 'https://s' + i + '.example' }));
  const full = load({ settings: { editionChosen: true, quickLinks: twelve } });
  await full.ready();
  assert.equal(full.$('tiles').children.length, 12);
  assert.equal(full.$('addTile'), null);
  full.close();
});

test('the prayer card: a place to set, the six times, and the location asked once', async () => {
  const positions = [];
  const geo = { getCurrentPosition: (ok, fail, opts) => positions.push({ ok, fail, opts: { ...opts } }) };
  // At a fixed moment, so that the next prayer and its countdown do not depend on when the test runs.
  const p = load({ settings: { editionChosen: true, prayer: { lat: null, lng: null, city: 'Old town', method: 'isna', asr: 'standard' } }, geo,
    now: new Date(2026, 5, 20, 10, 30).getTime() });
  await p.ready();
  assert.equal(p.shown('prayerEmpty'), true);
  assert.equal(p.text('prayerSub'), 'ISNA (North America)');
  assert.equal(p.shown('nextChip'), false);
  p.$('locateBtn').click();
  assert.equal(p.text('locateMsg'), 'Detecting your location…');
  assert.deepEqual(positions[0].opts, { enableHighAccuracy: false, timeout: 15000, maximumAge: 600000 });
  positions[0].fail({ code: 1 });
  await settle();
  assert.equal(p.text('locateMsg'), 'Permission denied — enter your location in settings instead.');
  p.$('locateBtn').click();
  positions[1].fail({ code: 3, message: 'Timeout expired' });
  await settle();
  assert.equal(p.text('locateMsg'), 'Could not detect your location. Try again or enter it in settings.');
  // The browser's own reason for an unavailable position says more than the generic line.
  p.$('locateBtn').click();
  positions[2].fail({ code: 2, message: GEOCLUE });
  await settle();
  assert.equal(p.text('locateMsg'), GEOCLUE + ' You can enter your location in settings instead.');
  p.$('locateBtn').click();
  positions[3].ok({ coords: { latitude: 23.810332, longitude: 90.412518 } });
  await settle();
  assert.deepEqual(p.patches().at(-1), { prayer: { lat: 23.8103, lng: 90.4125, city: '', method: 'isna', asr: 'standard' } });
  assert.equal(p.shown('prayerTimes'), true);
  assert.equal(p.text('prayerSub'), '23.81°, 90.41° · ISNA (North America)');
  const rows = [...p.$('prayerList').children];
  assert.deepEqual(rows.map((r) => p.text(r.querySelector('.prayer-name'))), ['Fajr', 'Sunrise', 'Dhuhr', 'Asr', 'Maghrib', 'Isha']);
  assert.deepEqual(rows.map((r) => r.querySelector('.prayer-ar').textContent), ['الفجر', 'الشروق', 'الظهر', 'العصر', 'المغرب', 'العشاء']);
  assert.ok(rows.filter((r) => r.classList.contains('next')).length <= 1);
  assert.match(p.text('prayerNextLabel'), /^(Fajr|Dhuhr|Asr|Maghrib|Isha)( \(tomorrow\))? in$/);
  assert.match(p.text('prayerCountdown'), /^(\d+:)?\d{1,2}:\d\d$/);
  assert.equal(p.shown('nextChip'), true);
  assert.equal(p.text('nextChipLabel'), p.text('prayerNextLabel'));
  p.close();

  const named = load({ settings: { editionChosen: true, prayer: { lat: 21.4225, lng: 39.8262, city: 'Makkah', method: 'makkah', asr: 'hanafi' } } });
  await named.ready();
  assert.equal(named.text('prayerSub'), 'Makkah · Hanafi Asr');
  assert.equal(named.$('prayerSub').title, 'Umm al-Qura University, Makkah');
  named.close();
  const egypt = load({ settings: { editionChosen: true, prayer: { lat: 30.04, lng: 31.24, method: 'makkah' } } });
  await egypt.ready();
  assert.equal(egypt.text('prayerSub'), '30.04°, 31.24° · Umm al-Qura University');
  egypt.close();

  const none = load({ geo: null });
  await none.ready();
  none.$('locateBtn').click();
  await settle();
  assert.equal(none.text('locateMsg'), 'Location is not available. Enter it in settings.');
  none.close();
});

test('the status chip and the privacy report', async () => {
  const stats = { scanned: 15234, hidden: 412, blocked: 57, adsBlocked: 12840, linksCleaned: 0, httpsUpgraded: 88, fakeStopped: 2,
    today: { hidden: 14, blocked: 3, adsBlocked: 611 } };
  const p = load({ settings: { editionChosen: true, hideWomenFaces: true, hideParts: true, partLegs: true }, stats });
  await p.ready();
  assert.equal(p.text('statusText'), 'Protected · Faces · Parts');
  assert.equal(p.text('statusFigures'), '412 hidden · 12.9K blocked');
  assert.equal(p.$('statusChip').title, 'Images scanned: 15.2K\nHidden: 412\nSites blocked: 57\nAds blocked: 12.8K\n— open settings');
  assert.equal(p.$('statusChip').getAttribute('href'), '/pages/settings.html#protection');
  const tile = (k) => p.$('privTiles').querySelector(`[data-key="${k}"]`);
  assert.equal(p.text(tile('adsBlocked').querySelector('.priv-value')), '611');
  assert.equal(p.text(tile('adsBlocked').querySelector('.priv-label')), 'Ads and trackers stopped');
  assert.equal(tile('linksCleaned').classList.contains('zero'), true);
  assert.equal(p.text('privacySub'), 'What Mirevo stopped for you today');
  p.$('privAll').click();
  assert.equal(p.text(tile('adsBlocked').querySelector('.priv-value')), '12.8K');
  assert.equal(tile('fakeStopped').classList.contains('zero'), false);
  assert.equal(p.text('privacySub'), 'What Mirevo has stopped for you so far');
  assert.equal(p.w.localStorage.getItem('vx-nt-privacy'), 'all');
  assert.equal(p.text('privacyFoot'), 'Everything here was worked out on this PC. Nothing is sent anywhere.');

  p.w.dispatchEvent(new p.w.CustomEvent('vx-settings', { detail: { enabled: false } }));
  assert.equal(p.text('statusText'), 'Protection off');
  assert.equal(p.$('statusChip').dataset.state, 'off');
  assert.equal(p.text('privacyFoot'), 'The image filter is off; site, ad and tracker protection still work.');
  p.w.dispatchEvent(new p.w.CustomEvent('vx-settings', { detail: { enabled: true, pausedUntil: Date.now() + 3600000 } }));
  assert.match(p.text('statusText'), /^Paused until \d{1,2}:\d\d/);
  p.close();

  // The report remembers its period; statistics that fail leave the chip without figures.
  const q = load({ storage: { 'vx-nt-privacy': 'all' }, host: (cmd) => (cmd === 'getStats' ? new Error('gone') : undefined) });
  await q.ready();
  assert.equal(q.$('privAll').getAttribute('aria-pressed'), 'true');
  assert.equal(q.shown('statusFigures'), false);
  assert.equal(q.$('statusChip').title, 'Open protection settings');
  q.close();
});

test('pills show one group of cards, remember it, and leave out groups with nothing to show', async () => {
  const p = load({ storage: { 'vx-nt-group': 'dhikr' } });
  await p.ready();
  const cards = [...p.$('cards').children];
  const visible = () => cards.filter((c) => !c.hidden && !c.classList.contains('filtered-out')).map((c) => c.id);
  assert.deepEqual(visible(), ['dhikrCard']);
  assert.equal(p.$('cards').classList.contains('single'), true);
  const pill = (g) => p.$('pills').querySelector(`[data-group="${g}"]`);
  assert.equal(pill('qibla').hidden, true, 'no place saved: no qibla');
  pill('privacy').click();
  assert.deepEqual(visible(), ['privacyCard']);
  assert.equal(pill('privacy').getAttribute('aria-pressed'), 'true');
  assert.equal(p.w.localStorage.getItem('vx-nt-group'), 'privacy');
  pill('all').click();
  assert.ok(visible().includes('prayerCard') && visible().includes('verseCard') && visible().includes('privacyCard'));
  assert.equal(p.$('cards').classList.contains('single'), false);
  // Cards hidden for themselves keep their own `hidden`; the filter never uses it.
  p.w.dispatchEvent(new p.w.CustomEvent('vx-settings', { detail: { showAyah: false } }));
  await settle();
  assert.equal(p.$('verseCard').hidden, true);
  assert.equal(pill('quran').hidden, true);
  p.close();
});

test('the verse, the worship cards and settings that change elsewhere', async () => {
  const p = load({ settings: { editionChosen: true, theme: 'light', prayer: { lat: 51.5072, lng: -0.1276, method: 'mwl' } } });
  await p.ready();
  assert.equal(p.w.document.documentElement.dataset.theme, 'light');
  const v = R.VERSES[R.verseIndex(new Date())];
  assert.equal(p.$('verseAr').textContent, v.ar);
  assert.equal(p.text('verseEn'), '“' + v.en + '”');
  assert.equal(p.text('verseRef'), "Qur'an " + v.ref);
  // The worship module draws into this page's markup.
  assert.equal(p.shown('qiblaCard'), true);
  assert.equal(p.text('qiblaDeg'), '119° ESE');
  assert.match(p.$('qiblaArrow').style.transform, /^rotate\(119deg\)$/);
  p.$('dhikrTarget').querySelector('[data-target="99"]').click();
  p.$('dhikrTap').click();
  assert.equal(p.text('dhikrCount'), '1');
  assert.equal(p.text('dhikrHint'), '98 to go');
  assert.equal(p.$('dhikrTarget').querySelector('[data-target="99"]').getAttribute('aria-pressed'), 'true');

  p.w.dispatchEvent(new p.w.CustomEvent('vx-settings', { detail: { theme: 'dark', showPrayer: false, prayer: {} } }));
  await settle();
  assert.equal(p.w.document.documentElement.dataset.theme, 'dark');
  assert.equal(p.shown('prayerCard'), false);
  assert.equal(p.shown('qiblaCard'), false);
  assert.equal(p.shown('nextChip'), false);
  p.close();
});

test('opened without the bridge, the page says its figures are samples', async () => {
  const dom = new JSDOM(HTML.replace(/<script[^>]*><\/script>/g, ''), {
    url: 'https://mirevo.localhost/pages/newtab.html', runScripts: 'outside-only', pretendToBeVisual: true,
  });
  const w = dom.window;
  w.matchMedia = (q) => ({ matches: /reduce/.test(q), media: q });
  for (const f of SCRIPTS) w.eval(read(f));
  w.document.dispatchEvent(new w.Event('DOMContentLoaded'));
  await w.VXNewTabPage.ready;
  await settle();
  const note = w.document.getElementById('standaloneNote');
  assert.equal(note.hidden, false);
  assert.equal(note.textContent, 'Opened outside Mirevo: this page shows sample data and saves nothing.');
  assert.match(w.document.getElementById('statusFigures').textContent, /hidden/);
  w.close();
  const p = load();
  await p.ready();
  assert.equal(p.shown('standaloneNote'), false, 'with the bridge there is no note');
  p.close();
});

test('a host that fails: defaults at start, the local change kept', async () => {
  const p = load({ host: (cmd) => (cmd === 'getSettings' || cmd === 'setSettings' ? new Error('no bridge') : undefined) });
  await p.ready();
  assert.equal(p.shown('welcome'), false, 'the defaults do not open the welcome');
  assert.equal(p.text('searchNote'), 'SafeSearch enforced on Google');
  assert.equal(p.$('tiles').children.length, 6, 'five default shortcuts and the add tile');
  p.$('engineBtn').click();
  p.$('engineMenu').children[3].click();
  await settle();
  assert.equal(p.text('searchNote'), 'SafeSearch enforced on Brave');
  await p.search('x');
  assert.deepEqual(p.went, ['https://search.brave.com/search?q=x&safesearch=strict']);
  p.close();
});

test('the welcome: who, place, PIN and look, saved in one patch; skipping keeps the look', async () => {
  const pins = [];
  const p = load({ settings: { editionChosen: false, theme: 'light' },
    host: (cmd, args) => (cmd === 'setPin' ? (pins.push({ ...args }), pins.length === 1 ? { ok: false, error: 'A PIN is already set.' } : { ok: true }) : undefined),
    geo: { getCurrentPosition: (ok) => ok({ coords: { latitude: 1.23456, longitude: 103.87654 } }) } });
  await p.ready();
  assert.equal(p.shown('welcome'), true);
  assert.equal(p.w.VXWelcome.step, 0);
  p.$('welcome').querySelector('[data-who="child"]').click();
  assert.equal(p.w.VXWelcome.step, 1);
  assert.equal(p.text('welcomeNext'), 'Skip for now');
  p.$('welcomeLocate').click();
  await settle();
  assert.equal(p.text('welcomeLocateMsg'), 'Done! Prayer times are set for your location.');
  assert.equal(p.text('welcomeNext'), 'Next');
  p.$('welcomeNext').click();
  assert.equal(p.w.VXWelcome.step, 2);
  assert.match(p.text('pinExplain'), /^Recommended: set a PIN/);
  assert.equal(p.text('welcomeNext'), 'Skip (not recommended)');
  const pin = (a, b) => { p.$('pin1').value = a; p.$('pin2').value = b; p.$('pinSave').click(); };
  pin('12', '12');
  assert.equal(p.text('pinMsg'), 'The PIN must be 4 to 8 digits (numbers only).');
  pin('1234', '4321');
  assert.equal(p.text('pinMsg'), 'The two PINs are different. Please type them again.');
  assert.equal(pins.length, 0);
  pin('2468', '2468');
  await settle();
  assert.equal(p.text('pinMsg'), 'A PIN is already set.', 'the host\'s own words');
  pin('2468', '2468');
  await settle();
  assert.deepEqual(pins.at(-1), { current: '', pin: '2468' });
  assert.equal(p.text('pinMsg'), 'PIN saved.');
  await new Promise((r) => setTimeout(r, 750));
  assert.equal(p.w.VXWelcome.step, 3);
  const dark = p.$('welcome').querySelector('[data-look="dark"]');
  dark.dispatchEvent(new p.w.Event('pointerenter'));
  assert.equal(p.w.document.documentElement.dataset.theme, 'dark', 'previewed');
  dark.dispatchEvent(new p.w.Event('pointerleave'));
  assert.equal(p.w.document.documentElement.dataset.theme, 'light');
  dark.click();
  await settle();
  assert.equal(p.shown('welcome'), false);
  assert.deepEqual(p.patches().at(-1), { ...R.PRESETS.child, theme: 'dark', editionChosen: true });
  assert.equal(p.w.document.documentElement.dataset.theme, 'dark');
  p.close();

  const skip = load({ settings: { editionChosen: false, theme: 'light' } });
  await skip.ready();
  skip.$('welcomeSkip').click();
  await settle();
  assert.deepEqual(skip.patches(), [{ theme: 'light', editionChosen: true }]);
  assert.equal(skip.shown('welcome'), false);
  skip.close();

  // Only exactly false opens it.
  for (const editionChosen of [true, undefined, 0]) {
    const q = load({ settings: { editionChosen } });
    await q.ready();
    assert.equal(q.shown('welcome'), false, String(editionChosen));
    q.close();
  }
});

test('the welcome says why a location could not be found, in the reader\'s language', async () => {
  const fails = [];
  const p = load({ settings: { editionChosen: false, language: 'bn' },
    geo: { getCurrentPosition: (ok, fail) => fail(fails.shift()) } });
  await p.ready();
  // The switch shows the language the page opened in, although its words came after the welcome.
  const pressed = () => [...p.$('welcome').querySelectorAll('[data-lang]')].filter((b) => b.getAttribute('aria-pressed') === 'true')
    .map((b) => b.dataset.lang);
  assert.deepEqual(pressed(), ['bn']);
  p.$('welcome').querySelector('[data-who="family"]').click();
  fails.push({ code: 3, message: 'Timeout expired' }, { code: 2, message: '  ' + GEOCLUE + '\n' });
  p.$('welcomeLocate').click();
  await settle();
  assert.equal(p.text('welcomeLocateMsg'),
    DICT["Could not find your location (the computer's location service may be off). You can set it later in Settings."]);
  p.$('welcomeLocate').click();
  await settle();
  assert.equal(p.text('welcomeLocateMsg'), DICT[GEOCLUE] + ' ' + DICT['You can set it later in Settings.']);
  assert.equal(p.text('welcomeNext'), DICT['Skip for now'], 'a failure leaves the step to be skipped');
  p.w.VXI18n.apply('en');
  await settle();
  assert.equal(p.text('welcomeLocateMsg'), GEOCLUE + ' You can set it later in Settings.');
  assert.deepEqual(pressed(), ['en']);
  p.close();
});

test('the family PIN step, and the language switch saves at once', async () => {
  const p = load({ settings: { editionChosen: false } });
  await p.ready();
  p.$('welcomeNext').click();
  p.$('welcomeNext').click();
  assert.match(p.text('pinExplain'), /^Optional: set a PIN if children also use this PC/);
  assert.equal(p.text('welcomeNext'), 'No PIN');
  p.$('pin1').value = '12ab34';
  p.$('pin1').dispatchEvent(new p.w.Event('input'));
  assert.equal(p.$('pin1').value, '1234', 'digits only');
  p.$('welcome').querySelector('[data-lang="bn"]').click();
  await settle();
  assert.deepEqual(p.patches(), [{ language: 'bn' }]);
  assert.equal(p.w.document.documentElement.lang, 'bn');
  assert.equal(p.text('welcomeNext'), DICT['No PIN']);
  assert.equal(p.text('pinExplain'), DICT['Optional: set a PIN if children also use this PC. Then only a parent can turn protection off, allow a blocked site or reveal a picture.']);
  p.close();
});

test('Bangla: composed texts are written again in Bangla, and back in English', async () => {
  const p = load({ settings: { editionChosen: true, language: 'bn', searchEngine: 'brave', quickLinks: [{ title: 'Maktaba', url: 'https://m.example' }],
    prayer: { lat: 51.5072, lng: -0.1276, method: 'mwl' } }, stats: { hidden: 3, blocked: 1, adsBlocked: 1 } });
  await p.ready();
  assert.equal(p.text('searchNote'), DICT['SafeSearch enforced on'] + ' Brave');
  // The worship cards' own sentences and numbers too.
  assert.equal(p.text('qiblaDeg'), '১১৯° ESE');
  assert.equal(p.text('dhikrHint'), DICT['{n} to go'].replace('{n}', '৩৩'));
  assert.ok(p.$('calendarList').children.length > 0);
  const when = [...p.$('calendarList').querySelectorAll('.cal-when')].map((e) => p.text(e));
  assert.ok(when.every((x) => !/[0-9]|days|today|tomorrow/.test(x)), when.join(' | '));
  assert.equal(p.text('greeting').startsWith(DICT['Assalamu alaikum'] + ' — '), true);
  assert.equal(p.$('searchInput').placeholder, DICT['Search safely or type a URL']);
  assert.equal(p.$('tiles').querySelector('.tile-remove').getAttribute('aria-label'), DICT.Remove + ' Maktaba');
  assert.match(p.text('statusFigures'), /^৩ /);
  // Prayer times with the time of day in Bangla, not the engine's "AM"/"PM".
  const times = [...p.w.document.querySelectorAll('.prayer-time')].map((e) => p.text(e));
  assert.ok(times.length >= 5 && times.every((x) => /[০-৯]/.test(x) && /পূর্বাহ্ণ|অপরাহ্ণ/.test(x) && !/[A-Za-z]/.test(x)), times.join(' | '));
  p.w.dispatchEvent(new p.w.CustomEvent('vx-settings', { detail: { language: 'en' } }));
  await settle();
  assert.equal(p.text('searchNote'), 'SafeSearch enforced on Brave');
  assert.equal(p.$('searchInput').placeholder, 'Search safely or type a URL');
  assert.equal(p.text('statusFigures'), '3 hidden · 2 blocked');
  assert.equal(p.text('qiblaDeg'), '119° ESE');
  assert.equal(p.text('dhikrHint'), '33 to go');
  p.close();
});
