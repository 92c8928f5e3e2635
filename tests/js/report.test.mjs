// The parent report as the browser serves it: totals, blocked sites by type, screen time on
// limited sites, sites visited today, and the two-click reset.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, read, flush, DICT, untranslatedIn, untranslatedCalls, unnamedControls } from './pages-harness.mjs';

const today = (h, m = 0) => { const d = new Date(); d.setHours(h, m, 0, 0); return d.getTime(); };

async function open(host, opts = {}) {
  const p = loadPage('report', { host: { getSettings: { theme: 'dark', language: 'en' }, getStats: {}, getUsage: {}, getHistory: [], ...host }, ...opts });
  await p.w.VXReport.ready;
  await flush();
  const rows = (id) => [...p.$(id).children].map((li) => [...li.querySelectorAll('.row-label, .row-value')].map((e) => e.textContent));
  return { ...p, rows };
}

test('totals and blocked sites by type', async () => {
  const p = await open({ getStats: { blocked: 1234, hidden: 7, adsBlocked: -3, scanned: 'x', 'blocked:adult': 4, 'blocked:search': 2,
    'blocked:gambling': 0, 'blocked:constructor': 1, 'blocked:dns': 3, linksCleaned: 9 } });
  try {
    assert.deepEqual(['tBlocked', 'tHidden', 'tAds', 'tScanned'].map((id) => p.text(id)), ['1,234', '7', '0', '0']);
    assert.deepEqual(p.rows('types'), [['Adult sites', '4'], ['Family DNS', '3'], ['Other', '2'], ['Other', '1']]);
    assert.deepEqual(p.sent('getHistory').map((c) => c.args), [{ q: '' }]);
    assert.deepEqual(unnamedControls(p.doc), []);
  } finally { p.close(); }
  const none = await open({ getStats: { 'blocked:adult': 0 } });
  try { assert.deepEqual(none.rows('types'), [['Nothing blocked yet', '']]); } finally { none.close(); }
});

test('screen time on limited sites, with the bar full and red at the limit', async () => {
  const p = await open({ getUsage: { usage: { 'youtube.com': 1500, 'games.example': 1800, 'read.example': 4000 },
    limits: ['youtube.com 30', 'games.example   30', 'read.example 60', 'idle.example 15', 'odd.example lots', 7, ''] } });
  try {
    assert.deepEqual(p.rows('screen'), [
      ['youtube.com', '25 of 30 min'], ['games.example', '30 of 30 min'], ['read.example', '67 of 60 min'],
      ['idle.example', '0 of 15 min'], ['odd.example', '0 of lots min']]);
    const bars = [...p.$('screen').querySelectorAll('.bar')];
    assert.deepEqual(bars.map((b) => b.firstChild.style.width), ['83%', '100%', '100%', '0%', '0%']);
    assert.deepEqual(bars.map((b) => b.classList.contains('over')), [false, true, true, false, false]);
  } finally { p.close(); }
  const none = await open({ getUsage: { usage: {}, limits: [] } });
  try { assert.deepEqual(none.rows('screen'), [['No daily limits set', '']]); } finally { none.close(); }
});

test('sites visited today: hosts without www, most visits first, ten at most', async () => {
  const history = [
    { url: 'https://www.example.com/a', at: today(9) },
    { url: 'https://www.example.com/b', at: today(10) },
    { url: 'https://example.com/c', at: today(11) },
    { url: 'https://first.example/', at: today(8) },
    { url: 'https://second.example/', at: today(8, 30) },
    { url: 'https://yesterday.example/', at: today(0) - 1 },
    { url: 'not a url', at: today(9) },
    { url: 'https://no-time.example/', at: null },
  ];
  const p = await open({ getHistory: history });
  try {
    assert.deepEqual(p.rows('visits'), [['example.com', '3 visits'], ['first.example', '1 visit'], ['second.example', '1 visit']]);
    assert.equal(p.text('visitsNote'), '3 sites today. Top ten by visits.');
  } finally { p.close(); }

  const many = Array.from({ length: 12 }, (_, i) => ({ url: 'https://s' + i + '.example/', at: today(12) }));
  const m = await open({ getHistory: many });
  try {
    assert.equal(m.rows('visits').length, 10);
    assert.equal(m.text('visitsNote'), '12 sites today. Top ten by visits.');
  } finally { m.close(); }
  const one = await open({ getHistory: [{ url: 'https://only.example/', at: today(12) }] });
  try { assert.equal(one.text('visitsNote'), '1 site today. Top ten by visits.'); } finally { one.close(); }
  const none = await open({ getHistory: [{ url: 'https://old.example/', at: today(0) - 5 }] });
  try {
    assert.deepEqual(none.rows('visits'), [['No visits yet today', '']]);
    assert.equal(none.text('visitsNote'), '');
  } finally { none.close(); }
});

