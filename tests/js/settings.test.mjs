// The settings page as the browser serves it: every control bound to the host's record, each
// change sent as one patch with the host's answer shown afterwards, and the cards around it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loadPage, read, flush, DICT, untranslatedIn, untranslatedCalls, unnamedControls } from './pages-harness.mjs';

const RECORD = JSON.parse(readFileSync(new URL('./data/settings-record.json', import.meta.url), 'utf8'));
const clone = (v) => JSON.parse(JSON.stringify(v));

// A host that keeps the record. `hold(patch, record)` true plays the PIN gate: the patch is
// kept back and the record answered unchanged.
function settingsHost({ record = {}, lock = false, hold = () => false, ...over } = {}) {
  const state = { record: { ...clone(RECORD), ...clone(record) }, lock, held: [] };
  const host = {
    getSettings: () => state.record,
    setSettings: (patch) => {
      if (hold(patch, state.record)) { state.held.push(clone(patch)); return state.record; }
      Object.assign(state.record, clone(patch));
      return state.record;
    },
    getStats: { scanned: 5, hidden: 2, blocked: 1, adsBlocked: 0 },
    resetStats: true,
    getInfo: { version: '0.1.0', engine: '2.50.1', secureDns: 'on', proxy: false },
    lockStatus: () => ({ set: state.lock }),
    setPin: () => ({ ok: true }),
    extList: false,
    modelStatus: { precise: false, downloading: false },
    testAdhan: { ok: true, missing: false },
    stopAdhan: true,
    checkUpdate: { started: true },
    clearBrowsingData: true,
    ...over,
  };
  return { host, state };
}

async function open(opts = {}, pageOpts = {}) {
  const { host, state } = settingsHost(opts);
  const p = loadPage('settings', { host, ...pageOpts });
  await p.w.VXSettingsPage.ready;
  await flush();
  const key = (k) => p.doc.querySelector('[data-key="' + k + '"]');
  const radio = (k, v) => key(k).querySelector('input[value="' + v + '"]');
  const toast = () => p.text('toast');
  return { ...p, state, key, radio, toast };
}

const rulesOf = () => {
  const g = {};
  new Function('window', read('pages/settings-rules.js'))(g);
  return g.VXSettingsRules;
};

test('typed sites and lines are read as the host will store them', () => {
  const R = rulesOf();
  const domains = [
    ['https://www.Example.com/path?q=1', 'example.com'],
    ['*.example.net', 'example.net'],
    ['user:pw@Shop.example.org:8443/x', 'shop.example.org'],
    ['www2.news.example.co.uk.', 'news.example.co.uk'],
    ['http://192.168.1.20:8080', '192.168.1.20'],
    ['xn--bcher-kva.de', 'xn--bcher-kva.de'],
    ['bücher.de', 'xn--bcher-kva.de'],
    ['example.xn--p1ai', 'example.xn--p1ai'],
    ['foo', null], ['-bad.com', null], ['a..com', null], ['example.c', null], ['exa_mple.com', null],
    ['a'.repeat(64) + '.com', null], ['example.123', null],
  ];
  for (const [input, want] of domains) assert.equal(R.normaliseDomain(input).domain || null, want, input);
  for (const skip of ['', '   ', '# a comment']) assert.equal(R.normaliseDomain(skip).skip, true, JSON.stringify(skip));

  assert.deepEqual(R.parseDomainList('https://www.Example.com/path?q=1, *.example.net, foo'),
    { list: ['example.com', 'example.net'], invalid: 1 });
  assert.deepEqual(R.parseDomainList('a.com\nA.COM b.com,,a.com\n#note\n'), { list: ['a.com', 'b.com'], invalid: 0 });

  const lines = [
    ['schedule', '9:30-10:00 Quran class', '09:30-10:00 Quran class'],
    ['schedule', '21:00 - 06:00   Bedtime', '21:00-06:00 Bedtime'],
    ['schedule', '07:05-07:45', '07:05-07:45'],
    ['schedule', '24:00-01:00', null],
    ['schedule', '10:60-11:00', null],
    ['schedule', '9:5-10:00', null],
    ['schedule', '10:00-11:00 ' + 'x'.repeat(41), null],
    ['limit', 'https://www.YouTube.com/ 60', 'youtube.com 60'],
    ['limit', 'example.com 0', null],
    ['limit', 'example.com 1441', null],
    ['limit', 'example.com 1440', 'example.com 1440'],
    ['limit', 'example.com', null],
    ['perm', 'meet.example.org Camera Allow', 'meet.example.org camera allow'],
    ['perm', 'https://maps.example.com LOCATION block', 'maps.example.com location block'],
    ['perm', 'example.com camera maybe', null],
    ['perm', 'example.com speaker allow', null],
  ];
  for (const [kind, line, want] of lines) {
    const r = R.parseLines(line, kind);
    assert.deepEqual(r, want == null ? { list: [], bad: 1 } : { list: [want], bad: 0 }, kind + ': ' + line);
  }
  assert.deepEqual(R.parseLines('a.com 5\n\n a.com   5 \nb.com x', 'limit'), { list: ['a.com 5'], bad: 1 }, 'each line once, blanks skipped');

  // Whole numbers are refused, never clamped, so a slip never replaces a good value.
  assert.deepEqual(R.readWhole('75', 0, 60), { error: 'range' });
  assert.deepEqual(R.readWhole(' 12.6 ', 0, 60), { value: 13 });
  assert.deepEqual(R.readWhole('', 0, 60), { error: 'empty' });
  assert.deepEqual(R.readWhole('ten', 0, 60), { error: 'unreadable' });
  assert.deepEqual(R.readWhole('-1', 0, 60), { error: 'range' });

  assert.deepEqual(R.readPlace('', ''), { lat: null, lng: null });
  assert.deepEqual(R.readPlace('23,810345', '−90.41256'), { lat: 23.8103, lng: -90.4126 });
  assert.equal(R.readPlace('91', '0').error, 'Latitude must be between −90 and 90.');
  assert.equal(R.readPlace('0', '-181').error, 'Longitude must be between −180 and 180.');
  assert.equal(R.readPlace('abc', '0').error, 'Latitude must be between −90 and 90.');
  assert.deepEqual(R.readPlace('10', ''), { error: 'Enter both latitude and longitude.', field: 'lng' });

  for (const ok of ['', 'socks5://127.0.0.1:1080', 'http://proxy.lan:3128', 'https://p.example/']) assert.equal(R.proxyProblem(ok), '', ok);
  for (const bad of ['proxy.lan:3128', 'ftp://p.example', 'http://user:pw@p.example', 'http://p.example/path', 'http://p.example?x']) {
    assert.notEqual(R.proxyProblem(bad), '', bad);
  }
  for (const ok of ['', 'https://updates.example/feed.json']) assert.equal(R.feedProblem(ok), '', ok);
  for (const bad of ['http://updates.example/feed.json', 'updates.example', 'https://' + 'a'.repeat(2000)]) assert.notEqual(R.feedProblem(bad), '', bad.slice(0, 30));
});

