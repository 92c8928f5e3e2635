// Prayer times: published timetables of real cities, the polar and high-latitude rules, and
// the answers callers rely on when the place or the day cannot be read.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

// The default offset is the local one at noon of the day; pin the zone so that it is known.
process.env.TZ = 'Europe/London';

// The module needs no page: it runs here as it runs in the frame and the internal pages.
vm.runInThisContext(readFileSync(new URL('../../assets/pages/prayer.js', import.meta.url), 'utf8'));
const P = globalThis.VXPrayer;
const timetables = JSON.parse(readFileSync(new URL('./data/timetables.json', import.meta.url), 'utf8'));

const noon = (iso) => { const [y, m, d] = iso.split('-').map(Number); return new Date(y, m - 1, d, 12); };
// Minutes after local midnight of `iso` in the given offset (may pass 1440 for the next day).
const clock = (date, iso, tz) => { const [y, m, d] = iso.split('-').map(Number); return (date.getTime() - Date.UTC(y, m - 1, d)) / 60000 + tz * 60; };
const hhmm = (text) => { const [h, m] = text.split(':').map(Number); return h * 60 + m; };
const minutes = (a, b) => (a.getTime() - b.getTime()) / 60000;

test('times agree with published timetables within 2 minutes', () => {
  let compared = 0;
  for (const src of timetables.sources) {
    assert.ok(src.references.length && src.references.every((r) => /^https?:\/\//.test(r.url) && r.states), src.name + ' names its pages');
    for (const day of src.days) {
      const t = P.times(noon(day.date), src.lat, src.lng, { method: src.method, asr: src.asr }, src.tz);
      assert.ok(t, src.name + ' ' + day.date);
      for (const [column, key] of Object.entries(src.compare)) {
        if (!(column in day)) continue;
        const diff = clock(t[key], day.date, src.tz) - hhmm(day[column]);
        assert.ok(Math.abs(diff) <= 2, `${src.name} ${day.date} ${column}: ${day[column]} published, ${diff > 0 ? '+' : ''}${diff} min computed`);
        compared++;
      }
    }
  }
  assert.ok(compared > 300, 'the fixture is read: ' + compared + ' times compared');
});

test('the worked examples: Makkah and Dhaka on 1 March 2026', () => {
  const rows = [
    [21.4225, 39.8262, { method: 'makkah' }, 3, ['05:22', '06:39', '12:33', '15:53', '18:26', '19:56']],
    [23.8103, 90.4125, { method: 'karachi', asr: 'hanafi' }, 6, ['05:04', '06:20', '12:11', '16:21', '18:01', '19:16']],
  ];
  for (const [lat, lng, opts, tz, expected] of rows) {
    const t = P.times(noon('2026-03-01'), lat, lng, opts, tz);
    P.ORDER.forEach((k, i) => {
      const diff = clock(t[k], '2026-03-01', tz) - hhmm(expected[i]);
      assert.ok(Math.abs(diff) <= 6, `${opts.method} ${k}: ${diff} min`);
    });
  }
});

test('every method gives six ordered times, from London in March to the polar day and night', () => {
  const places = [
    ['London', 51.5074, -0.1278, '2026-03-01', 0],
    ['Paris', 48.8566, 2.3522, '2026-06-21', 2],
    ['Oslo', 59.9139, 10.7522, '2026-06-21', 2],
    ['Tromsø, midnight sun', 69.6492, 18.9553, '2026-06-21', 2],
    ['Tromsø, polar night', 69.6492, 18.9553, '2026-12-21', 1],
    ['Tromsø, last sunrise before the midnight sun', 69.6492, 18.9553, '2026-05-18', 2],
    ['Ushuaia', -54.8019, -68.303, '2026-12-21', -3],
    ['North Pole', 90, 0, '2026-06-21', 0],
    ['South Pole', -90, 0, '2026-06-21', 12],
  ];
  for (const [name, lat, lng, date, tz] of places) {
    for (const method of Object.keys(P.METHODS)) {
      for (const asr of ['standard', 'hanafi']) {
        const t = P.times(noon(date), lat, lng, { method, asr }, tz);
        const v = P.ORDER.map((k) => t[k].getTime());
        assert.ok(v.every(Number.isFinite), `${name} ${method} ${asr}: all six exist`);
        assert.ok(v.every((x, i) => i === 0 || x > v[i - 1]), `${name} ${method} ${asr}: in order ` + P.ORDER.map((k) => t[k].toISOString().slice(11, 16)).join(' '));
      }
    }
  }
});

test('polar day and night take sunrise and sunset six hours from noon', () => {
  for (const date of ['2026-06-21', '2026-12-21']) {
    const t = P.times(noon(date), 69.6492, 18.9553, { method: 'mwl' }, 1);
    assert.equal(minutes(t.dhuhr, t.sunrise), 360, date + ' sunrise');
    assert.equal(minutes(t.maghrib, t.dhuhr), 360, date + ' sunset');
  }
  // In the polar night there is no shadow at all: Asr is half-way to the stand-in sunset.
  const night = P.times(noon('2026-12-21'), 69.6492, 18.9553, { method: 'mwl' }, 1);
  assert.equal(minutes(night.asr, night.dhuhr), 180);
  // Under the midnight sun the Hanafi shadow comes after the stand-in sunset; Asr may not follow Maghrib.
  const day = P.times(noon('2026-06-21'), 69.6492, 18.9553, { method: 'mwl', asr: 'hanafi' }, 2);
  assert.equal(minutes(day.asr, day.dhuhr), 180);
  const standard = P.times(noon('2026-06-21'), 69.6492, 18.9553, { method: 'mwl' }, 2);
  assert.ok(minutes(standard.maghrib, standard.asr) > 30, 'the standard shadow is still reached before the stand-in sunset');
});

test('twilight that never ends, or ends deep in the night, is held to its share of the night', () => {
  // night = sunset to the next sunrise; Fajr at most (angle / 60) of it before sunrise, Isha after sunset.
  const share = (t, angle) => (angle / 60) * (1440 - minutes(t.maghrib, t.sunrise));
  const rows = [
    ['Oslo, 18° never reached', 59.9139, 10.7522, 2, 'mwl'],
    ['London, 17° never reached', 51.5074, -0.1278, 1, 'mwl'],
    ['Paris, 17° reached only near midnight', 48.8566, 2.3522, 2, 'mwl'],
    ['Oslo, ISNA 15°', 59.9139, 10.7522, 2, 'isna'],
  ];
  for (const [name, lat, lng, tz, method] of rows) {
    const t = P.times(noon('2026-06-21'), lat, lng, { method }, tz);
    const m = P.METHODS[method];
    assert.ok(Math.abs(minutes(t.sunrise, t.fajr) - share(t, m.fajr)) <= 1, name + ' Fajr');
    assert.ok(Math.abs(minutes(t.isha, t.maghrib) - share(t, m.isha)) <= 1, name + ' Isha');
  }
  // Where the night is long enough the angle itself decides: Makkah's Fajr is far inside its share.
  const makkah = P.times(noon('2026-06-21'), 21.4225, 39.8262, { method: 'mwl' }, 3);
  assert.ok(minutes(makkah.sunrise, makkah.fajr) < share(makkah, 18) - 60);
  // A Maghrib angle is held the same way; a minutes method counts from Maghrib.
  const tehran = P.times(noon('2026-06-21'), 69.6492, 18.9553, { method: 'tehran' }, 2);
  const mwl = P.times(noon('2026-06-21'), 69.6492, 18.9553, { method: 'mwl' }, 2);
  assert.ok(Math.abs(minutes(tehran.maghrib, mwl.maghrib) - (4.5 / 60) * 720) <= 1, 'Tehran Maghrib under the midnight sun');
  for (const method of ['makkah', 'gulf']) {
    const t = P.times(noon('2026-06-21'), 59.9139, 10.7522, { method }, 2);
    assert.equal(minutes(t.isha, t.maghrib), 90, method);
  }
});

test('options: method, Asr school and the time-zone offset', () => {
  const at = (opts, tz) => P.times(noon('2026-03-01'), 51.5074, -0.1278, opts, tz);
  const mwl = at({ method: 'mwl' }, 0);
  for (const method of ['nope', '', undefined, 'constructor', '__proto__', 'toString', 5]) {
    assert.deepEqual(at({ method }, 0), mwl, 'unknown method ' + String(method) + ' means mwl');
  }
  assert.deepEqual(at(null, 0), mwl);
  assert.deepEqual(at('karachi', 0), mwl, 'options that are not an object are ignored');
  assert.ok(minutes(at({ asr: 'hanafi' }, 0).asr, mwl.asr) > 30, 'the Hanafi shadow comes later');
  assert.deepEqual(at({ asr: 'Hanafi' }, 0), mwl, 'any other Asr value is the standard shadow');

  // The offset only names the clock hours: the instants are the same whatever it is, so a
  // place far from its zone's meridian still gets its own sun.
  for (const tz of [-12, 0, 3, 14]) {
    assert.deepEqual(at({}, tz), mwl, 'offset ' + tz);
    assert.deepEqual(at({ tzOffset: tz }), mwl, 'opts.tzOffset ' + tz);
  }
  assert.deepEqual(P.times(noon('2026-06-21'), 51.5074, -0.1278, {}), P.times(noon('2026-06-21'), 51.5074, -0.1278, {}, 1), 'the local offset');
});

test('the day is the local calendar day of the date, and every time falls on a whole minute', () => {
  const late = new Date(2026, 2, 1, 23, 59);
  const early = new Date(2026, 2, 1, 0, 1);
  assert.deepEqual(P.times(late, 51.5, 0, {}, 0), P.times(early, 51.5, 0, {}, 0));
  assert.deepEqual(P.times(late.getTime(), 51.5, 0, {}, 0), P.times(late, 51.5, 0, {}, 0), 'milliseconds name the same day');
  const today = new Date();
  assert.deepEqual(P.times(undefined, 51.5, 0, {}, 0), P.times(today, 51.5, 0, {}, 0), 'no date means today');
  const t = P.times(late, 51.5, 0, {}, 0);
  for (const k of P.ORDER) assert.equal(t[k].getTime() % 60000, 0, k);
});

test('a place or a day that cannot be read gives null, never wrong times or an exception', () => {
  const bad = [[91, 0], [-90.5, 0], [0, 180.5], [0, -181], ['abc', 0], [0, '12abc'], ['', 0], ['  ', 0], [null, 0], [undefined, 0],
    [NaN, 0], [Infinity, 0], [true, 0], [{}, 0], [[], 0], [0, Symbol('x')]];
  for (const [lat, lng] of bad) {
    assert.equal(P.times(noon('2026-03-01'), lat, lng, {}, 0), null, String(lat) + ', ' + String(lng));
    assert.equal(P.place(lat, lng), null);
  }
  for (const date of [new Date('not a date'), NaN, Infinity, 'yesterday', {}]) {
    assert.equal(P.times(date, 51.5, 0, {}, 0), null, 'date ' + String(date));
  }
  // Text holding a number reads as that number (a form field), and the poles are places.
  assert.deepEqual(P.times(noon('2026-03-01'), ' 21.4225 ', '39.8262', {}, 3), P.times(noon('2026-03-01'), 21.4225, 39.8262, {}, 3));
  assert.deepEqual(P.place('-33.9', 18.42), { lat: -33.9, lng: 18.42 });
  assert.ok(P.times(noon('2026-03-01'), 90, 180, {}, 0));
});

test('the exported tables', () => {
  assert.deepEqual([...P.ORDER], ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha']);
  assert.deepEqual([...P.PRAYERS], ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha']);
  assert.deepEqual([...P.NAMES], ['Fajr', 'Sunrise', 'Dhuhr', 'Asr', 'Maghrib', 'Isha']);
  assert.deepEqual([...P.NAMES_AR], ['الفجر', 'الشروق', 'الظهر', 'العصر', 'المغرب', 'العشاء']);
  assert.equal(P.NAMES.maghrib, 'Maghrib', 'names can be read by key as well');
  assert.equal(P.NAMES_AR.isha, 'العشاء');
  const angles = Object.fromEntries(Object.entries(P.METHODS).map(([k, m]) => [k, [m.fajr, m.isha ?? m.ishaMin + ' min', m.maghrib ?? 'sunset']]));
  assert.deepEqual(angles, {
    mwl: [18, 17, 'sunset'], isna: [15, 15, 'sunset'], egypt: [19.5, 17.5, 'sunset'], makkah: [18.5, '90 min', 'sunset'],
    karachi: [18, 18, 'sunset'], tehran: [17.7, 14, 4.5], jakarta: [20, 18, 'sunset'], turkey: [18, 17, 'sunset'],
    gulf: [19.5, '90 min', 'sunset'], dubai: [18.2, 18.2, 'sunset'],
  });
  assert.throws(() => { 'use strict'; P.METHODS.mwl.fajr = 1; }, TypeError, 'a caller cannot change a method for everyone');
});