test('a failed load keeps the last drawing; loads repeat every 30 s while visible', async () => {
  let fail = false;
  const p = await open({ getStats: () => (fail ? new Error('gone') : { blocked: 5 }) }, { timers: true });
  try {
    assert.equal(p.text('tBlocked'), '5');
    fail = true;
    p.clock.tick(30000);
    await flush();
    assert.equal(p.sent('getStats').length, 2);
    assert.equal(p.text('toast'), 'Could not load the report');
    assert.equal(p.text('tBlocked'), '5');
    Object.defineProperty(p.doc, 'hidden', { value: true, configurable: true });
    p.clock.tick(60000);
    assert.equal(p.sent('getStats').length, 2);
  } finally { p.close(); }
});

test('reset totals takes two clicks within 3.5 s', async () => {
  const stats = { blocked: 3, 'blocked:adult': 3 };
  const p = await open({ getStats: () => stats, resetStats: () => { stats.blocked = 0; delete stats['blocked:adult']; return true; } }, { timers: true });
  try {
    const button = p.$('reset');
    button.click();
    assert.equal(button.textContent, 'Click again to reset');
    assert.ok(button.classList.contains('armed'));
    p.clock.tick(3500);
    assert.equal(button.textContent, 'Reset totals');
    assert.equal(p.sent('resetStats').length, 0, 'a single click changes nothing');
    button.click();
    button.click();
    await flush();
    assert.equal(p.sent('resetStats').length, 1);
    assert.equal(p.text('toast'), 'Totals reset');
    assert.equal(p.text('tBlocked'), '0');
    assert.deepEqual(p.rows('types'), [['Nothing blocked yet', '']]);
  } finally { p.close(); }
  const failing = await open({ resetStats: new Error('no') });
  try {
    failing.$('reset').click();
    failing.$('reset').click();
    await flush();
    assert.equal(failing.text('toast'), 'Could not reset');
  } finally { failing.close(); }
});

test('outside the browser the report shows its sample, and reset clears it', async () => {
  const p = loadPage('report', { hosted: false });
  try {
    await p.w.VXReport.ready;
    assert.notEqual(p.text('tBlocked'), '0');
    assert.equal(p.text('visitsNote'), '2 sites today. Top ten by visits.');
    p.$('reset').click();
    p.$('reset').click();
    await flush(); await flush();
    assert.equal(p.text('tBlocked'), '0');
  } finally { p.close(); }
});

test('English and Bangla', async () => {
  assert.deepEqual(untranslatedIn(read('pages/report.html')), []);
  assert.deepEqual(untranslatedCalls(read('pages/report.js')), []);
  const p = await open({ getSettings: { theme: 'light', language: 'bn' }, getStats: { blocked: 12, 'blocked:adult': 12 } });
  try {
    await flush(5);
    assert.equal(p.doc.documentElement.dataset.theme, 'light');
    assert.equal(p.text('tBlocked'), '১২');
    assert.deepEqual(p.rows('types'), [[DICT['Adult sites'], '১২']]);
    const labels = ['adult', 'gambling', 'dating', 'bypass', 'custom', 'keyword', 'dns', 'zzz'].map(p.w.VXReport.categoryLabel);
    assert.deepEqual(labels.filter((l) => !(l in DICT)), []);
  } finally { p.close(); }
});