test('every bound control shows the host record', async () => {
  const p = await open({ record: {
    hideWomenBody: true, sensitivity: 'high', cover: 'blur', blurAmount: 'strong', prayerEarly: 15, familyDns: 'quad9',
    secureDns: 'strict', customBlock: ['a.com', 7, 'b.com'], schedules: ['21:00-06:00 Bedtime'], proxyServer: null,
    language: 'en', updateUrl: 'https://u.example/f.json', prayer: { lat: 21.4225, lng: 39.8262, city: 'Makkah', method: 'nope' },
  } });
  try {
    assert.equal(p.key('hideWomenBody').checked, true);
    assert.equal(p.key('hideMen').checked, false);
    assert.equal(p.radio('sensitivity', 'high').checked, true);
    assert.equal(p.radio('sensitivity', 'med').checked, false);
    assert.equal(p.key('blurAmount').value, '28', 'an unreadable blur shows the usual 28');
    assert.equal(p.text('blurValue'), '28px');
    assert.equal(p.key('prayerEarly').value, '15');
    assert.equal(p.key('familyDns').value, 'off', 'an unknown family DNS shows as off');
    assert.equal(p.key('secureDns').value, 'strict');
    assert.equal(p.key('customBlock').value, 'a.com\nb.com', 'only the texts of a list');
    assert.equal(p.key('schedules').value, '21:00-06:00 Bedtime');
    assert.equal(p.key('proxyServer').value, '', 'null shows as nothing');
    assert.equal(p.key('updateUrl').value, 'https://u.example/f.json');
    assert.equal(p.$('prayerLat').value, '21.4225');
    assert.equal(p.$('prayerCity').value, 'Makkah');
    assert.equal(p.$('prayerMethod').value, 'mwl', 'an unknown method shows the first');
    assert.equal(p.$('prayerAsr').value, 'standard', 'a missing Asr rule shows standard');
    assert.equal(p.text('prayerCaption'), 'Makkah · 21.4225, 39.8262');
    assert.equal(p.doc.querySelectorAll('#prayerPreview li').length, 5);
    assert.deepEqual([...p.doc.querySelectorAll('#prayerPreview li span')].map((e) => e.textContent), ['Fajr', 'Dhuhr', 'Asr', 'Maghrib', 'Isha']);
    assert.ok([...p.doc.querySelectorAll('#prayerPreview li b')].every((e) => /\d:\d\d/.test(e.textContent)));

    // A field being typed in keeps the user's text when the record changes under it.
    p.key('customBlock').focus();
    p.key('customBlock').value = 'half-typed.c';
    p.event('vx-settings', { ...p.state.record, customBlock: ['x.com'], hideMen: true });
    assert.equal(p.key('customBlock').value, 'half-typed.c');
    assert.equal(p.key('hideMen').checked, true, 'the rest of the page follows the event');
    assert.equal(p.key('allowlist').value, '');
  } finally { p.close(); }
});

