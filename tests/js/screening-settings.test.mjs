// The shared settings module of picture screening, and the guard sheet that holds the
// blur where the page cannot reach it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { SHARED_JS, ALL_ON } from './data/screening-page.mjs';

const self = {};
new Function('self', SHARED_JS)(self);
const SH = self.MirevoShared;
const ROOT = fileURLToPath(new URL('../../', import.meta.url));

test('hosts compare without scheme, port, path, trailing dot or www, and match their parents only', () => {
  const rows = [
    ['www.Example.com', ['example.com'], true],
    ['shop.example.com', ['example.com'], true],
    ['notexample.com', ['example.com'], false],
    ['example.com.', ['https://www.example.com:8443/path?q'], true],
    ['example.com', ['shop.example.com'], false],
    ['example.com', [' EXAMPLE.COM '], true],
    ['example.com', [42, null, ''], false],
    ['', ['example.com'], false],
    ['[::1]', ['[::1]:8080'], true],
    ['example.com', 'example.com', false],
  ];
  for (const [host, list, want] of rows) assert.equal(SH.hostListed(host, list), want, `${host} in ${JSON.stringify(list)}`);
});

test('filtering is active unless switched off, paused into the future or on a trusted site', () => {
  const at = Date.UTC(2025, 0, 1);
  const rows = [
    [{}, 'a.example', true],
    [{ enabled: false }, 'a.example', false],
    [{ enabled: 'yes' }, 'a.example', false],
    [{ pausedUntil: at + 60000 }, 'a.example', false],
    [{ pausedUntil: at - 1 }, 'a.example', true],
    [{ pausedUntil: 'soon' }, 'a.example', true],
    [{ allowlist: ['a.example'] }, 'www.a.example', false],
    [{ allowlist: ['a.example'] }, 'b.example', true],
  ];
  for (const [view, host, want] of rows) assert.equal(SH.isActive(SH.withDefaults(view), host, at), want, JSON.stringify(view));
});

test('the checklist follows the view, with parts only under hideParts, and is absent for an older view', () => {
  assert.equal(SH.checklist(SH.withDefaults({ mode: 'strict' })), null);
  const list = SH.checklist(ALL_ON);
  assert.deepEqual(list, {
    explicit: true, immodest: true, womenFaces: true, womenBody: false, men: false, partsMen: false, precise: false,
    parts: { chest: true, belly: true, arms: true, legs: true, buttocks: true, feet: false },
  });
  const noParts = SH.checklist({ ...ALL_ON, hideParts: false, partsMen: true, preciseParts: true });
  assert.equal(Object.values(noParts.parts).some(Boolean), false);
  assert.equal(noParts.partsMen, false);
  assert.equal(noParts.precise, false);
  assert.equal(SH.checklist({ ...ALL_ON, hideExplicit: 'no' }).explicit, true, 'only false turns a "not false" switch off');
  assert.equal(SH.checklist({ ...ALL_ON, hideWomenFaces: 'yes' }).womenFaces, false, 'only true turns a switch on');
});

test('people are looked at and everything is hidden by the checklist, or by mode without one', () => {
  const rows = [
    [{ mode: 'porda' }, true, false],
    [{ mode: 'strict' }, true, false],
    [{ mode: 'balanced' }, false, false],
    [{ mode: 'max' }, false, true],
    [ALL_ON, true, false],
    [{ ...ALL_ON, hideWomenFaces: false, hideParts: false }, false, false],
    [{ ...ALL_ON, hideWomenFaces: false, hideParts: true, partChest: false, partBelly: false, partArms: false, partLegs: false, partButtocks: false, partFeet: true }, true, false],
    [{ ...ALL_ON, hideAll: true, mode: 'porda' }, true, true],
    [{ ...ALL_ON, mode: 'max', hideAll: false }, true, false],
  ];
  for (const [view, people, all] of rows) {
    const s = SH.withDefaults(view);
    const list = SH.checklist(s);
    assert.equal(SH.looksAtPeople(s, list), people, `people ${JSON.stringify(view)}`);
    assert.equal(SH.hidesAll(s, list), all, `all ${JSON.stringify(view)}`);
  }
});

test('the blur is clamped to 8..60 px, 28 when unreadable, black when solid', () => {
  // The browser reads the same settings for the guard sheet's look (inject/guard_sheet.cpp,
  // whose unit test holds this table too).
  const rows = [
    [{}, 'blur(28px)'],
    [{ blurAmount: 0 }, 'blur(28px)'],
    [{ blurAmount: 'x' }, 'blur(28px)'],
    [{ blurAmount: 3 }, 'blur(8px)'],
    [{ blurAmount: 99 }, 'blur(60px)'],
    [{ blurAmount: 33 }, 'blur(33px)'],
    [{ blurAmount: '40' }, 'blur(40px)'],
    [{ cover: 'solid', blurAmount: 12 }, 'blur(12px) brightness(0)'],
  ];
  for (const [view, filter] of rows) assert.equal(SH.filterValue(SH.withDefaults(view)), filter, JSON.stringify(view));
});

test('a changed key takes its new value, or its default when the value went away', () => {
  const s = SH.withDefaults({ ...ALL_ON, blurAmount: 40 });
  const { settings, changed } = SH.applyChanges(s, { blurAmount: {}, hideMen: { newValue: true }, hideAll: {}, junk: 5 });
  assert.equal(settings.blurAmount, 28);
  assert.equal(settings.hideMen, true);
  assert.equal('hideAll' in settings, false, 'a checklist key without a default goes away');
  assert.deepEqual(changed.sort(), ['blurAmount', 'hideAll', 'hideMen', 'junk']);
});

test('verdict cache keys differ by checklist, sensitivity and address', () => {
  const a = SH.withDefaults(ALL_ON);
  const keys = new Set([
    SH.cacheKey(a, SH.checklist(a), 'https://x/1.jpg'),
    SH.cacheKey(a, SH.checklist(a), 'https://x/2.jpg'),
    SH.cacheKey({ ...a, sensitivity: 'high' }, SH.checklist(a), 'https://x/1.jpg'),
    SH.cacheKey(a, SH.checklist({ ...a, hideMen: true }), 'https://x/1.jpg'),
    SH.cacheKey(SH.withDefaults({}), null, 'https://x/1.jpg'),
  ]);
  assert.equal(keys.size, 5);
  assert.equal(SH.cacheKey(SH.withDefaults({}), null, 'u'), 'porda|body|med|u');
});

test('the guard sheet is generated from its source and leaves the look for the browser to fill in', () => {
  execFileSync(process.execPath, [ROOT + 'tools/screening-check/make-guard.mjs', '--check']);
  const guard = readFileSync(ROOT + 'assets/inject/guard.css', 'utf8');
  for (const token of ['__PENDING_FILTER__', '__HIDDEN_FILTER__']) {
    assert.equal(guard.split(token).length - 1, 2, `${token} once in the document tree and once in shadow trees`);
  }
  assert.doesNotMatch(guard, /var\(/, 'the page could set or register a variable');
  for (const painter of ['img', 'video', 'canvas', 'image', 'input[type="image" i]', 'object', 'embed']) {
    assert.ok(guard.includes(`:root:not([data-orvex-off]) ${painter}:not(`), painter);
  }
});
