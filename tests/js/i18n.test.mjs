// Interface language, calligraphy choice and the mark, in a page as the internal pages load them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { readFileSync } from 'node:fs';

const UI = new URL('../../assets/ui/', import.meta.url);
const src = (f) => readFileSync(new URL(f, UI), 'utf8');
const flush = () => new Promise((r) => setTimeout(r, 0));

function page(body, { storage } = {}) {
  const dom = new JSDOM('<!doctype html><html lang="en"><head><title>Settings</title></head><body>' + body + '</body></html>',
    { url: 'https://internal.test/pages/x.html', runScripts: 'outside-only', pretendToBeVisual: true });
  const w = dom.window;
  if (storage === 'throws') Object.defineProperty(w, 'localStorage', { get() { throw new Error('denied'); } });
  for (const f of ['i18n.js', 'calligraphy.js', 'bot.js']) w.eval(src(f));
  return w;
}

const DICT = { Settings: 'সেটিংস', 'Pause 15 min': '১৫ মিনিট বিরতি', 'Search tabs': 'ট্যাবে খুঁজুন', 'Close tab': 'ট্যাব বন্ধ করুন', min: 'মিনিট' };

test('translation looks up the collapsed text and keeps the surrounding blanks', async () => {
  const w = page('<p id="a">  Pause\n   15 min </p><span id="b"> min</span><kbd id="k">Settings</kbd><p lang="ar" id="ar">Settings</p>' +
    '<div data-no-i18n><b id="n">Settings</b></div><input id="i" placeholder="Search tabs" title="Close tab"><p id="u">Unknown text</p>');
  const $ = (id) => w.document.getElementById(id);
  w.VXI18n.setDictionary(DICT);
  w.VXI18n.apply('bn');
  assert.equal(w.VXI18n.lang, 'bn');
  assert.equal($('a').textContent, '  ১৫ মিনিট বিরতি ');
  assert.equal($('b').textContent, ' মিনিট');
  assert.equal(w.VXI18n.t('  Pause 15\tmin'), '১৫ মিনিট বিরতি');
  assert.equal(w.VXI18n.t('Unknown text'), 'Unknown text');
  for (const id of ['k', 'ar', 'n']) assert.equal($(id).textContent, 'Settings', id + ' is never translated');
  assert.equal($('i').placeholder, 'ট্যাবে খুঁজুন');
  assert.equal($('i').title, 'ট্যাব বন্ধ করুন');
  assert.equal(w.document.title, 'সেটিংস');
  assert.equal(w.document.documentElement.lang, 'bn');
  assert.ok(w.document.documentElement.classList.contains('lang-bn'));

  // Text the page writes later is translated as it appears, or left in English when missing.
  $('u').textContent = 'Pause 15 min';
  const late = w.document.createElement('button');
  late.textContent = 'Close tab';
  w.document.body.appendChild(late);
  await flush();
  assert.equal($('u').textContent, '১৫ মিনিট বিরতি');
  assert.equal(late.textContent, 'ট্যাব বন্ধ করুন');
  $('u').firstChild.nodeValue = 'Not in the dictionary';
  await flush();
  assert.equal($('u').textContent, 'Not in the dictionary');

  w.VXI18n.apply('xx');
  assert.equal(w.VXI18n.lang, 'en', 'an unknown language means English');
  assert.equal($('a').textContent, '  Pause\n   15 min ');
  assert.equal($('i').placeholder, 'Search tabs');
  assert.equal($('i').title, 'Close tab');
  assert.equal(late.textContent, 'Close tab');
  assert.equal($('u').textContent, 'Not in the dictionary');
  assert.equal(w.document.title, 'Settings');
  assert.ok(!w.document.documentElement.classList.contains('lang-bn'));
  w.close();
});

test('Bangla waits for the dictionary and a failed load leaves English', async () => {
  const w = page('<p id="a">Settings</p>');
  w.fetch = () => Promise.reject(new Error('offline'));
  w.XMLHttpRequest = function () { this.open = () => {}; this.send = () => setTimeout(() => this.onerror(), 0); };
  w.VXI18n.apply('bn');
  await new Promise((r) => setTimeout(r, 20));
  assert.equal(w.document.getElementById('a').textContent, 'Settings');
  w.close();
});

test('the shipped dictionary is a flat map of collapsed English to Bangla and covers the frame', () => {
  const dict = JSON.parse(readFileSync(new URL('../../assets/data/i18n-bn.json', import.meta.url), 'utf8'));
  for (const [k, v] of Object.entries(dict)) {
    assert.equal(k, k.replace(/\s+/g, ' ').trim(), 'key not collapsed: ' + JSON.stringify(k));
    assert.ok(typeof v === 'string' && v.trim(), 'empty translation for ' + k);
  }
  // Every fixed text of the frame page itself is in the dictionary.
  const html = readFileSync(new URL('shell.html', UI), 'utf8');
  const dom = new JSDOM(html.replace(/<script[^>]*><\/script>/g, ''));
  const d = dom.window.document;
  const missing = [];
  const walk = d.createTreeWalker(d.body, 5);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) {
    const skip = (e) => e && e.closest('kbd, [data-no-i18n], [lang="ar"], svg');
    if (n.nodeType === 3) {
      const k = n.nodeValue.replace(/\s+/g, ' ').trim();
      if (/[A-Za-z]{2}/.test(k) && !skip(n.parentElement) && !(k in dict)) missing.push(k);
    } else {
      for (const a of ['title', 'aria-label', 'placeholder']) {
        const k = (n.getAttribute(a) || '').trim();
        if (/[A-Za-z]{2}/.test(k) && !skip(n) && !(k in dict)) missing.push(k);
      }
    }
  }
  assert.deepEqual(missing, []);
});

