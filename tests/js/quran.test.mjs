// The Qur'an reader as the browser serves it: the built-in Arabic, the online translation and
// recitation, and what the reader sees when either is missing.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildQuranText } from '../../tools/quran/quran-data.mjs';

const ROOT = fileURLToPath(new URL('../../', import.meta.url));
const read = (path) => readFileSync(join(ROOT, 'assets', path), 'utf8');
const HTML = read('pages/quran.html');
const DICT = JSON.parse(read('data/i18n-bn.json'));
const NM = join(ROOT, 'node_modules');
const QURAN = buildQuranText({
  text: JSON.parse(readFileSync(join(NM, 'quran-json/dist/quran.json'), 'utf8')),
  chapters: JSON.parse(readFileSync(join(NM, 'quran-json/dist/chapters/en/index.json'), 'utf8')),
  meta: await import(join(NM, 'quran-meta/dist/hafs.js')),
});
const SERVICE = 'https://api.alquran.cloud/v1';
const tick = () => new Promise((r) => setTimeout(r, 0));
const settle = async () => { for (let i = 0; i < 12; i++) await tick(); };

// A service reply for one surah in the shape the service gives: three editions whose verses have
// `text`, and `audio` on the recitation. `audio(v)` gives each verse's address.
function editionsReply(n, lang, audio = (v) => `https://cdn.example/alafasy/${n}/${v}.mp3`) {
  const count = QURAN.surahs[n - 1].ayahs.length;
  const verses = (f) => Array.from({ length: count }, (_, i) => ({ number: i + 1, numberInSurah: i + 1, ...f(i + 1) }));
  return {
    code: 200, status: 'OK',
    data: [
      { number: n, edition: { identifier: 'quran-uthmani' }, ayahs: verses((v) => ({ text: `service ar ${n}:${v}` })) },
      { number: n, edition: { identifier: lang === 'bn' ? 'bn.bengali' : 'en.sahih' }, ayahs: verses((v) => ({ text: `${lang} ${n}:${v}` })) },
      { number: n, edition: { identifier: 'ar.alafasy' }, ayahs: verses((v) => ({ text: 'x', audio: audio(v) })) },
    ],
  };
}

// Loads the page. `service(url)`: the reply for a service address (an object, an Error for a
// network failure, or a promise); `builtIn`: what /data/quran-ar.json answers.
function load({ service = () => new Error('offline'), builtIn = QURAN, settings = { theme: 'dark', language: 'en' },
  stored = null, play = () => Promise.resolve() } = {}) {
  const dom = new JSDOM(HTML.replace(/<script[^>]*><\/script>/g, ''), {
    url: 'https://mirevo.localhost/pages/quran.html', runScripts: 'outside-only', pretendToBeVisual: true,
  });
  const w = dom.window;
  const fetched = [];
  const played = [];
  w.VX = { call: (cmd) => Promise.resolve(cmd === 'getSettings' ? settings : null) };
  w.matchMedia = (q) => ({ matches: /reduce/.test(q), media: q });
  w.HTMLElement.prototype.scrollIntoView = function () { this.dataset.scrolled = '1'; };
  w.scrollTo = () => {};
  w.HTMLMediaElement.prototype.play = function () { played.push(this.src); return play(this.src); };
  w.HTMLMediaElement.prototype.pause = function () {};
  if (stored !== null) w.localStorage.setItem('vx-quran-last', stored);
  w.fetch = async (url, init) => {
    fetched.push({ url: String(url), init });
    const u = new URL(url, w.location.href);
    let body;
    if (u.href.startsWith(SERVICE)) body = await service(u.href);
    else if (u.pathname === '/data/quran-ar.json') body = builtIn;
    else if (u.pathname === '/data/i18n-bn.json') body = DICT;
    else body = new Error('404');
    if (body instanceof Error) {
      if (body.message === 'offline') throw new TypeError('Failed to fetch');
      return { ok: false, status: 404, json: async () => { throw body; } };
    }
    return { ok: true, status: 200, json: async () => JSON.parse(JSON.stringify(body)) };
  };
  for (const f of ['ui/bot.js', 'pages/quran.js', 'ui/i18n.js']) w.eval(read(f) + '\n//# sourceURL=' + f);
  w.document.dispatchEvent(new w.Event('DOMContentLoaded'));
  const $ = (id) => w.document.getElementById(id);
  const verses = () => [...$('verses').children];
  const text = (el) => el.textContent.replace(/\s+/g, ' ').trim();
  const choose = (n) => { $('surahSelect').value = String(n); $('surahSelect').dispatchEvent(new w.Event('change')); };
  return { w, $, verses, text, choose, fetched, played, ready: async () => { await w.VXQuran.ready; await settle(); } };
}

