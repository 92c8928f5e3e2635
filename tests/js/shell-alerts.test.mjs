// The frame's prayer place check: a place the times cannot be worked out for gives no alerts
// and no pauses, and the protection panel says to set the location instead of staying silent.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loadShell, snapshot } from './shell-harness.mjs';

const read = (f) => readFileSync(new URL('../../assets/' + f, import.meta.url), 'utf8');
const withPrayer = (w) => { w.eval(read('pages/prayer.js')); w.eval(read('ui/shell-alerts.js')); };
const NOTE = 'Set your location in Settings to get prayer alerts and prayer pauses.';

test('only a place on Earth given as numbers counts as set', () => {
  const s = loadShell({ before: withPrayer });
  try {
    const A = s.w.VXShellAlerts;
    const rows = [
      [{ lat: 21.42, lng: 39.83 }, true],
      [{ lat: -90, lng: 180 }, true],
      [{ lat: 95, lng: 39.83 }, false],
      [{ lat: 21.42, lng: -181 }, false],
      [{ lat: '21.42', lng: 39.83 }, false],
      [{ lat: 'Makkah', lng: 39.83 }, false],
      [{ lat: null, lng: null }, false],
      [{ lat: NaN, lng: 0 }, false],
      [undefined, false],
    ];
    for (const [prayer, set] of rows) assert.equal(A.placeSet({ prayer }), set, JSON.stringify(prayer));
    assert.equal(A.placeNote({ prayerAlerts: false, salahPause: false, prayer: { lat: 95, lng: 0 } }), '', 'nothing to say when both are off');
    assert.equal(A.placeNote({ prayerAlerts: false, salahPause: true, prayer: { lat: 95, lng: 0 } }), NOTE);
  } finally { s.close(); }
});

test('an invalid place sends no prayer alerts or pauses and the protection panel asks for the location', () => {
  const s = loadShell({ before: withPrayer });
  try {
    const bad = { theme: 'dark', language: 'en', prayerAlerts: true, salahPause: true, prayerEarly: 10, prayer: { lat: 95, lng: 39.83, method: 'mwl' } };
    s.w.VXShell.update(snapshot({ settings: bad }));
    s.w.VXShell.openDrawer('shield');
    assert.ok(s.doc.body.textContent.includes(NOTE));
    assert.equal(s.cmds('prayerAlert').length, 0);
    assert.deepEqual(s.cmds('setBreaks').at(-1).windows, [], 'no prayer pauses at times for nowhere');

    const good = { ...bad, prayer: { lat: 21.42, lng: 39.83, method: 'mwl' } };
    s.w.VXShell.update(snapshot({ settings: good }));
    s.w.VXShell.openDrawer('shield');
    assert.ok(!s.doc.body.textContent.includes(NOTE));
    assert.ok(s.cmds('setBreaks').at(-1).windows.length >= 10, 'a pause for each prayer of the three days');
  } finally { s.close(); }
});