test('derived parts follow the record: hero, side status, dimming, blur, lines', async () => {
  const hour = 3600000;
  const cases = [
    { rec: { enabled: true, pausedUntil: 0 }, state: 'on', title: 'Mirevo is protecting you', side: 'Protection on', pause: true, resume: false },
    { rec: { enabled: true, pausedUntil: Date.now() + hour }, state: 'paused', title: 'Protection is paused', side: 'Paused', pause: true, resume: true },
    { rec: { enabled: true, pausedUntil: Date.now() - hour }, state: 'on', title: 'Mirevo is protecting you', side: 'Protection on', pause: true, resume: false },
    { rec: { enabled: false, pausedUntil: Date.now() + hour }, state: 'off', title: 'Protection is off', side: 'Protection off', pause: false, resume: false },
  ];
  for (const c of cases) {
    const p = await open({ record: c.rec });
    try {
      assert.equal(p.$('hero').dataset.state, c.state);
      assert.equal(p.text('heroTitle'), c.title);
      assert.equal(p.text('sideStatusText'), c.side);
      assert.equal(p.shown('pauseRow'), c.pause);
      assert.equal(p.shown('resumeNow'), c.resume);
      if (c.state === 'paused') {
        assert.match(p.text('heroLine'), /^Resumes automatically at .+\.$/);
        assert.match(p.text('pauseText'), /^Image filter paused until .+ · sites stay blocked$/);
      }
      assert.equal(p.doc.querySelector('[data-needs="enabled"]').classList.contains('dim'), c.state === 'off');
    } finally { p.close(); }
  }

  const p = await open({ record: { cover: 'solid', blurAmount: 40, hideParts: false, blockAdult: true, filterLevel: 'weird',
    quickLinks: [{ url: 'https://a.example/', title: 'A' }], adhanSound: 'file' } });
  try {
    assert.equal(p.key('blurAmount').disabled, true);
    assert.ok(p.$('blurRow').classList.contains('dim'));
    assert.equal(p.$('blurSample').style.getPropertyValue('--sample-blur'), '8px');
    assert.ok(p.doc.querySelector('[data-needs="hideParts"]').classList.contains('dim'));
    assert.ok(!p.doc.querySelector('[data-needs="blockAdult"]').classList.contains('dim'));
    assert.equal(p.text('categoryLine'), 'Adult content, gambling and dating sites.');
    assert.equal(p.text('shortcutsLine'), '1 custom shortcut. Add or remove them on the new tab page.');
    assert.equal(p.shown('adhanFileRow'), true);
    const range = p.key('blurAmount');
    range.value = '13';
    range.dispatchEvent(new p.w.Event('input', { bubbles: true }));
    assert.equal(p.text('blurValue'), '13px', 'the caption follows the range while it moves, unsaved');
    assert.equal(p.sent('setSettings').length, 0);
    p.event('vx-settings', { ...p.state.record, cover: 'blur', filterLevel: 'high', quickLinks: [], adhanSound: 'chime' });
    assert.equal(p.key('blurAmount').disabled, false);
    assert.equal(p.text('categoryLine'), 'Strict: also any site with a dating word in its name.');
    assert.equal(p.text('shortcutsLine'), 'Using the default shortcuts. Add or remove them on the new tab page.');
    assert.equal(p.shown('adhanFileRow'), false);
  } finally { p.close(); }
});

test('a change is one patch, and the page shows what the host answers', async () => {
  // Turning a switch off, answered with the change.
  const p = await open();
  try {
    p.change(p.key('blockAds'), false);
    await flush();
    assert.deepEqual(p.sent('setSettings').map((c) => c.args), [{ blockAds: false }]);
    assert.equal(p.key('blockAds').checked, false);
    assert.equal(p.toast(), 'Saved');
    p.radio('sensitivity', 'low').checked = true;
    p.change(p.radio('sensitivity', 'low'));
    p.change(p.key('secureDns'), 'off');
    p.change(p.key('blurAmount'), '61');
    await flush();
    assert.deepEqual(p.sent('setSettings').slice(1).map((c) => c.args), [{ sensitivity: 'low' }, { secureDns: 'off' }, { blurAmount: 60 }]);
  } finally { p.close(); }

  // The parent's PIN holds it: the switch springs back, the page says why, and the change shows
  // once the host applies it after the PIN.
  // The PIN was set after the page loaded (in another tab): the page asks again before it says why.
  const held = await open({ lock: false, hold: (patch) => patch.enabled === false });
  try {
    held.state.lock = true;
    held.change(held.key('enabled'), false);
    await flush();
    assert.equal(held.key('enabled').checked, true);
    assert.equal(held.text('heroTitle'), 'Mirevo is protecting you');
    assert.equal(held.toast(), 'This change needs the parent’s PIN.');
    held.event('vx-settings', { ...held.state.record, enabled: false });
    assert.equal(held.key('enabled').checked, false);
    assert.equal(held.text('heroTitle'), 'Protection is off');
  } finally { held.close(); }

  // Refused without a PIN to wait for: said as a failure, not as saved.
  const refused = await open({ hold: () => true });
  try {
    refused.change(refused.key('hideAll'), true);
    await flush();
    assert.equal(refused.key('hideAll').checked, false);
    assert.equal(refused.toast(), 'Could not save this change');
    assert.ok(refused.$('toast').classList.contains('error'));
  } finally { refused.close(); }

  // A failed call: the error is shown and the page re-reads what the host holds.
  const failing = await open({ setSettings: new Error('disk full') });
  try {
    failing.change(failing.key('showAyah'), false);
    await flush(); await flush();
    assert.equal(failing.toast(), 'Could not save — disk full');
    assert.equal(failing.key('showAyah').checked, true);
    assert.equal(failing.sent('getSettings').length, 2);
  } finally { failing.close(); }
});

