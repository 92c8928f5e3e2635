// The AI engine's decisions that need no model: thresholds, hide options and cache keys,
// classifier views, people and face geometry, covers, coverage, the queue and the caches.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const core = require('../../assets/ai/engine-core.js');
const { C } = core;

const CHECKLIST = {
  explicit: true, immodest: true, womenFaces: true, womenBody: false, men: false, partsMen: false, precise: false,
  parts: { chest: true, belly: true, arms: true, legs: true, buttocks: true, feet: false },
};
const scores = (s) => ({ drawing: 0, hentai: 0, neutral: 0, porn: 0, sexy: 0, ...s });
const near = (a, b) => assert.ok(Math.abs(a - b) < 1e-9, `${a} != ${b}`);

test('sensitivity picks its thresholds; anything else is med', () => {
  assert.equal(core.thresholds('low').explicit, 0.6);
  assert.equal(core.thresholds('high').unknown, true);
  for (const odd of [undefined, null, 'HIGH', '__proto__', 3]) assert.equal(core.thresholds(odd), core.THRESHOLDS.med);
});

test('hide options come from the checklist, else from the mode', () => {
  const rows = [
    // [request, expected subset]
    [{ hide: CHECKLIST }, { explicit: true, immodestStrict: true, womenFaces: true, womenBody: false, legacyStrict: false }],
    [{ hide: { explicit: false, immodest: 0 } }, { explicit: false, immodest: true, womenFaces: false }],
    [{ hide: null, mode: 'porda', cover: 'body' }, { immodestStrict: true, womenFaces: true, womenBody: true, legacyStrict: false }],
    [{ hide: null, mode: 'porda', cover: 'face' }, { womenFaces: true, womenBody: false }],
    [{ mode: 'strict' }, { immodestStrict: true, womenFaces: false, legacyStrict: true }],
    [{ mode: 'balanced' }, { explicit: true, immodest: true, immodestStrict: false, womenFaces: false }],
    [{ hide: [1, 2], mode: 'balanced' }, { immodestStrict: false }],
  ];
  for (const [req, want] of rows) {
    const o = core.hideOptions(req);
    for (const [k, v] of Object.entries(want)) assert.equal(o[k], v, `${JSON.stringify(req)} ${k}`);
  }
  assert.deepEqual(core.hideOptions({ mode: 'porda' }).parts, { chest: false, belly: false, arms: false, legs: false, buttocks: false, feet: false });
});

test('hide key and cache key: order of the flags, picture id, and what is never cached', () => {
  const o = core.hideOptions({ hide: CHECKLIST });
  assert.equal(core.hideKey(o), '111000001' + '111110');
  const req = { url: 'https://a.test/p.jpg', cacheId: 'id-1', sensitivity: 'high', hide: CHECKLIST };
  assert.equal(core.cacheKey(req, o), '111000001111110|high|id-1');
  assert.equal(core.cacheKey({ ...req, cacheId: '' }, o), '111000001111110|high|https://a.test/p.jpg');
  assert.equal(core.cacheKey({ ...req, noCache: true }, o), null);
  assert.equal(core.cacheKey({ dataUrl: 'data:image/png;base64,AA==' }, o), null);
  // Another sensitivity or checklist is judged anew.
  assert.notEqual(core.cacheKey({ ...req, sensitivity: 'low' }, o), core.cacheKey(req, o));
  const men = core.hideOptions({ hide: { ...CHECKLIST, men: true } });
  assert.notEqual(core.cacheKey(req, men), core.cacheKey(req, o));
});

test('bad scores at med follow the explicit and immodest rules', () => {
  const t = core.thresholds('med');
  const withList = core.hideOptions({ hide: CHECKLIST });
  const balanced = core.hideOptions({ mode: 'balanced' });
  assert.equal(core.isBad(scores({ porn: 0.25, hentai: 0.16 }), balanced, t), true);
  assert.equal(core.isBad(scores({ porn: 0.2, hentai: 0.1, sexy: 0.15 }), withList, t), true);
  assert.equal(core.isBad(scores({ porn: 0.2, hentai: 0.1, sexy: 0.15 }), balanced, t), false);
  assert.equal(core.isBad(scores({ sexy: 0.6 }), balanced, t), true);
  assert.equal(core.isBad(scores({ porn: 0.9 }), core.hideOptions({ hide: { explicit: false, immodest: false } }), t), false);
  const worst = core.worstScores(scores({ drawing: 0.7, neutral: 0.9, sexy: 0.1 }), scores({ drawing: 0.1, neutral: 0.2, sexy: 0.5, porn: 0.3 }));
  assert.deepEqual(worst, { drawing: 0.7, hentai: 0, neutral: 0.2, porn: 0.3, sexy: 0.5 });
});

