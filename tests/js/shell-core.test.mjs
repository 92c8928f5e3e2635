// The frame's pure decisions: what it draws from a snapshot and what it sends for an action.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

vm.runInThisContext(readFileSync(new URL('../../assets/ui/shell-core.js', import.meta.url), 'utf8'));
const C = globalThis.VXShellCore;
const PREFIX = 'mirevo://localhost/';
const plain = (v) => JSON.parse(JSON.stringify(v));

test('a snapshot merges over the previous state key by key', () => {
  const s1 = C.mergeState(C.DEFAULT_STATE(), { tabs: [{ id: 1 }], active: 1, settings: { theme: 'light' } });
  const s2 = C.mergeState(s1, { active: 2, settings: { theme: 'dark' }, stats: null });
  assert.deepEqual(plain(s2.tabs), [{ id: 1 }]);
  assert.equal(s2.active, 2);
  assert.deepEqual(plain(s2.settings), { theme: 'dark' });
  assert.deepEqual(plain(s2.stats), {}, 'a malformed key falls back to its empty value');
  assert.equal(s1.active, 1, 'the previous state is not changed');
});

test('the letter badge colour comes from the unsigned 32-bit host hash', () => {
  const ref = (s) => { let h = 0n; for (const ch of s) h = (h * 31n + BigInt(ch.charCodeAt(0))) % 4294967296n; return Number(h); };
  for (const s of ['', 'a', 'ab', 'www.example.com', 'a-very-long-host-name.that-overflows-32-bits.example.org']) {
    assert.equal(C.textHash(s), ref(s), s);
  }
  const host = 'www.example.com';
  assert.equal(C.tabColor({ url: 'https://' + host + '/x' }), 'hsl(' + (ref(host) % 360) + ' 55% 45%)');
  assert.equal(C.tabColor({ url: 'https://' + host + '/x', private: true }), '', 'private tabs get no colour');
});

test('tab titles and addresses as the strip and the field show them', () => {
  const rows = [
    [{ url: 'https://example.com/', title: '' }, 'example.com', 'example.com', 'E'],
    [{ url: 'http://www.news.example/a/b/', title: 'News' }, 'www.news.example/a/b', 'News', 'N'],
    [{ url: PREFIX + 'pages/newtab.html', title: '' }, '', 'New tab', 'M'],
    [{ url: 'about:blank', title: '  ' }, 'about:blank', 'about:blank', '?'],
  ];
  for (const [tab, addr, title, letter] of rows) {
    assert.equal(C.displayAddress(tab.url, PREFIX), addr);
    assert.equal(C.tabTitle(tab, PREFIX), title);
    if (letter !== 'M') assert.equal(C.tabLetter(tab), letter);
  }
  assert.equal(C.isWebUrl(PREFIX + 'pages/settings.html', PREFIX), false);
  assert.equal(C.isWebUrl('file:///etc/passwd', PREFIX), false);
  assert.equal(C.isWebUrl('HTTPS://example.com/', PREFIX), true);
});

test('window shortcuts map to the host key or a local action, in the documented order', () => {
  const rows = [
    [{ key: 't', ctrlKey: true }, { key: 'newTab' }],
    [{ key: 'T', ctrlKey: true, shiftKey: true }, { key: 'reopenTab' }],
    [{ key: 'w', metaKey: true }, { key: 'closeTab' }],
    [{ key: 'l', ctrlKey: true }, { local: 'focusAddress' }],
    [{ key: 'f', ctrlKey: true }, { local: 'find' }],
    [{ key: 'N', ctrlKey: true, shiftKey: true }, { key: 'privateTab' }],
    [{ key: 'n', ctrlKey: true }, { key: 'newWindow' }],
    [{ key: 'h', ctrlKey: true }, { key: 'history' }],
    [{ key: 'H', ctrlKey: true, shiftKey: true }, { local: 'shield' }],
    [{ key: 'O', ctrlKey: true, shiftKey: true }, { key: 'bookmarks' }],
    [{ key: 'B', ctrlKey: true, shiftKey: true }, { key: 'bookmarksBar' }],
    [{ key: 'A', ctrlKey: true, shiftKey: true }, { local: 'tabSearch' }],
    [{ key: 'j', ctrlKey: true }, { key: 'downloads' }],
    [{ key: 'd', ctrlKey: true }, { key: 'bookmark' }],
    [{ key: 'p', ctrlKey: true }, { key: 'print' }],
    [{ key: 'Tab', ctrlKey: true }, { key: 'nextTab' }],
    [{ key: 'Tab', ctrlKey: true, shiftKey: true }, { key: 'prevTab' }],
    [{ key: '1', ctrlKey: true }, { key: 'tab1' }],
    [{ key: '9', ctrlKey: true }, { key: 'tab9' }],
    [{ key: ',', ctrlKey: true }, { key: 'settings' }],
    [{ key: 'F5' }, { key: 'reload' }],
    [{ key: 'r', ctrlKey: true }, { key: 'reload' }],
    [{ key: 'F11' }, { key: 'fullscreen' }],
    [{ key: 'F12' }, { key: 'devtools' }],
    [{ key: 'F9' }, { key: 'reader' }],
    [{ key: 'k', ctrlKey: true }, { local: 'palette' }],
    [{ key: 'ArrowLeft', altKey: true }, { key: 'back' }],
    [{ key: 'ArrowRight', altKey: true }, { key: 'forward' }],
    [{ key: 'Escape' }, { local: 'escape' }],
    [{ key: 'a' }, null],
    [{ key: 'ArrowLeft' }, null],
    [{ key: '0', ctrlKey: true }, null],
  ];
  for (const [e, want] of rows) assert.deepEqual(plain(C.shortcutFor(e)), want, JSON.stringify(e));
});