test('lists are cleaned before they are saved, and counted while typing', async () => {
  const p = await open();
  try {
    const area = p.key('customBlock');
    area.value = 'https://www.Example.com/path?q=1, *.example.net, foo';
    area.dispatchEvent(new p.w.Event('input', { bubbles: true }));
    assert.equal(p.text('count-customBlock'), '2 domains · 1 invalid line will be ignored');
    assert.ok(p.$('count-customBlock').classList.contains('warn'));
    p.change(area);
    await flush();
    assert.deepEqual(p.sent('setSettings').at(-1).args, { customBlock: ['example.com', 'example.net'] });
    assert.equal(area.value, 'example.com\nexample.net');
    assert.equal(p.toast(), 'Saved · 1 invalid ignored');
    assert.equal(p.text('count-customBlock'), '2 domains');

    p.change('allowlist', '');
    await flush();
    assert.equal(p.text('count-allowlist'), 'No domains');

    const lines = [
      ['schedules', '9:30-10:00 Quran class\n24:00-01:00', ['09:30-10:00 Quran class'], 'Saved · 1 line not understood'],
      ['siteLimits', 'example.com 0\nyoutube.com 45\nx 5', ['youtube.com 45'], 'Saved · 2 lines not understood'],
      ['sitePerms', 'meet.example.org Camera Allow', ['meet.example.org camera allow'], 'Saved'],
    ];
    for (const [k, text, list, message] of lines) {
      p.change(k, text);
      await flush();
      assert.deepEqual(p.sent('setSettings').at(-1).args, { [k]: list }, k);
      assert.equal(p.key(k).value, list.join('\n'), k);
      assert.equal(p.toast(), message, k);
    }
  } finally { p.close(); }
});

test('number and text fields refuse a bad value beside the field and keep the last good one', async () => {
  const p = await open();
  try {
    const before = p.sent('setSettings').length;
    p.change('prayerEarly', '75');
    await flush();
    assert.equal(p.sent('setSettings').length, before, 'nothing sent');
    assert.equal(p.text('err-prayerEarly'), 'Enter a number from 0 to 60. It stays 10.');
    assert.equal(p.key('prayerEarly').getAttribute('aria-invalid'), 'true');
    assert.equal(p.key('prayerEarly').value, '10');
    p.change('prayerEarly', '');
    assert.equal(p.text('err-prayerEarly'), 'Enter a number from 0 to 60. It stays 10.', 'an empty field is refused too');
    p.change('prayerEarly', '29.6');
    await flush();
    assert.deepEqual(p.sent('setSettings').at(-1).args, { prayerEarly: 30 });
    assert.equal(p.text('err-prayerEarly'), '');
    assert.equal(p.key('prayerEarly').hasAttribute('aria-invalid'), false);

    p.change('salahMinutes', '4');
    assert.equal(p.text('err-salahMinutes'), 'Enter a number from 5 to 30. It stays 10.');

    p.change('proxyServer', 'proxy.lan:3128');
    assert.match(p.text('err-proxyServer'), /^Write the proxy as scheme:\/\/host:port/);
    assert.equal(p.key('proxyServer').value, '');
    p.change('proxyServer', '  socks5://127.0.0.1:1080 ');
    await flush();
    assert.deepEqual(p.sent('setSettings').at(-1).args, { proxyServer: 'socks5://127.0.0.1:1080' });
    assert.equal(p.text('err-proxyServer'), '');

    p.change('updateUrl', 'http://feed.example/x.json');
    assert.equal(p.text('err-updateUrl'), 'The update feed must be an https:// address.');
    p.change('adhanFile', ' /home/me/adhan.mp3 ');
    await flush();
    assert.deepEqual(p.sent('setSettings').at(-1).args, { adhanFile: '/home/me/adhan.mp3' });
  } finally { p.close(); }
});