test('extra views: square tiles along long pictures, one centred crop of large ones', () => {
  assert.deepEqual(core.extraViews(3000, 600).map((v) => [v.x, v.y, v.w, v.h]),
    [[0, 0, 600, 600], [800, 0, 600, 600], [1600, 0, 600, 600], [2400, 0, 600, 600]]);
  assert.deepEqual(core.extraViews(1000, 900), [{ x: 190, y: 171, w: 620, h: 558 }]);
  assert.deepEqual(core.extraViews(300, 600).map((v) => [v.x, v.y, v.w, v.h]), [[0, 0, 300, 300], [0, 300, 300, 300]]);
  assert.deepEqual(core.extraViews(400, 300), []);
  assert.deepEqual(core.extraViews(2000, 100), []);
});

test('people: only persons, not tiny ones, overlaps suppressed; large pictures searched at both ends', () => {
  const raw = [
    { x0: 0.1, y0: 0.1, x1: 0.5, y1: 0.9, score: 0.9, cls: 0 },
    { x0: 0.12, y0: 0.1, x1: 0.5, y1: 0.92, score: 0.6, cls: 0 }, // same person
    { x0: 0.6, y0: 0.1, x1: 0.9, y1: 0.9, score: 0.8, cls: 2 }, // a car
    { x0: 0.6, y0: 0.6, x1: 0.65, y1: 0.65, score: 0.9, cls: 0 }, // area 0.0025
    { x0: 0.6, y0: 0.1, x1: 0.9, y1: 0.9, score: 0.3, cls: 0 }, // under the minimum
  ];
  const kept = core.keepPeople(raw, 0.35);
  assert.equal(kept.length, 1);
  assert.equal(kept[0].score, 0.9);
  assert.deepEqual(core.personParts(800, 600), [{ x: 0, y: 0, w: 800, h: 600 }]);
  assert.deepEqual(core.personParts(1000, 500).slice(1), [{ x: 0, y: 0, w: 600, h: 500 }, { x: 400, y: 0, w: 600, h: 500 }]);
  assert.deepEqual(core.personParts(500, 1000).slice(1), [{ x: 0, y: 0, w: 500, h: 600 }, { x: 0, y: 400, w: 500, h: 600 }]);
  // Near a square the ends are drawn no larger than the whole: one pass.
  assert.equal(core.personParts(1024, 1024).length, 1);
  assert.equal(core.personParts(1000, 872).length, 1);
  const mapped = core.mapToPicture({ x0: 0.5, y0: 0, x1: 1, y1: 1 }, { x: 400, y: 0, w: 600, h: 500 }, 1000, 500);
  near(mapped.x0, 0.7);
  near(mapped.x1, 1);
});

test('face search size, second opinions and the crop searched inside a person', () => {
  assert.equal(core.faceSide([]), C.FACE_QUICK_SIDE);
  assert.equal(core.faceSide([{ x0: 0, y0: 0, x1: 0.1, y1: 0.3 }]), C.FACE_MAX_SIDE);
  assert.equal(core.faceSide([{ x0: 0, y0: 0, x1: 0.1, y1: 0.3 }, { x0: 0, y0: 0, x1: 0.5, y1: 0.9 }]), C.FACE_FAST_SIDE);
  assert.equal(core.needsSecondOpinion({ female: 0.5 }), true);
  assert.equal(core.needsSecondOpinion({ female: 0.2 }), false);
  // A tall person: only the top 60 % is searched, scaled towards 420 but at most 3 times.
  const r = core.personCropRect({ x0: 0.1, y0: 0.1, x1: 0.2, y1: 0.9 }, 1000, 1000);
  assert.deepEqual([r.x, r.y, r.w, r.h], [100, 100, 100, 480]);
  near(r.scale, 420 / 480);
  assert.equal(core.personCropRect({ x0: 0, y0: 0, x1: 0.05, y1: 0.05 }, 400, 400).scale, 3);
  const merged = core.mergeFaces([{ x0: 0, y0: 0, x1: 0.2, y1: 0.2, female: 0.9 }],
    [{ x0: 0.01, y0: 0.01, x1: 0.2, y1: 0.2, female: 0.3 }, { x0: 0.6, y0: 0.6, x1: 0.7, y1: 0.7, female: 0.1 }]);
  assert.equal(merged.length, 2);
  near(merged[0].female, 0.6);
});