test('offline, surah 2 shows all 286 verses in Arabic with the offline note and nothing to play', async () => {
  const p = load({ stored: '2' });
  await p.ready();
  assert.equal(p.verses().length, 286);
  assert.equal(p.verses()[254].querySelector('.verse-ar').textContent, QURAN.surahs[1].ayahs[254]);
  assert.equal(p.verses()[254].querySelector('.verse-ar').lang, 'ar');
  assert.equal(p.text(p.verses()[254].querySelector('.verse-ref')), '2:255');
  assert.equal(p.w.document.querySelectorAll('.play, .verse-tr').length, 0);
  assert.equal(p.$('playAll').disabled, true);
  assert.match(p.text(p.$('status')), /^No internet connection: showing the Arabic text\./);
  assert.equal(p.text(p.$('surahTitle')), 'البقرة · Al-Baqarah');
  assert.equal(p.text(p.$('surahLine')), 'The Cow · 286 ayahs · Medinan');
  assert.equal(p.$('basmala').hidden, false);
  assert.equal(p.$('surahSelect').options.length, 114);
  assert.equal(p.text(p.$('surahSelect').options[1]), '2. Al-Baqarah — The Cow (286)');
});

test('online, each verse gets its translation and Play button; the editions are asked for once', async () => {
  const p = load({ service: (url) => editionsReply(Number(/surah\/(\d+)/.exec(url)[1]), 'en') });
  await p.ready();
  const ask = p.fetched.filter((f) => f.url.startsWith(SERVICE));
  assert.deepEqual(ask.map((f) => f.url), [SERVICE + '/surah/1/editions/quran-uthmani,en.sahih,ar.alafasy']);
  assert.equal(ask[0].init.cache, 'force-cache');
  assert.equal(p.verses().length, 7);
  // The Arabic stays the built-in text; the service's Arabic is only a stand-in.
  assert.equal(p.verses()[0].querySelector('.verse-ar').textContent, QURAN.surahs[0].ayahs[0]);
  assert.equal(p.text(p.verses()[6].querySelector('.verse-tr')), 'en 1:7');
  assert.equal(p.verses().filter((li) => li.querySelector('.play')).length, 7);
  assert.equal(p.text(p.$('status')), '');
  assert.equal(p.$('playAll').disabled, false);
  assert.equal(p.$('basmala').hidden, true, 'Al-Fatihah opens with the Basmala as its first verse');
  assert.equal(p.w.localStorage.getItem('vx-quran-last'), '1');
  p.choose(2);
  p.choose(1);
  await settle();
  assert.equal(p.fetched.filter((f) => f.url.includes('/surah/1/')).length, 1, 'surah 1 came from the cache');
});

test('the stored surah opens within 1 to 114', async () => {
  for (const [stored, want] of [['300', 114], ['abc', 1], ['', 1], ['0', 1], ['-4', 1], ['7', 7], ['9.5', 9]]) {
    const p = load({ stored });
    assert.equal(p.w.VXQuran.lastSurah(stored), want, stored);
    await p.ready();
    assert.equal(p.$('surahSelect').value, String(want), stored);
    assert.equal(p.verses().length, QURAN.surahs[want - 1].ayahs.length, stored);
    p.w.close();
  }
});