test('prayer location: coordinates checked, other choices still saved, preview and detection', async () => {
  const p = await open();
  try {
    assert.equal(p.text('prayerPreview'), 'Set your location to preview today\'s prayer times.');
    p.$('prayerLat').value = '91';
    p.$('prayerLng').value = '10';
    p.change('prayerMethod', 'karachi');
    await flush();
    assert.equal(p.text('prayerStatus'), 'Latitude must be between −90 and 90.');
    assert.equal(p.$('prayerLat').getAttribute('aria-invalid'), 'true');
    assert.deepEqual(p.sent('setSettings').at(-1).args,
      { prayer: { lat: null, lng: null, city: '', method: 'karachi', asr: 'standard' } }, 'no coordinates, but the method');
    assert.equal(p.$('prayerLat').value, '91', 'the typed text stays to be corrected');

    const count = p.sent('setSettings').length;
    p.change('prayerLng', '');
    assert.equal(p.text('prayerStatus'), 'Enter both latitude and longitude.');
    assert.equal(p.sent('setSettings').length, count, 'nothing else changed, nothing sent');

    p.$('prayerLat').value = '23.810345';
    p.$('prayerLng').value = '90.41255';
    p.change('prayerCity', '  Dhaka ');
    await flush();
    assert.deepEqual(p.sent('setSettings').at(-1).args,
      { prayer: { lat: 23.8103, lng: 90.4126, city: 'Dhaka', method: 'karachi', asr: 'standard' } });
    assert.equal(p.text('prayerStatus'), '');
    assert.equal(p.text('prayerCaption'), 'Dhaka · 23.8103, 90.4126');
    assert.equal(p.doc.querySelectorAll('#prayerPreview li').length, 5);

    // Clearing both coordinates removes the place.
    p.$('prayerLat').value = '';
    p.change('prayerLng', '');
    await flush();
    assert.deepEqual(p.sent('setSettings').at(-1).args.prayer, { lat: null, lng: null, city: 'Dhaka', method: 'karachi', asr: 'standard' });
  } finally { p.close(); }

  const GEOCLUE = 'Location is not available on this computer: the system location service (GeoClue) is not running.';
  const geo = [
    { label: 'none', geolocation: undefined, note: 'Location detection is not available. Enter coordinates manually.' },
    { label: 'refused', geolocation: { getCurrentPosition: (ok, fail) => fail({ code: 1 }) }, note: 'Permission denied. Enter coordinates manually.' },
    { label: 'timeout', geolocation: { getCurrentPosition: (ok, fail) => fail({ code: 3, message: 'Timeout expired' }) },
      note: 'Could not detect your location. Try again or enter coordinates.' },
    { label: 'no location service', note: GEOCLUE + ' Enter coordinates manually.',
      geolocation: { getCurrentPosition: (ok, fail) => fail({ code: 2, message: GEOCLUE }) } },
    { label: 'unavailable without a reason', geolocation: { getCurrentPosition: (ok, fail) => fail({ code: 2, message: '' }) },
      note: 'Could not detect your location. Try again or enter coordinates.' },
    { label: 'found', geolocation: { getCurrentPosition: (ok, fail, opts) => { geo.opts = opts; ok({ coords: { latitude: 51.507351, longitude: -0.127758 } }); } },
      note: 'Location detected. You can add a city label for display.', saved: { lat: 51.5074, lng: -0.1278 } },
  ];
  for (const g of geo) {
    const d = await open({}, { before: (w) => Object.defineProperty(w.navigator, 'geolocation', { value: g.geolocation, configurable: true }) });
    try {
      d.$('detect').click();
      await flush();
      assert.equal(d.text('prayerStatus'), g.note, g.label);
      assert.equal(d.$('detect').disabled, false, g.label);
      if (g.saved) {
        assert.deepEqual(d.sent('setSettings').at(-1).args.prayer, { lat: 51.5074, lng: -0.1278, city: '', method: 'mwl', asr: 'standard' });
        assert.equal(d.toast(), 'Location saved');
        assert.deepEqual({ ...geo.opts }, { enableHighAccuracy: false, timeout: 15000, maximumAge: 600000 });
      } else {
        assert.equal(d.sent('setSettings').length, 0, g.label);
      }
    } finally { d.close(); }
  }
});

test('pause and resume, and the shortcuts reset', async () => {
  const p = await open();
  try {
    const t0 = Date.now();
    p.doc.querySelector('[data-pause="15"]').click();
    await flush();
    const until = p.sent('setSettings').at(-1).args.pausedUntil;
    assert.ok(until >= t0 + 15 * 60000 && until <= Date.now() + 15 * 60000);
    assert.equal(p.toast(), 'Image filter paused for 15 minutes · sites stay blocked');
    assert.equal(p.shown('resumeNow'), true);
    p.doc.querySelector('[data-pause="60"]').click();
    await flush();
    assert.equal(p.toast(), 'Image filter paused for 1 hour · sites stay blocked');
    p.$('resumeNow').click();
    await flush();
    assert.deepEqual(p.sent('setSettings').at(-1).args, { pausedUntil: 0 });
    assert.equal(p.toast(), 'Protection resumed');
    assert.equal(p.text('heroTitle'), 'Mirevo is protecting you');
    p.$('shortcutsReset').click();
    await flush();
    assert.deepEqual(p.sent('setSettings').at(-1).args, { quickLinks: [] });
  } finally { p.close(); }
});

test('PIN card: states, checks and the host\'s answer', async () => {
  const p = await open({ setPin: (a) => (a.current === '0000' || a.pin === '' ? { ok: false, error: 'Current PIN is wrong' } : { ok: true }) });
  try {
    assert.equal(p.text('pinStatus'), 'Not set. Anyone using this browser can change the filter.');
    assert.equal(p.shown('pinCurrentRow'), false);
    assert.equal(p.shown('pinRemove'), false);
    assert.equal(p.text('pinSave'), 'Set PIN');
    const submit = () => p.$('pinForm').dispatchEvent(new p.w.Event('submit', { cancelable: true }));
    for (const [pin, confirm, error] of [['123', '123', 'PIN must be 4 to 8 digits'], ['12a4', '12a4', 'PIN must be 4 to 8 digits'],
      ['123456789', '123456789', 'PIN must be 4 to 8 digits'], ['1234', '1243', 'The two PINs do not match']]) {
      p.$('pinNew').value = pin;
      p.$('pinConfirm').value = confirm;
      submit();
      await flush();
      assert.equal(p.text('pinError'), error, pin);
    }
    assert.equal(p.sent('setPin').length, 0);
    p.$('pinNew').value = '2468';
    p.$('pinConfirm').value = '2468';
    p.state.lock = true;
    submit();
    await flush();
    assert.deepEqual(p.sent('setPin')[0].args, { current: '', pin: '2468' });
    assert.equal(p.toast(), 'PIN saved');
    assert.equal(p.$('pinNew').value, '');
    assert.equal(p.text('pinSave'), 'Change PIN');
    assert.equal(p.shown('pinRemove'), true);
    assert.match(p.text('pinStatus'), /^On\. Turning protection off/);

    // Removing skips the checks and sends an empty PIN; the host's refusal is shown.
    p.$('pinCurrent').value = '1111';
    p.$('pinRemove').click();
    await flush();
    assert.deepEqual(p.sent('setPin')[1].args, { current: '1111', pin: '' });
    assert.equal(p.text('pinError'), 'Current PIN is wrong');
    assert.equal(p.shown('pinRemove'), true);
  } finally { p.close(); }
});