test('inline completion only while typing forward a host-like text', () => {
  const list = [{ kind: 'search', host: '' }, { kind: 'site', host: 'facebook.com' }, { kind: 'history', host: 'fast.com' }];
  assert.deepEqual(plain(C.inlineCompletion('fa', false, true, list)), { value: 'facebook.com', start: 2, end: 12 });
  assert.deepEqual(plain(C.inlineCompletion('FA', false, true, list)), { value: 'FAcebook.com', start: 2, end: 12 });
  for (const [typed, deleted, atEnd] of [['fa ', false, true], ['fa', true, true], ['fa', false, false], ['f/a', false, true],
    ['http:', false, true], ['facebook.com', false, true], ['xy', false, true]]) {
    assert.equal(C.inlineCompletion(typed, deleted, atEnd, list), null, typed);
  }
});

test('the suggestion height counts from the stage top and rounds up', () => {
  assert.equal(C.suggestHeight(300.2, 92), 217);
  assert.equal(C.suggestHeight(50, 92), 0);
});

test('the palette lists tabs, commands and the default shortcuts, and filters by every word', () => {
  const state = { tabs: [{ id: 4, title: 'Weather today', url: 'https://weather.example/' }], active: 4, settings: {} };
  const items = C.paletteItems(state, PREFIX);
  assert.equal(items[0].kind, 'Tab');
  assert.equal(items[0].hint, 'current');
  assert.deepEqual(plain(items.find((i) => i.label === 'Move this tab to a new window').run), { cmd: 'tabToWindow', args: {} });
  const shortcuts = items.filter((i) => i.kind === 'Shortcut');
  assert.deepEqual(shortcuts.map((s) => s.run.input), C.DEFAULT_LINKS.map((l) => l.url));

  const saved = C.paletteItems({ tabs: [], settings: { quickLinks: [{ title: 'Mine', url: 'https://mine.example/' }, { title: 'Bad', url: 'javascript:alert(1)' }] } }, PREFIX)
    .filter((i) => i.kind === 'Shortcut');
  assert.deepEqual(saved.map((s) => s.label), ['Mine']);

  const found = C.paletteFilter(items, 'zoom  IN');
  assert.deepEqual(found.map((i) => i.label), ['Zoom in', 'Search or open']);
  assert.deepEqual(plain(found[1].run), { cmd: 'navigate', input: 'zoom  IN' });
  assert.ok(C.paletteFilter(items, 'weather tab').some((i) => i.run.cmd === 'activate' && i.run.id === 4));
  const many = Array.from({ length: 80 }, (_, i) => ({ kind: 'Tab', label: 'x' + i, host: '', run: {} }));
  assert.equal(C.paletteFilter(many, '').length, 60);
  const hits = C.paletteFilter(many, 'x');
  assert.equal(hits.length, 60);
  assert.equal(hits[59].label, 'Search or open');
});

test('schedule lines become break windows for yesterday, today and tomorrow', () => {
  assert.deepEqual(plain(C.parseSchedule(' 22:00 - 06:00  Bedtime ')), { sh: 22, sm: 0, eh: 6, em: 0, label: 'Bedtime' });
  assert.equal(C.parseSchedule('25:00-06:00 x'), null);
  assert.equal(C.parseSchedule('21:60-22:00'), null);
  assert.equal(C.parseSchedule('9:5-10:00'), null);
  assert.equal(C.parseSchedule('9:30-10:00').label, 'Scheduled break');
  assert.equal(C.parseSchedule('9:30-10:00 ' + 'y'.repeat(60)).label.length, 40);

  const now = new Date(2026, 2, 10, 12, 0).getTime();
  const b = C.breakWindows({ schedules: ['22:00-06:00 Bedtime', '25:00-26:00 no'] }, now, null);
  assert.equal(b.day, '2026-03-10');
  assert.equal(b.dayEnd, new Date(2026, 2, 11).getTime());
  assert.equal(b.windows.length, 3);
  const today = b.windows[1];
  assert.equal(today.start, new Date(2026, 2, 10, 22, 0).getTime());
  assert.equal(today.end, new Date(2026, 2, 11, 6, 0).getTime());
  assert.deepEqual([today.kind, today.label], ['schedule', 'Bedtime']);
});