test('splash phrase: the Basmala first each day, then never the same twice in a row', () => {
  const w = page('');
  const { pickSplash, list } = w.VXCalligraphy;
  assert.equal(list.length, 10);
  assert.equal(list[0].tr, 'Bismillāhi r-Raḥmāni r-Raḥīm');
  assert.deepEqual(JSON.parse(JSON.stringify(pickSplash(null, '2026-03-10', 0.5, 10))), { index: 0, state: { day: '2026-03-10', last: 0 } });
  assert.equal(pickSplash({ day: '2026-03-09', last: 4 }, '2026-03-10', 0.9, 10).index, 0, 'a new day starts over');
  for (const r of [0, 0.3, 0.999]) {
    const got = pickSplash({ day: 'd', last: 3 }, 'd', r, 10).index;
    assert.ok(got >= 1 && got <= 9 && got !== 3, String(got));
  }
  assert.equal(pickSplash({ day: 'd', last: 1 }, 'd', 0.5, 2).index, 0, 'no other phrase left');

  w.localStorage.setItem('vx-splash', '{corrupt');
  const first = w.VXCalligraphy.forSplash();
  assert.equal(first.first, true);
  const second = w.VXCalligraphy.forSplash();
  const third = w.VXCalligraphy.forSplash();
  assert.equal(second.first, false);
  assert.notEqual(second.index, third.index);

  assert.equal(w.VXCalligraphy.next('vx-nt-cal'), list[0]);
  assert.equal(w.VXCalligraphy.next('vx-nt-cal'), list[1]);
  w.localStorage.setItem('vx-nt-cal', '19');
  assert.equal(w.VXCalligraphy.next('vx-nt-cal'), list[9]);
  w.localStorage.setItem('vx-nt-cal', 'junk');
  assert.equal(w.VXCalligraphy.next('vx-nt-cal'), list[0]);
  w.close();

  const locked = page('', { storage: 'throws' });
  assert.equal(locked.VXCalligraphy.forSplash().first, true);
  assert.equal(locked.VXCalligraphy.next('vx-nt-cal'), locked.VXCalligraphy.list[0]);
  locked.close();
});

test('writing starts once the font loads or after 1200 ms at the latest, shrunk to the width', async () => {
  const w = page('<svg><text id="t"></text></svg><div id="box"></div>');
  const text = w.document.getElementById('t');
  text.getBBox = () => ({ width: Number.parseFloat(text.style.fontSize) * 10, height: 50 });
  w.document.fonts = { load: () => new Promise(() => {}) }; // never loads
  let ready = null;
  const started = Date.now();
  w.VXCalligraphy.write({ phrase: w.VXCalligraphy.list[1], text, box: w.document.getElementById('box'), scale: 0.5, maxWidth: 400,
    fitHeight: true, onReady: (m) => { ready = { m, at: Date.now() - started }; } });
  assert.equal(text.textContent, w.VXCalligraphy.list[1].ar);
  assert.equal(text.style.fontSize, '56px');
  await new Promise((r) => setTimeout(r, 1300));
  assert.ok(ready && ready.at >= 1150, 'the timeout starts the writing');
  assert.equal(ready.m.size, 40, 'shrunk proportionally and rounded down');
  assert.equal(w.document.getElementById('box').style.width, '424px');
  assert.equal(w.document.getElementById('box').style.height, '60px');
  w.close();
});

test('marks: unique gradient ids, ringed persona and data-mark filling', async () => {
  const w = page('<i data-mark id="plain"></i><i data-mark="live" id="live"></i>');
  await new Promise((r) => setTimeout(r, 20));
  const a = w.VXBot.mark('x');
  const b = w.VXBot.mark('x');
  const ids = (s) => [...s.matchAll(/id="([^"]+)"/g)].map((m) => m[1]);
  assert.equal(new Set([...ids(a), ...ids(b)]).size, 4);
  assert.match(w.VXBot.svg('y'), /<circle[^>]*r="49"/);
  assert.match(w.VXBot.svg('y'), /scale\(\.8\)/);
  assert.ok(w.document.querySelector('#plain svg.vx-mark'));
  assert.ok(!w.document.querySelector('#plain circle'));
  const live = w.document.getElementById('live');
  assert.ok(live.querySelector('circle') && live.classList.contains('bot') && live.classList.contains('idle'));
  w.close();
});
