// Worship aids: qibla, Umm al-Qura dates and their fallback, Ramadan, the Islamic calendar and
// the dhikr counter, as functions and as the new tab page's cards.
import test, { afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

// Makkah's zone: no summer time, and the place the Ramadan card is drawn for.
process.env.TZ = 'Asia/Riyadh';

const PAGES = new URL('../../assets/pages/', import.meta.url);
const src = (f) => readFileSync(new URL(f, PAGES), 'utf8');
vm.runInThisContext(src('worship.js'));
const W = globalThis.VXWorship;
const qibla = JSON.parse(readFileSync(new URL('./data/qibla.json', import.meta.url), 'utf8'));

const day = (y, m, d, h = 12, min = 0) => new Date(y, m - 1, d, h, min);
const MAKKAH = { lat: 21.4225, lng: 39.8262, method: 'makkah', asr: 'standard' };

const CARDS = `
  <section id="qiblaCard" hidden><div id="qiblaArrow"></div><p id="qiblaDeg"></p><p id="qiblaNote"></p></section>
  <section id="ramadanCard" hidden><h2 id="ramadanTitle"><svg id="ramadanIcon"></svg><span>Ramadan</span></h2>
    <p id="ramadanSub"></p><p id="ramadanBig"></p><p id="ramadanNext"></p></section>
  <section id="calendarCard" hidden><ul id="calendarList"></ul></section>
  <section id="dhikrCard"><p id="dhikrCount"></p><p id="dhikrHint"></p>
    <select id="dhikrTarget"><option value="33">33</option><option value="99">99</option><option value="100">100</option><option value="0">No target</option></select>
    <button id="dhikrTap" type="button">Tap</button><button id="dhikrReset" type="button">Reset</button></section>`;

// Pages still open when a test ends (a failed assertion skips its close) would keep their
// timers, and with them the test process, alive.
const open = new Set();
afterEach(() => { for (const w of open) w.close(); open.clear(); });

/* The new tab page's cards with the prayer and worship modules. `now` fixes the page's clock
 * (setNow moves it); `before` runs in the fresh window before the scripts load. */
function page({ now, body = CARDS, storage, before } = {}) {
  const dom = new JSDOM('<!doctype html><html lang="en"><body>' + body + '</body></html>',
    { url: 'https://internal.test/pages/newtab.html', runScripts: 'outside-only', pretendToBeVisual: true });
  const w = dom.window;
  open.add(w);
  if (now !== undefined) {
    w.eval(`(() => {
      const Real = Date;
      let now = ${now.getTime()};
      class PageDate extends Real {
        constructor(...args) { if (args.length) super(...args); else super(now); }
        static now() { return now; }
      }
      window.Date = PageDate;
      window.__setNow = (t) => { now = t; };
    })()`);
  }
  if (storage) for (const [k, v] of Object.entries(storage)) w.localStorage.setItem(k, v);
  if (before) before(w);
  w.eval(src('prayer.js'));
  w.eval(src('worship.js'));
  const $ = (id) => w.document.getElementById(id);
  const click = (el) => el.dispatchEvent(new w.MouseEvent('click', { bubbles: true }));
  return { w, $, click, setNow: (d) => w.__setNow(d.getTime()), close: () => { open.delete(w); w.close(); } };
}

const hhmm = (d) => String(d.getHours()).padStart(2, '0') + ':' + String(d.getMinutes()).padStart(2, '0');

test('qibla bearing and compass point', () => {
  const london = W.qiblaBearing(51.5074, -0.1278);
  assert.ok(Math.abs(london - 119) < 0.5, 'London ' + london);
  assert.equal(W.compassPoint(london), 'ESE');
  for (const p of qibla.places) {
    const b = W.qiblaBearing(p.lat, p.lng);
    assert.ok(Math.abs(b - p.bearing) <= 0.5, `${p.place}: ${p.bearing} published, ${b.toFixed(2)} computed`);
    assert.equal(W.compassPoint(b), p.point, p.place);
  }
  assert.ok(Math.abs(W.qiblaBearing(-33.9, 18.42) - 23) < 1, 'Cape Town faces north-north-east');
  assert.equal(W.qiblaBearing(21.4225, 39.8262), null, 'at the Kaaba');
  assert.equal(W.qiblaBearing(21.4300, 39.8200), null, 'within 0.01° of it');
  assert.equal(typeof W.qiblaBearing(21.4225, 39.8462), 'number', '0.02° away there is a direction');
  for (const [lat, lng] of [[91, 0], [0, 181], ['abc', 0], [null, 0], [0, undefined], ['', ''], [NaN, 0], [true, 0]]) {
    assert.equal(W.qiblaBearing(lat, lng), null, String(lat) + ', ' + String(lng));
  }
  const points = [[0, 'N'], [11.2, 'N'], [11.25, 'NNE'], [118, 'ESE'], [180, 'S'], [348.74, 'NNW'], [348.75, 'N'], [359.9, 'N'],
    [360, 'N'], [-22.5, 'NNW'], [382.5, 'NNE'], ['90', 'E'], ['x', ''], [null, ''], [NaN, ''], [undefined, '']];
  for (const [deg, name] of points) assert.equal(W.compassPoint(deg), name, String(deg));
});

test('Hijri dates come from the Umm al-Qura calendar, by the local day', () => {
  assert.deepEqual(W.hijriParts(day(2026, 2, 17)), { year: 1447, month: 8, day: 29 });
  assert.deepEqual(W.hijriParts(day(2026, 2, 18)), { year: 1447, month: 9, day: 1 });
  assert.deepEqual(W.hijriParts(day(2026, 3, 20)), { year: 1447, month: 10, day: 1 });
  assert.deepEqual(W.hijriParts(day(2026, 6, 16)), { year: 1448, month: 1, day: 1 });
  // Half past midnight in Makkah is still the evening before in UTC; the local day counts.
  assert.deepEqual(W.hijriParts(day(2026, 2, 18, 0, 30)), { year: 1447, month: 9, day: 1 });
  assert.deepEqual(W.hijriParts(day(2026, 2, 18).getTime()), { year: 1447, month: 9, day: 1 });
  assert.equal(W.hijriParts(new Date('nope')), null);
  assert.equal(W.hijriParts('2026-02-18'), null);
  assert.ok(W.hijriParts(), 'no date means today');
});

test('days until Ramadan', () => {
  for (const [d, n] of [[day(2026, 2, 17), 1], [day(2026, 2, 10), 8], [day(2026, 2, 18), 0], [day(2026, 3, 19), 0],
    [day(2026, 3, 20), 325], [day(2027, 2, 7, 23, 59), 1]]) {
    assert.equal(W.daysUntilRamadan(d), n, d.toDateString());
  }
  // The search skips the days that cannot be in Ramadan; it must agree with a day-by-day walk.
  const walk = (d) => {
    for (let i = 0; i <= 400; i++) if (W.hijriParts(day(d.getFullYear(), d.getMonth() + 1, d.getDate() + i)).month === 9) return i;
    return null;
  };
  for (let i = 0; i < 760; i += 3) {
    const d = day(2025, 1, 1 + i);
    assert.equal(W.daysUntilRamadan(d), walk(d), d.toDateString());
  }
  assert.equal(W.daysUntilRamadan(new Date(NaN)), null);
});

test('the next Ramadan mark: suhoor, iftar, the next suhoor, or none on the eve of Eid', () => {
  const today = { fajr: day(2026, 3, 5, 5, 22), maghrib: day(2026, 3, 5, 18, 27) };
  const tomorrow = { fajr: day(2026, 3, 6, 5, 21), maghrib: day(2026, 3, 6, 18, 27) };
  const rows = [
    [day(2026, 3, 5, 3, 0), true, 'suhoor', 'Suhoor ends in', today.fajr],
    [day(2026, 3, 5, 5, 22), true, 'iftar', 'Iftar in', today.maghrib],
    [day(2026, 3, 5, 18, 26), true, 'iftar', 'Iftar in', today.maghrib],
    [day(2026, 3, 5, 18, 27), true, 'suhoor', 'Suhoor ends in', tomorrow.fajr],
    [day(2026, 3, 5, 23, 0), undefined, 'suhoor', 'Suhoor ends in', tomorrow.fajr],
    [day(2026, 3, 5, 3, 0), false, 'suhoor', 'Suhoor ends in', today.fajr],
  ];
  for (const [now, inRamadan, kind, label, at] of rows) {
    assert.deepEqual(W.nextRamadanEvent(now, today, tomorrow, inRamadan), { kind, label, at }, now.toTimeString());
  }
  assert.equal(W.nextRamadanEvent(day(2026, 3, 5, 19, 0), today, tomorrow, false), null, 'the evening before Eid');
  assert.equal(W.nextRamadanEvent(day(2026, 3, 5, 19, 0), today, null), null, 'no times for tomorrow');
  assert.equal(W.nextRamadanEvent(day(2026, 3, 5, 3, 0), null, tomorrow), null, 'no times for today');
  // Times given as milliseconds work the same.
  const asMs = { fajr: today.fajr.getTime(), maghrib: today.maghrib.getTime() };
  assert.deepEqual(W.nextRamadanEvent(day(2026, 3, 5, 12, 0), asMs, tomorrow).at, today.maghrib);
});

test('Islamic calendar events, white days listed once', () => {
  const on = [[1, 1, 'Islamic New Year'], [1, 10, 'Ashura'], [3, 12, 'Mawlid an-Nabi'], [7, 27, "Isra' and Mi'raj"], [8, 15, "Mid-Sha'ban"],
    [9, 1, 'Ramadan begins'], [9, 27, 'Likely Laylat al-Qadr'], [10, 1, 'Eid al-Fitr'], [12, 9, 'Day of Arafah'], [12, 10, 'Eid al-Adha'],
    [4, 13, 'White day (fasting encouraged)'], [8, 14, 'White day (fasting encouraged)'], [9, 15, 'White day (fasting encouraged)'],
    [12, 13, null], [12, 14, 'White day (fasting encouraged)'], [4, 12, null], [4, 16, null], [5, 5, null]];
  for (const [month, d, name] of on) assert.equal(W.islamicEventOn({ year: 1447, month, day: d }), name, month + '-' + d);
  for (const bad of [null, undefined, 'x', {}]) assert.equal(W.islamicEventOn(bad), null);

  const short = (list) => list.map((e) => [e.name, e.days, e.date.getDate()]);
  assert.deepEqual(short(W.nextIslamicEvents(day(2026, 3, 1))),
    [['White day (fasting encouraged)', 1, 2], ['Likely Laylat al-Qadr', 15, 16], ['Eid al-Fitr', 19, 20]]);
  // Arafah is today; the 13th of Dhul-Hijjah, a day of Tashreeq, is no white day, so the white days start on the 14th.
  assert.deepEqual(short(W.nextIslamicEvents(day(2026, 5, 26, 8), 4)),
    [['Day of Arafah', 0, 26], ['Eid al-Adha', 1, 27], ['White day (fasting encouraged)', 5, 31], ['Islamic New Year', 21, 16]]);
  assert.deepEqual(W.nextIslamicEvents(day(2026, 3, 1), 0), []);
  assert.equal(W.nextIslamicEvents(day(2026, 3, 1), 1)[0].hijri.day, 13);
});

test('a dhikr tap counts, and reaching the target starts a new round', () => {
  const rows = [
    [{ count: 0, target: 33 }, { count: 1, target: 33, completed: false }],
    [{ count: 32, target: 33 }, { count: 0, target: 33, completed: true }],
    [{ count: 98, target: 99 }, { count: 0, target: 99, completed: true }],
    [{ count: 99, target: 100 }, { count: 0, target: 100, completed: true }],
    [{ count: 5000, target: 0 }, { count: 5001, target: 0, completed: false }],
    [{ count: 50, target: 33 }, { count: 0, target: 33, completed: true }],
    [{ count: 4.7, target: 99 }, { count: 5, target: 99, completed: false }],
    [{ count: -3, target: 99 }, { count: 1, target: 99, completed: false }],
    [{ count: '5', target: 99 }, { count: 1, target: 33, completed: false }],
    [{ count: 5, target: 50 }, { count: 1, target: 33, completed: false }],
    [null, { count: 1, target: 33, completed: false }],
  ];
  for (const [state, next] of rows) assert.deepEqual(W.dhikrTap(state), next, JSON.stringify(state));
});

test('the dhikr card counts, completes, resets, changes target and remembers', () => {
  const p = page();
  p.w.VXWorship.init();
  const stored = () => JSON.parse(p.w.localStorage.getItem('vx-dhikr'));
  assert.equal(p.$('dhikrCount').textContent, '0');
  assert.equal(p.$('dhikrHint').textContent, '33 to go');
  for (let i = 0; i < 32; i++) p.click(p.$('dhikrTap'));
  assert.equal(p.$('dhikrCount').textContent, '32');
  assert.equal(p.$('dhikrHint').textContent, '1 to go');
  assert.ok(!p.$('dhikrTap').classList.contains('done'));
  p.click(p.$('dhikrTap'));
  assert.equal(p.$('dhikrCount').textContent, '0', 'the 33rd tap shows 0');
  assert.ok(p.$('dhikrTap').classList.contains('done'), 'and plays the completion animation');
  assert.deepEqual(stored(), { count: 0, target: 33 });
  p.click(p.$('dhikrTap'));
  p.click(p.$('dhikrTap'));
  p.click(p.$('dhikrReset'));
  assert.equal(p.$('dhikrCount').textContent, '0');
  p.click(p.$('dhikrTap'));
  p.$('dhikrTarget').value = '0';
  p.$('dhikrTarget').dispatchEvent(new p.w.Event('change'));
  assert.equal(p.$('dhikrCount').textContent, '0', 'another target starts from zero');
  assert.equal(p.$('dhikrHint').textContent, 'No target');
  for (let i = 0; i < 40; i++) p.click(p.$('dhikrTap'));
  assert.deepEqual(stored(), { count: 40, target: 0 });
  p.close();

  const again = page({ storage: { 'vx-dhikr': JSON.stringify({ count: 40, target: 0 }) } });
  again.w.VXWorship.init();
  assert.equal(again.$('dhikrCount').textContent, '40', 'the count survives a reload');
  assert.equal(again.$('dhikrTarget').value, '0');
  again.close();
});

test('a stored counter is used only when it is sound, and storage errors are ignored', () => {
  const rows = [
    [JSON.stringify({ count: 12.9, target: 99 }), '12', '99', '87 to go'],
    [JSON.stringify({ count: -4, target: 100 }), '0', '100', '100 to go'],
    [JSON.stringify({ count: '12', target: 99 }), '0', '33', '33 to go'],
    [JSON.stringify({ count: 12, target: 7 }), '0', '33', '33 to go'],
    [JSON.stringify({ count: 50, target: 33 }), '50', '33', '0 to go'],
    ['{not json', '0', '33', '33 to go'],
  ];
  for (const [text, count, target, hint] of rows) {
    const p = page({ storage: { 'vx-dhikr': text } });
    p.w.VXWorship.init();
    assert.deepEqual([p.$('dhikrCount').textContent, p.$('dhikrTarget').value, p.$('dhikrHint').textContent], [count, target, hint], text);
    p.close();
  }
  const locked = page({ before: (w) => Object.defineProperty(w, 'localStorage', { get() { throw new Error('denied'); } }) });
  locked.w.VXWorship.init();
  locked.click(locked.$('dhikrTap'));
  locked.click(locked.$('dhikrTap'));
  assert.equal(locked.$('dhikrCount').textContent, '2', 'the counter still counts without storage');
  locked.close();

  // Target buttons instead of a list.
  const buttons = page({ body: '<p id="dhikrCount"></p><p id="dhikrHint"></p><div id="dhikrTarget"><button data-target="33">33</button>' +
    '<button data-target="99"><b>99</b></button></div><button id="dhikrTap"></button>' });
  buttons.w.VXWorship.init();
  buttons.click(buttons.$('dhikrTap'));
  buttons.click(buttons.w.document.querySelector('[data-target="99"] b'));
  assert.equal(buttons.$('dhikrCount').textContent, '0');
  assert.equal(buttons.$('dhikrHint').textContent, '99 to go');
  assert.equal(buttons.w.document.querySelector('[data-target="99"]').getAttribute('aria-pressed'), 'true');
  assert.equal(buttons.w.document.querySelector('[data-target="33"]').getAttribute('aria-pressed'), 'false');
  buttons.close();
});

test('the qibla card', () => {
  const p = page();
  const W2 = p.w.VXWorship;
  for (const prayer of [undefined, {}, { lat: null, lng: null }, { lat: '', lng: '' }, { lat: 95, lng: 10 }, { lat: 'abc', lng: 10 }]) {
    p.$('qiblaCard').hidden = false;
    W2.update({ prayer });
    assert.equal(p.$('qiblaCard').hidden, true, 'hidden for ' + JSON.stringify(prayer));
  }
  W2.update({ prayer: { lat: 51.5074, lng: -0.1278 } });
  assert.equal(p.$('qiblaCard').hidden, false);
  assert.equal(p.$('qiblaArrow').style.transform, 'rotate(119deg)');
  assert.equal(p.$('qiblaDeg').textContent, '119° ESE');
  assert.equal(p.$('qiblaNote').textContent, 'Measured from north. Turn the arrow to face the Kaaba.');
  W2.update({ prayer: { lat: 21.4225, lng: 39.8262 } });
  assert.equal(p.$('qiblaDeg').textContent, 'You are at the Kaaba');
  assert.equal(p.$('qiblaNote').textContent, '');
  assert.equal(p.$('qiblaArrow').style.transform, 'rotate(0deg)');
  p.close();
});

test('the Ramadan card before, during and at the end of Ramadan', () => {
  const p = page({ now: day(2026, 2, 17, 9) });
  const W2 = p.w.VXWorship;
  const text = () => ['ramadanSub', 'ramadanBig', 'ramadanNext'].map((id) => p.$(id).textContent);
  const title = () => p.$('ramadanTitle').textContent;
  W2.update({ prayer: MAKKAH });
  assert.equal(p.$('ramadanCard').hidden, false);
  assert.equal(title(), 'Ramadan');
  assert.deepEqual(text(), ['Starts tomorrow', '1', '']);
  p.setNow(day(2026, 2, 10, 9));
  W2.update({ prayer: MAKKAH });
  assert.deepEqual(text(), ['Starts in 8 days', '8', '']);

  const times = (d) => p.w.VXPrayer.times(d, MAKKAH.lat, MAKKAH.lng, { method: 'makkah' });
  p.setNow(day(2026, 3, 5, 3, 0));
  W2.update({ prayer: MAKKAH });
  assert.equal(title(), 'Ramadan · day 16');
  assert.ok(p.$('ramadanIcon'), 'the heading keeps its icon');
  const fajr = times(day(2026, 3, 5)).fajr;
  assert.deepEqual(text(), ['May Allah accept your fasting.', formatLeft(fajr - day(2026, 3, 5, 3, 0)), 'Suhoor ends in · ' + hhmm(fajr)]);
  p.setNow(day(2026, 3, 5, 12, 0));
  W2.update({ prayer: MAKKAH });
  assert.equal(p.$('ramadanNext').textContent, 'Iftar in · ' + hhmm(times(day(2026, 3, 5)).maghrib));
  assert.match(p.$('ramadanBig').textContent, /^6:\d\d:\d\d$/);
  p.setNow(day(2026, 3, 5, 18, 20));
  W2.update({ prayer: MAKKAH });
  assert.match(p.$('ramadanBig').textContent, /^\d:\d\d$/, 'under an hour the countdown is m:ss');
  p.setNow(day(2026, 3, 5, 21, 0));
  W2.update({ prayer: MAKKAH });
  assert.equal(p.$('ramadanNext').textContent, 'Suhoor ends in · ' + hhmm(times(day(2026, 3, 6)).fajr));

  // The last evening: 30 Ramadan 1447 is 19 March 2026, and the 20th is Eid.
  p.setNow(day(2026, 3, 19, 19, 0));
  W2.update({ prayer: MAKKAH });
  assert.equal(title(), 'Ramadan · day 30');
  assert.equal(p.$('ramadanNext').textContent, 'Eid Mubarak! Ramadan ends tonight.');
  assert.equal(p.$('ramadanBig').textContent, '');
  p.setNow(day(2026, 3, 19, 17, 0));
  W2.update({ prayer: MAKKAH });
  assert.equal(p.$('ramadanNext').textContent, 'Iftar in · ' + hhmm(times(day(2026, 3, 19)).maghrib), 'before Maghrib iftar still comes');

  for (const prayer of [{}, { lat: 95, lng: 0 }, { lat: 'Makkah', lng: '' }]) {
    W2.update({ prayer });
    assert.equal(p.$('ramadanNext').textContent, 'Set your location for iftar and suhoor times.', JSON.stringify(prayer));
    assert.equal(p.$('ramadanBig').textContent, '');
  }
  p.close();
});

function formatLeft(ms) {
  const s = Math.ceil(ms / 1000);
  const pad = (n) => String(n).padStart(2, '0');
  return Math.floor(s / 3600) + ':' + pad(Math.floor((s % 3600) / 60)) + ':' + pad(s % 60);
}

test('when the countdown reaches zero the card is drawn again', async () => {
  const p = page({ now: day(2026, 3, 5, 3, 0) });
  p.w.VXWorship.update({ prayer: MAKKAH });
  const fajr = p.w.VXPrayer.times(day(2026, 3, 5), MAKKAH.lat, MAKKAH.lng, { method: 'makkah' }).fajr;
  assert.match(p.$('ramadanNext').textContent, /^Suhoor ends in/);
  p.setNow(new Date(fajr.getTime() + 500));
  for (let i = 0; i < 30 && !/^Iftar in/.test(p.$('ramadanNext').textContent); i++) await new Promise((r) => setTimeout(r, 100));
  assert.match(p.$('ramadanNext').textContent, /^Iftar in · 18:\d\d$/);
  p.close();
});

test('the calendar card lists the next three events with their day', () => {
  // 2 March 2026 is 13 Ramadan 1447: the white days begin today and are listed once.
  const p = page({ now: day(2026, 3, 2, 9) });
  p.w.VXWorship.update({});
  const items = [...p.$('calendarList').children].map((li) => [...li.children].map((s) => s.textContent));
  const date = (d) => new Date(2026, 2, d).toLocaleDateString(undefined, { weekday: 'short', day: 'numeric', month: 'short' });
  assert.deepEqual(items, [
    ['White day (fasting encouraged)', date(2) + ' · today'],
    ['Likely Laylat al-Qadr', date(16) + ' · in 14 days'],
    ['Eid al-Fitr', date(20) + ' · in 18 days'],
  ]);
  assert.equal(p.$('calendarCard').hidden, false);
  p.setNow(day(2026, 3, 15, 9));
  p.w.VXWorship.update({});
  assert.match(p.$('calendarList').children[0].textContent, /Laylat al-Qadr.* · tomorrow$/);
  assert.equal(p.$('calendarList').children.length, 3, 'drawn again, not appended');
  p.close();
});

test('without the Umm al-Qura calendar there is no Hijri date and the Ramadan and calendar cards stay hidden', () => {
  const engines = {
    // An engine that ignores the calendar it does not know and formats Gregorian dates.
    'ignores the calendar': (w) => {
      const Real = w.Intl.DateTimeFormat;
      const Fake = function (locale, opts) { return new Real('en', opts); };
      Fake.prototype = Real.prototype;
      w.Intl = Object.assign(Object.create(w.Intl), { DateTimeFormat: Fake });
    },
    'refuses the calendar': (w) => {
      w.Intl = Object.assign(Object.create(w.Intl), { DateTimeFormat: function () { throw new RangeError('Invalid calendar'); } });
    },
    'has no Intl': (w) => { delete w.Intl; },
  };
  for (const [name, before] of Object.entries(engines)) {
    const p = page({ now: day(2026, 3, 5, 12), before });
    const W2 = p.w.VXWorship;
    p.$('ramadanCard').hidden = false;
    p.$('calendarCard').hidden = false;
    W2.init();
    W2.update({ prayer: MAKKAH });
    assert.equal(W2.hijriParts(day(2026, 3, 5)), null, name);
    assert.equal(W2.daysUntilRamadan(day(2026, 3, 5)), null, name);
    assert.deepEqual([...W2.nextIslamicEvents(day(2026, 3, 5))], [], name);
    assert.equal(p.$('ramadanCard').hidden, true, name + ': Ramadan card');
    assert.equal(p.$('calendarCard').hidden, true, name + ': calendar card');
    assert.equal(p.$('qiblaCard').hidden, false, name + ': the qibla needs no calendar');
    p.close();
  }
});