// A fixed prayer table: every day the same local times.
function fakeTimes(hours) {
  return (day) => {
    const at = (h, m) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), h, m).getTime();
    return Object.fromEntries(Object.entries(hours).map(([k, [h, m]]) => [k, at(h, m)]));
  };
}
const TIMES = fakeTimes({ fajr: [5, 0], sunrise: [6, 20], dhuhr: [12, 10], asr: [15, 30], maghrib: [18, 0], isha: [19, 20] });
const LOC = { lat: 23.8, lng: 90.4, method: 'karachi', asr: 'hanafi' };

test('salah pauses are clamped to 5..30 minutes and need a location', () => {
  const now = new Date(2026, 2, 10, 12, 0).getTime();
  const w = C.breakWindows({ salahPause: true, salahMinutes: 90, prayer: LOC }, now, TIMES).windows;
  assert.equal(w.length, 15);
  assert.equal(w[0].end - w[0].start, 30 * 60000);
  assert.equal(w.find((x) => x.start === new Date(2026, 2, 10, 18, 0).getTime()).label, 'Maghrib');
  assert.equal(C.breakWindows({ salahPause: true, salahMinutes: 0, prayer: LOC }, now, TIMES).windows[0].end -
    C.breakWindows({ salahPause: true, salahMinutes: 0, prayer: LOC }, now, TIMES).windows[0].start, 10 * 60000);
  assert.equal(C.breakWindows({ salahPause: true, prayer: { lat: null, lng: null } }, now, TIMES).windows.length, 0);
  assert.equal(C.breakWindows({ salahPause: true, prayer: LOC }, now, null).windows.length, 0);
});

test('prayer alerts: at the time, early, suhoor and iftar, each key once', () => {
  const S = { prayerAlerts: true, prayerEarly: 10, ramadanAlerts: true, prayer: LOC };
  const at = (h, m, s = 0) => new Date(2026, 2, 10, h, m, s).getTime();
  const noRamadan = () => false;
  const kinds = (now, settings = S, ram = noRamadan, sent) => C.prayerAlerts(settings, now, TIMES, sent, ram).map((a) => [a.name, a.kind, a.minutes]);

  assert.deepEqual((kinds(at(15, 31))), [['Asr', 'now', undefined]]);
  assert.deepEqual((kinds(at(15, 32, 30))), [], 'more than two minutes late is not an alert');
  assert.deepEqual((kinds(at(15, 20))), [['Asr', 'early', 10]]);
  assert.deepEqual((kinds(at(15, 17))), [], 'the early reminder is only due in its last two minutes');
  assert.deepEqual((kinds(at(4, 30), S, () => true)), [['Fajr', 'suhoor', 30]]);
  assert.deepEqual((kinds(at(18, 0), S, () => true)), [['Maghrib', 'iftar', undefined]]);
  assert.deepEqual((kinds(at(18, 0), { ...S, ramadanAlerts: false }, () => true)), [['Maghrib', 'now', undefined]]);
  assert.deepEqual((kinds(at(15, 31), { ...S, prayerAlerts: false })), []);

  const first = C.prayerAlerts(S, at(15, 31), TIMES, new Set(), noRamadan);
  assert.equal(first[0].key, 'Asr:' + at(15, 30));
  assert.deepEqual((kinds(at(15, 31), S, noRamadan, new Set([first[0].key]))), []);
});