test('counters count up, and the two-click reset and the clear-data question', async () => {
  const p = await open({ getStats: { scanned: 1234, hidden: 5, blocked: 'x' } }, { timers: true });
  try {
    const stat = (k) => p.text(p.doc.querySelector('[data-stat="' + k + '"]'));
    assert.deepEqual(['scanned', 'hidden', 'blocked', 'adsBlocked'].map(stat), ['1,234', '5', '0', '0']);

    const reset = p.$('statsReset');
    reset.click();
    assert.equal(reset.textContent, 'Click again to reset');
    p.clock.tick(3499);
    assert.equal(reset.textContent, 'Click again to reset');
    p.clock.tick(1);
    assert.equal(reset.textContent, 'Reset', 'a single click runs out after 3.5 s');
    assert.equal(p.sent('resetStats').length, 0);
    reset.click();
    reset.click();
    await flush();
    assert.equal(p.sent('resetStats').length, 1);
    assert.equal(p.toast(), 'Statistics reset');
    assert.equal(reset.textContent, 'Reset');

    // Every five seconds the counters are asked again, not while the page is hidden.
    const asked = p.sent('getStats').length;
    p.clock.tick(5000);
    assert.equal(p.sent('getStats').length, asked + 1);
    Object.defineProperty(p.doc, 'hidden', { value: true, configurable: true });
    p.clock.tick(10000);
    assert.equal(p.sent('getStats').length, asked + 1);

    const confirm = p.$('clearConfirm');
    p.$('clearOpen').click();
    assert.equal(p.shown(confirm), true);
    assert.equal(p.$('clearOpen').getAttribute('aria-expanded'), 'true');
    confirm.dispatchEvent(new p.w.KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    assert.equal(p.shown(confirm), false);
    p.$('clearOpen').click();
    p.$('clearNow').click();
    assert.equal(p.$('clearNow').disabled, true);
    assert.equal(p.text('clearNow'), 'Clearing…');
    await flush();
    assert.equal(p.sent('clearBrowsingData').length, 1);
    assert.equal(p.shown(confirm), false);
    assert.equal(p.toast(), 'Browsing data cleared');
    assert.equal(p.text('clearNow'), 'Clear now');
    assert.equal(p.$('clearNow').disabled, false);
  } finally { p.close(); }
});

test('information lines, the update check and the sound test', async () => {
  const info = [
    [{ version: '0.1.0', engine: '2.50.1', secureDns: 'on', proxy: false }, '0.1.0', 'WebKitGTK 2.50.1', 'On: site lookups are encrypted.', 'good'],
    [{ engine: 'mock 1', secureDns: 'fallback', proxy: true }, '—', 'mock 1',
      'This network blocks the encrypted lookup server, so its own (readable) one is in use. All traffic also goes through your VPN or proxy.', 'warn'],
    [{ engine: '', secureDns: 'off' }, '—', '—', 'Encrypted lookups are off: this network can read the names of the sites you open.', 'warn'],
  ];
  for (const [getInfo, version, engine, network, style] of info) {
    const p = await open({ getInfo });
    try {
      assert.equal(p.text('version'), version);
      assert.equal(p.text('engine'), engine);
      assert.equal(p.text('networkLine'), network);
      assert.ok(p.$('networkLine').classList.contains(style));
    } finally { p.close(); }
  }

  const results = [
    [{ state: 'newer', version: '0.2.0', url: 'https://example.org/get' }, 'Version 0.2.0 is available. Download it', 'https://example.org/get'],
    [{ state: 'newer', version: '0.2.0', url: 'http://example.org/get' }, 'Could not check right now. Please make sure you are connected to the internet.'],
    [{ state: 'current', version: '0.1.0' }, 'You have the latest version (0.1.0).'],
    [{ state: 'nofeed' }, 'No update feed is set. New versions come from the place where you got Mirevo.'],
    [{ state: 'failed' }, 'Could not check right now. Please make sure you are connected to the internet.'],
  ];
  const p = await open({}, { timers: true });
  try {
    for (const [detail, line, href] of results) {
      p.$('checkUpdate').click();
      assert.equal(p.$('checkUpdate').disabled, true);
      assert.equal(p.text('updateLine'), 'Checking…');
      await flush();
      p.event('vx-update', detail);
      assert.equal(p.text('updateLine'), line, detail.state);
      assert.equal(p.$('checkUpdate').disabled, false);
      assert.equal(p.text('checkUpdate'), 'Check for updates');
      const link = p.$('updateLine').querySelector('a');
      assert.equal(link ? link.getAttribute('href') : undefined, href);
      if (link) assert.equal(link.target, '_blank');
    }
    // No answer in 20 s ends the wait; a result arriving afterwards changes nothing.
    p.$('checkUpdate').click();
    await flush();
    p.clock.tick(20000);
    assert.equal(p.text('updateLine'), 'Could not check right now. Please try again later.');
    p.event('vx-update', { state: 'current', version: '0.1.0' });
    assert.equal(p.text('updateLine'), 'Could not check right now. Please try again later.');
  } finally { p.close(); }

  // A host that started no check is not waited for.
  const none = await open({ checkUpdate: { started: false } });
  try {
    none.$('checkUpdate').click();
    await flush();
    assert.equal(none.text('updateLine'), 'Could not check right now. Please try again later.');
    assert.equal(none.$('checkUpdate').disabled, false);
  } finally { none.close(); }

  const sounds = [
    ['off', {}, 'The sound is switched off. Choose the chime or your own file first.', 0],
    ['chime', { ok: true, missing: false }, 'Playing…', 1],
    ['file', { ok: true, missing: true }, 'That file was not found (it must be a .wav or .mp3). Playing the chime instead.', 1],
    ['chime', { ok: false }, 'The sound could not be played on this PC.', 1],
  ];
  for (const [kind, answer, note, calls] of sounds) {
    const s = await open({ record: { adhanSound: kind, adhanFile: '/m/a.mp3' }, testAdhan: answer });
    try {
      s.$('soundPlay').click();
      await flush();
      assert.equal(s.text('soundNote'), note, kind);
      assert.equal(s.sent('testAdhan').length, calls);
      if (calls) assert.deepEqual(s.sent('testAdhan')[0].args, { kind, file: '/m/a.mp3' });
      s.$('soundStop').click();
      await flush();
      assert.equal(s.text('soundNote'), 'Stopped.');
    } finally { s.close(); }
  }
});

test('detector status, the extensions card and the restart note', async () => {
  const p = await open({ record: { preciseParts: true } });
  try {
    assert.equal(p.text('modelStatus'), 'Preparing download…');
    const progress = [
      [{ state: 'downloading', mb: 12 }, 'Downloading… 12 of ~73 MB', false],
      [{ state: 'error', error: 'model.json: timed out' }, 'Download failed: model.json: timed out — switch it off and on to retry.', true],
      [{ state: 'error' }, 'Download failed: unknown error — switch it off and on to retry.', true],
      [{ state: 'ready' }, 'Downloaded and active ✓', false],
    ];
    for (const [state, line, error] of progress) {
      p.event('vx-message', { type: 'orvex:modelProgress', progress: state });
      assert.equal(p.text('modelStatus'), line);
      assert.equal(p.$('modelStatus').classList.contains('error'), error);
    }
    p.event('vx-settings', { ...p.state.record, preciseParts: false });
    assert.equal(p.text('modelStatus'), 'Downloaded · switched off');

    // This engine runs no Chrome extensions: the card says so and offers nothing to load.
    assert.equal(p.sent('extList').length, 1);
    assert.equal(p.shown('extPlatform'), true);
    assert.equal(p.shown('extForm'), false);
    assert.equal(p.shown('extList'), false);
    p.event('vx-message', { type: 'orvex:extensions', list: [], note: 'Turn extensions on and restart the browser first.', on: false });
    assert.equal(p.text('extStatus'), 'Turn extensions on and restart the browser first.');
    assert.equal(p.shown('extPlatform'), true);

    // An engine that can (its listing says so) gets the Part's card.
    p.event('vx-message', { type: 'orvex:extensions', supported: true, on: true, note: '',
      list: [{ id: 'abc', name: 'Dark Reader', enabled: true }, { id: 'def', name: '', enabled: false }] });
    assert.equal(p.shown('extPlatform'), false);
    assert.equal(p.shown('extForm'), true);
    assert.equal(p.text('extStatus'), 'Restart the browser to apply this change.', 'the stored switch is still off');
    const rows = [...p.$('extList').children].map((li) => [...li.children].map((e) => e.textContent));
    assert.deepEqual(rows, [['Dark Reader', 'On', 'Turn off', 'Remove'], ['def', 'Off', 'Turn on', 'Remove']]);
    p.$('extList').children[1].querySelector('button').click();
    p.$('extList').children[0].querySelectorAll('button')[1].click();
    p.$('extForm').dispatchEvent(new p.w.Event('submit', { cancelable: true }));
    assert.equal(p.toast(), 'Enter the extension folder');
    p.$('extPath').value = '  /home/me/ext ';
    p.$('extForm').dispatchEvent(new p.w.Event('submit', { cancelable: true }));
    await flush();
    assert.deepEqual(p.sent('extChange').map((c) => c.args), [{ id: 'def', action: 'enable' }, { id: 'abc', action: 'remove' }]);
    assert.deepEqual(p.sent('extAdd').map((c) => c.args), [{ path: '/home/me/ext' }]);

    // Settings read only at start: a change shows the restart note until it is put back.
    assert.equal(p.shown('relaunchBar'), false);
    p.change(p.key('secureDns'), 'off');
    p.change(p.key('extensionsEnabled'), true);
    await flush();
    assert.equal(p.text('relaunchText'), 'Restart Mirevo to apply: Encrypted site lookups, Chrome extensions.');
    p.$('relaunchNow').click();
    assert.equal(p.sent('relaunch').length, 1);
    p.change(p.key('secureDns'), 'auto');
    p.change(p.key('extensionsEnabled'), false);
    await flush();
    assert.equal(p.shown('relaunchBar'), false);
  } finally { p.close(); }

  // The host may say what this run started with; the note then compares with that.
  const s = await open({ record: { blockThirdPartyCookies: false }, getInfo: { version: '0.1.0', startup: { blockThirdPartyCookies: true } } });
  try {
    assert.equal(s.text('relaunchText'), 'Restart Mirevo to apply: Block cookies from other sites.');
  } finally { s.close(); }
});

test('the side links mark their section and take the keyboard to its heading', async () => {
  const p = await open({}, { timers: true });
  try {
    const link = p.doc.querySelector('.nav a[data-section="prayer"]');
    link.click();
    assert.equal(link.getAttribute('aria-current'), 'true');
    assert.equal(p.doc.querySelectorAll('.nav a[aria-current]').length, 1);
    p.clock.tick(399);
    assert.notEqual(p.doc.activeElement, p.$('h-prayer'));
    p.clock.tick(1);
    assert.equal(p.doc.activeElement, p.$('h-prayer'));
    // Every switch has its own name and explanation for screen readers.
    const sw = p.key('hideExplicit');
    assert.equal(p.text(p.$(sw.getAttribute('aria-labelledby'))), 'Nudity & explicit pictures');
    assert.equal(p.text(p.$(sw.getAttribute('aria-describedby'))), 'Pictures with nudity or sexual content are hidden completely.');
    assert.deepEqual(unnamedControls(p.doc), [], 'every control has a name');
    const group = p.key('sensitivity');
    assert.equal(group.getAttribute('role'), 'radiogroup');
    assert.equal(p.text(p.$(group.getAttribute('aria-labelledby'))), 'Sensitivity');
  } finally { p.close(); }
});

test('English and Bangla: every text has a translation, and switching repaints what the script wrote', async () => {
  assert.deepEqual(untranslatedIn(read('pages/settings.html')), []);
  assert.deepEqual(untranslatedCalls(read('pages/settings.js') + read('pages/settings-rules.js') + read('pages/page-kit.js')), []);
  const R = rulesOf();
  const tables = [...Object.values(R.HERO).flatMap((h) => [h.title, h.side, h.line]),
    ...['low', 'medium', 'high'].map(R.categoryLine), ...['on', 'fallback', 'off'].map((s) => R.networkLine({ secureDns: s }).text),
    ...[[false, { state: 'ready' }], [true, null], [true, { state: 'downloading' }], [true, { state: 'ready' }], [true, { state: 'error' }]]
      .map(([on, st]) => R.modelLine(on, st).text),
    ...[[], [1], [1, 2]].map((q) => R.shortcutsLine(q).text),
    ...['', 'a.com', 'a.com b.com x', 'a.com x y'].flatMap((x) => { const c = R.countLine(x); return [c.head.text, c.tail && c.tail.text]; }),
    R.proxyProblem('x'), R.feedProblem('x'), R.pinProblem('1'), R.pinProblem('1234', '1'),
    ...[['1', ''], ['91', '0'], ['0', '181']].map(([a, b]) => R.readPlace(a, b).error)].filter(Boolean);
  assert.deepEqual(tables.filter((k) => !(k in DICT)), []);

  const p = await open({ record: { language: 'bn', pausedUntil: Date.now() + 3600000 } });
  try {
    await flush(5);
    assert.equal(p.doc.documentElement.lang, 'bn');
    assert.equal(p.text('heroTitle'), DICT['Protection is paused']);
    assert.equal(p.text('h-protection'), DICT.Protection);
    assert.match(p.text('pauseText'), /[০-৯]/, 'the time in Bangla digits');
    // Texts the page writes itself are in Bangla too, not only those the language script reaches.
    // (The language label is written in both languages at once and never translated.)
    const english = [...p.doc.querySelectorAll('[data-no-i18n]:not([for="language"])')].map((el) => p.text(el)).filter((x) => x in DICT);
    assert.deepEqual(english, []);
    p.event('vx-settings', { ...p.state.record, language: 'en' });
    await flush();
    assert.equal(p.text('heroTitle'), 'Protection is paused');
    assert.equal(p.text('h-protection'), 'Protection');
    assert.match(p.text('pauseText'), /^Image filter paused until [0-9]/);
  } finally { p.close(); }
});

test('opened outside the browser the page edits a record of its own', async () => {
  const p = loadPage('settings', { hosted: false });
  try {
    await p.w.VXSettingsPage.ready;
    await flush();
    assert.equal(p.doc.querySelector('[data-key="enabled"]').checked, true);
    assert.equal(p.text('vxStandalone'), 'Opened outside Mirevo: this page shows sample data and saves nothing.');
    p.change(p.doc.querySelector('[data-key="hideAll"]'), true);
    await flush();
    assert.equal(p.w.VXSettingsPage.settings.hideAll, true);
    assert.equal(p.text('toast'), 'Saved');
  } finally { p.close(); }
});