test('covers: a face grown around it, a figure from face and person, or estimated without one', () => {
  const f = { x0: 0.4, y0: 0.2, x1: 0.5, y1: 0.3 };
  const fc = core.faceCover(f);
  near(fc.x0, 0.378);
  near(fc.y0, 0.162);
  near(fc.x1, 0.522);
  near(fc.y1, 0.322);
  assert.equal(fc.face, true);
  const fig = core.figureCover(f, { x0: 0.42, y0: 0.25, x1: 0.6, y1: 0.95 });
  near(fig.x0, 0.35);
  near(fig.y0, 0.13);
  near(fig.x1, 0.6);
  near(fig.y1, 0.95);
  const est = core.figureCover(f, null);
  near(est.x0, 0.28);
  near(est.y0, 0.12);
  near(est.x1, 0.62);
  assert.ok(est.y1 <= 1 && est.y1 > 0.99); // clipped
});

test('who is covered how: women, men, unknown people and skin targets', () => {
  const t = core.thresholds('med');
  const person = { x0: 0.2, y0: 0.1, x1: 0.6, y1: 0.95 };
  const face = (female) => ({ x0: 0.35, y0: 0.12, x1: 0.45, y1: 0.25, female });
  const plan = (hide, persons, small = false) => core.planCovers(persons, core.hideOptions({ hide: { ...CHECKLIST, ...hide } }), t, small);
  const rows = [
    ['woman, faces on', {}, [{ box: person, face: face(0.9) }], ['face'], 1],
    ['woman, body on', { womenBody: true }, [{ box: person, face: face(0.9) }], ['figure'], 0],
    ['man, men off', {}, [{ box: person, face: face(0.1) }], [], 0],
    ['man, partsMen on', { partsMen: true }, [{ box: person, face: face(0.1) }], [], 1],
    ['doubtful face gets skin care', {}, [{ box: person, face: face(0.3) }], [], 1],
    ['man, men on', { men: true }, [{ box: person, face: face(0.1) }], ['figure'], 0],
    ['unknown in a photo', {}, [{ box: person, face: null }], [], 1],
    ['face without a person', {}, [{ box: null, face: face(0.9) }], ['face'], 0],
  ];
  for (const [name, hide, persons, covers, targets] of rows) {
    const p = plan(hide, persons);
    assert.deepEqual(p.covers.map((c) => (c.face ? 'face' : 'figure')), covers, name);
    assert.equal(p.skinTargets.length, targets, name);
  }
  // In a thumbnail an unknown person may be a woman and is covered whole.
  assert.equal(plan({}, [{ box: person, face: null }], true).covers.length, 1);
  // Pairing takes the topmost face whose centre lies in the box; others become persons.
  const low = { x0: 0.3, y0: 0.5, x1: 0.4, y1: 0.6, female: 0.1 };
  const top = { ...face(0.9) };
  const away = { x0: 0.8, y0: 0.1, x1: 0.9, y1: 0.2, female: 0.9 };
  const pairs = core.pairPeople([person], [low, top, away]);
  assert.equal(pairs[0].face, top);
  assert.deepEqual(pairs.slice(1).map((p) => [p.box, p.face]), [[null, low], [null, away]]);
});

test('coverage counts grid cells under covers and adds each mask\'s skin share', () => {
  near(core.coverage([{ x0: 0, y0: 0, x1: 1, y1: 1 }], [], []), 1);
  near(core.coverage([{ x0: 0, y0: 0, x1: 0.5, y1: 1 }], [], []), 0.5);
  // 73 % of the grid: above the 0.72 limit for a redrawn copy, under 0.8 for a video frame.
  const c = core.coverage([{ x0: 0, y0: 0, x1: 0.73, y1: 1 }], [], []);
  assert.ok(c > 0.72 && c <= 0.8, String(c));
  near(core.coverage([], [], [{ box: { x0: 0, y0: 0, x1: 0.5, y1: 0.5 }, cover: 0.4 }]), 0.1);
});