test('choosing surah 2 and quickly surah 3 shows surah 3 only', async () => {
  const pending = [];
  const p = load({ service: (url) => new Promise((resolve) => pending.push({ url, resolve })) });
  await settle();
  pending.shift().resolve(editionsReply(1, 'en'));
  await settle();
  p.choose(2);
  p.choose(3);
  await settle();
  const [two, three] = pending;
  three.resolve(editionsReply(3, 'en'));
  await settle();
  two.resolve(editionsReply(2, 'en'));
  await settle();
  assert.equal(p.verses().length, 200);
  assert.equal(p.text(p.verses()[0].querySelector('.verse-tr')), 'en 3:1');
  assert.match(p.text(p.$('surahTitle')), /Ali 'Imran/);
  assert.equal(p.w.localStorage.getItem('vx-quran-last'), '3');
});

test('Bangla asks for the Bangla translation and marks it as Bangla', async () => {
  const p = load({ settings: { theme: 'light', language: 'bn' }, service: (url) => editionsReply(1, url.includes('bn.bengali') ? 'bn' : 'en') });
  await p.ready();
  assert.equal(p.w.document.documentElement.dataset.theme, 'light');
  const asked = p.fetched.filter((f) => f.url.startsWith(SERVICE)).map((f) => f.url);
  assert.deepEqual(asked, [SERVICE + '/surah/1/editions/quran-uthmani,bn.bengali,ar.alafasy']);
  const tr = p.verses()[0].querySelector('.verse-tr');
  assert.equal(tr.lang, 'bn');
  assert.equal(p.text(tr), 'bn 1:1');
  assert.equal(p.text(p.verses()[0].querySelector('.verse-ref')), '১:১');
  assert.equal(p.text(p.$('playAllText')), DICT['Play surah']);

  // Back to English from the settings page: the English translation is fetched afresh.
  p.w.dispatchEvent(new p.w.CustomEvent('vx-settings', { detail: { theme: 'dark', language: 'en' } }));
  await settle();
  assert.equal(p.text(p.verses()[0].querySelector('.verse-tr')), 'en 1:1');
  assert.equal(p.text(p.$('playAllText')), 'Play surah');
  assert.equal(p.w.document.documentElement.dataset.theme, 'dark');
});

test('replies that are not code 200 with data, and recitations over plain http, are not used', async () => {
  const rows = [
    ['an error reply', () => ({ code: 404, status: 'Not found', data: 'Surah not found' })],
    ['no data', () => ({ code: 200 })],
    ['too few editions', () => ({ code: 200, data: [editionsReply(1, 'en').data[0]] })],
  ];
  for (const [what, service] of rows) {
    const p = load({ service });
    await p.ready();
    assert.match(p.text(p.$('status')), /^No internet connection/, what);
    assert.equal(p.$('playAll').disabled, true, what);
    p.w.close();
  }
  const p = load({ service: () => editionsReply(1, 'en', (v) => (v === 1 ? 'http://cdn.example/1.mp3' : v === 2 ? 'javascript:alert(1)' : `https://cdn.example/${v}.mp3`)) });
  await p.ready();
  assert.deepEqual(p.verses().map((li) => !!li.querySelector('.play')), [false, false, true, true, true, true, true]);
  p.$('playAll').click();
  assert.deepEqual(p.played, ['https://cdn.example/3.mp3']);
});

test('recitation: the surah plays verse after verse, a single verse stops at its end, a failure says so', async () => {
  const p = load({ service: () => editionsReply(1, 'en') });
  await p.ready();
  const audio = p.$('audio');
  const playing = () => p.verses().findIndex((li) => li.classList.contains('playing'));
  p.$('playAll').click();
  assert.equal(playing(), 0);
  assert.equal(p.text(p.$('playAllText')), 'Stop');
  assert.equal(p.verses()[0].dataset.scrolled, '1');
  audio.dispatchEvent(new p.w.Event('ended'));
  assert.equal(playing(), 1);
  for (let i = 0; i < 5; i++) audio.dispatchEvent(new p.w.Event('ended'));
  assert.equal(playing(), 6);
  audio.dispatchEvent(new p.w.Event('ended'));
  assert.equal(playing(), -1, 'the last verse ends the surah');
  assert.equal(p.text(p.$('playAllText')), 'Play surah');
  assert.equal(p.played.length, 7);

  p.verses()[3].querySelector('.play').click();
  assert.equal(playing(), 3);
  assert.equal(p.text(p.verses()[3].querySelector('.play')), 'Stop');
  assert.equal(p.text(p.$('playAllText')), 'Stop');
  audio.dispatchEvent(new p.w.Event('ended'));
  assert.equal(playing(), -1, 'one verse only');

  p.$('playAll').click();
  p.$('playAll').click();
  assert.equal(playing(), -1, 'pressing again stops');

  const q = load({ service: () => editionsReply(1, 'en'), play: () => Promise.reject(new Error('NotSupportedError')) });
  await q.ready();
  q.$('playAll').click();
  await settle();
  assert.equal(q.text(q.$('status')), 'Could not play the recitation.');
  assert.equal(q.text(q.$('playAllText')), 'Play surah');
  assert.equal(q.verses().some((li) => li.classList.contains('playing')), false);
});

test('without the built-in text the service gives the list and the Arabic; without either the list is unavailable', async () => {
  const list = { code: 200, data: QURAN.surahs.map((s) => ({ number: s.n, name: s.name, englishName: s.en, englishNameTranslation: s.meaning,
    numberOfAyahs: s.ayahs.length, revelationType: s.type })) };
  const p = load({ builtIn: { surahs: [] }, service: (url) => (url.endsWith('/surah') ? list : editionsReply(1, 'en')) });
  await p.ready();
  assert.equal(p.$('surahSelect').options.length, 114);
  assert.equal(p.text(p.verses()[0].querySelector('.verse-ar')), 'service ar 1:1');
  assert.equal(p.text(p.verses()[0].querySelector('.verse-tr')), 'en 1:1');

  const q = load({ builtIn: new Error('404') });
  await q.ready();
  assert.equal(q.text(q.$('surahSelect')), 'Unavailable');
  assert.equal(q.$('surahSelect').disabled, true);
  assert.equal(q.text(q.$('status')), 'Could not reach the Quran service. Check your internet connection and reload this page.');

  // A list from the service but no surah text at all: the surah cannot be read.
  const r = load({ builtIn: null, service: (url) => (url.endsWith('/surah') ? list : new Error('offline')) });
  await r.ready();
  assert.equal(r.text(r.$('status')), 'Could not load this surah. Check your internet connection and try again.');
  assert.equal(r.$('status').classList.contains('error'), true);
  assert.equal(r.verses().length, 0);
});

test('coming back online brings the translation to the surah being read, in place', async () => {
  let online = false;
  const p = load({ stored: '2', service: () => (online ? editionsReply(2, 'en') : new Error('offline')) });
  await p.ready();
  const first = p.verses()[0];
  assert.match(p.text(p.$('status')), /^No internet connection/);
  online = true;
  p.w.dispatchEvent(new p.w.Event('online'));
  await settle();
  assert.equal(p.verses()[0], first, 'the verses were not drawn again');
  assert.equal(p.text(first.querySelector('.verse-tr')), 'en 2:1');
  assert.equal(p.text(p.$('status')), '');
  assert.equal(p.$('playAll').disabled, false);
});