test('texts of the panel, the break card and the find bar', () => {
  assert.deepEqual([C.formatLeft(1), C.formatLeft(59 * 60000), C.formatLeft(60 * 60000), C.formatLeft(125 * 60000 - 1)],
    ['1 min', '59 min', '1 h 0 min', '2 h 5 min']);
  assert.deepEqual([C.findText(0, ''), C.findText(0, 'x'), C.findText(1, 'x'), C.findText(7, 'x')],
    ['', 'No matches', '1 match', '7 matches']);
  assert.deepEqual([C.badgeText(0), C.badgeText(7), C.badgeText(99), C.badgeText(100)], ['', '7', '99', '99+']);
  assert.equal(C.compactNumber(99999), '99999');
  assert.equal(C.compactNumber(239112), '239.1K');
  const rows = [
    [{ hideAll: true, hideMen: true }, 'Everything'],
    [{ hideWomenBody: true, hideWomenFaces: true, partChest: true, hideMen: true }, 'Women · Parts · Men'],
    [{ hideWomenFaces: true, hideParts: false, partChest: true }, 'Faces'],
    [{}, 'Explicit'],
  ];
  for (const [s, want] of rows) assert.equal(C.hiddenSummary(s).join(' · '), want);
  const now = 1000;
  assert.equal(C.shieldStatus({ enabled: false, pausedUntil: 5000 }, null, now), 'Protection off');
  assert.equal(C.shieldStatus({ pausedUntil: 5000 }, null, now), 'Paused');
  assert.equal(C.shieldStatus({ pausedUntil: 500 }, { siteAllowed: true }, now), 'Allowed here');
  assert.equal(C.shieldStatus({}, { siteAllowed: false }, now), 'Protected');
  assert.equal(C.permText('camera'), 'wants to use your camera');
  assert.equal(C.permText('midi'), 'asks for a permission');
  assert.equal(C.permText('toString'), 'asks for a permission');
});

test('the AI persona state follows the settings, readiness and bursts of answers', () => {
  const st = (ai, settings = {}) => ({ ai, settings });
  const view = (s, tab, burst, now = 10) => C.aiView(s, tab, burst, now);
  assert.equal(view(st({ ready: true }, { enabled: false })).mode, 'off');
  assert.equal(view(st({ ready: true }, { pausedUntil: 50 })).parts[0], 'Paused');
  assert.equal(view(st({ ready: false })).mode, 'boot');
  assert.equal(view(st({ ready: true }), { siteAllowed: true }).mode, 'rest');
  assert.deepEqual(plain(view(st({ ready: true, busy: 1 }, { hideWomenFaces: true, hideMen: true }), null, null).parts),
    ['Faces', ' · ', 'Men', ' · checked ', '1', ' image']);
  assert.equal(view(st({ ready: true, busy: 0 }), null, { count: 5, until: 20 }).parts.join(''), 'Explicit · checked 5 images');
  assert.equal(view(st({ ready: true, busy: 0 }), null, { count: 5, until: 5 }).mode, 'idle');
});

test('tab drag: drop position and pulling out into a window', () => {
  const mids = [{ id: 1, mid: 50 }, { id: 2, mid: 150 }, { id: 3, mid: 250 }];
  assert.equal(C.dropIndex(mids, 1, 200), 1);
  assert.equal(C.dropIndex(mids, 3, 10), 0);
  assert.equal(C.dropIndex(mids, 2, 999), 2);
  assert.equal(C.dragsOut(50, 1), false, 'the only tab stays in the strip');
  assert.equal(C.dragsOut(50, 2), true);
  assert.equal(C.dragsOut(46, 2), false);
  assert.equal(C.dragsOut(-31, 2), true);
});

test('group chips stand before each run and folded groups hide their tabs', () => {
  const state = {
    groups: [{ id: 7, name: 'Work', collapsed: false }, { id: 8, name: 'Fun', collapsed: true }],
    tabs: [{ id: 1, group: 0 }, { id: 2, group: 7 }, { id: 3, group: 7 }, { id: 4, group: 8 }, { id: 5, group: 99 }, { id: 6, group: 7 }],
  };
  const seq = C.stripItems(state).map((i) => (i.type === 'group' ? 'g' + i.group.id + ':' + i.count : 't' + i.tab.id));
  assert.deepEqual(plain(seq), ['t1', 'g7:3', 't2', 't3', 'g8:1', 't5', 'g7:3', 't6']);
  assert.equal(C.nextGroupColor('#84cc16'), '#10b981');
  assert.equal(C.nextGroupColor('#10B981'), '#3b82f6');
  assert.equal(C.nextGroupColor('pink'), '#10b981');
});

test('the word guard lets plain addresses through and vetoes searches with a bad word', () => {
  const words = { bad: (t) => (t.includes('badword') ? ['badword'] : []), clean: (t) => t.replace('badword', '').trim() };
  assert.deepEqual(plain(C.placeNavigate('https://example.com/badword', {}, words)), { ok: true });
  assert.deepEqual(plain(C.placeNavigate('some badword here', {}, words)), { ok: false, cleaned: 'some  here' });
  assert.deepEqual(plain(C.placeNavigate('some badword', { filterWords: false }, words)), { ok: true });
  assert.deepEqual(plain(C.placeNavigate('some badword', {}, undefined)), { ok: true });
  assert.deepEqual(plain(C.placeNavigate('http://a b', {}, words)), { ok: true });
});