test('pictures by their bytes: sizes from headers, animation flags, later frames', () => {
  const png = new Uint8Array(33);
  png.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52, 0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30]);
  assert.deepEqual(core.pictureSize(png), { w: 30000, h: 30000 });
  const gif = new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x90, 0x01, 0x2c, 0x01]);
  assert.deepEqual(core.pictureSize(gif), { w: 400, h: 300 });
  const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 17, 8, 0x01, 0x90, 0x02, 0x58, 3, 0, 0, 0, 0]);
  assert.deepEqual(core.pictureSize(jpeg), { w: 600, h: 400 });
  const webp = new Uint8Array(30);
  webp.set(new TextEncoder().encode('RIFF\0\0\0\0WEBPVP8X'));
  webp[20] = 2;
  webp.set([99, 0, 0, 49, 0, 0], 24);
  assert.deepEqual(core.pictureSize(webp), { w: 100, h: 50 });
  assert.equal(core.isAnimated('image/webp', webp), true);
  webp[20] = 0;
  assert.equal(core.isAnimated('image/webp', webp), false);
  assert.equal(core.isAnimated('image/gif', new Uint8Array(0)), true);
  assert.equal(core.pictureSize(new TextEncoder().encode('<!doctype html>')), null);
  assert.equal(core.pictureSize(new Uint8Array(0)), null);
  assert.deepEqual(core.laterFrames(10), [3, 5, 8]);
  assert.deepEqual(core.laterFrames(2), [1]);
  assert.deepEqual(core.laterFrames(1), []);
  assert.equal(core.isSvgType('Image/SVG+xml'), true);
});

test('queue: urgent and uncached jobs go first in arrival order; overflow drops from the 201st place', () => {
  const q = new core.JobQueue();
  const job = (id, req = {}) => ({ id, req });
  q.push(job('a'));
  q.push(job('b'));
  q.push(job('u1', { urgent: true }));
  q.push(job('u2', { noCache: true }));
  assert.deepEqual(q.waiting.map((j) => j.id), ['u1', 'u2', 'a', 'b']);
  const big = new core.JobQueue();
  for (let i = 0; i < 400; i++) assert.deepEqual(big.push(job(i)), []);
  const dropped = big.push(job('newest'));
  assert.deepEqual(dropped.map((j) => j.id), [200]);
  assert.equal(big.length, 400);
  assert.equal(big.waiting[199].id, 199);
  assert.equal(big.waiting[399].id, 'newest');
});

test('caches: least recently used goes first; remembered verdicts are trimmed and written at most every 3 s', () => {
  const lru = new core.Lru(2);
  lru.set('a', 1);
  lru.set('b', 2);
  lru.get('a');
  lru.set('c', 3);
  assert.deepEqual([...lru.map.keys()], ['a', 'c']);

  const stored = {};
  const storage = { getItem: (k) => stored[k] || null, setItem: (k, v) => { stored[k] = v; } };
  let now = 0;
  const timers = [];
  const r = new core.Remembered(storage, () => now, (fn, ms) => timers.push({ fn, at: now + ms }));
  for (let i = 0; i < 8001; i++) r.set('k' + i, i % 2 === 0);
  assert.equal(r.map.size, 6000);
  assert.equal(r.get('k8000'), 1);
  assert.equal(r.get('k0'), undefined);
  assert.equal(timers.length, 1);
  timers.shift().fn();
  assert.equal(Object.keys(JSON.parse(stored['vx-verdicts-v4'])).length, 6000);
  r.set('x', false);
  assert.equal(timers[0].at, 3000);
  // Read back in a new run.
  assert.equal(new core.Remembered(storage, () => 0, () => {}).get('k7999'), 0);
  // A full storage stops remembering without an error.
  const full = new core.Remembered({ getItem: () => '{bad json', setItem: () => { throw new Error('quota'); } }, () => 0, (fn) => fn());
  full.set('a', true);
  full.set('b', true);
  assert.equal(full.broken, true);
  assert.equal(full.get('b'), 1);
});
