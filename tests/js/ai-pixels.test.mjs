// The engine's own pixel methods on small made-up frames: the skin model learnt from a face,
// skin masks by body zone, and the finder of text lines in video frames.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const px = require('../../assets/ai/engine-pixels.js');

function image(w, h, rgb) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < w * h; i++) data.set([...rgb, 255], i * 4);
  return { width: w, height: h, data };
}
function fill(img, x0, y0, x1, y1, rgb) {
  for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) img.data.set(rgb, (y * img.width + x) * 4);
}

const SKIN = [222, 170, 140];
const BLUE = [40, 70, 160];
const PARTS = { chest: true, belly: true, arms: true, legs: true, buttocks: true, feet: false };

test('a skin model learnt from the face accepts that skin and refuses other colours', () => {
  const img = image(40, 40, BLUE);
  fill(img, 10, 10, 30, 30, SKIN);
  fill(img, 14, 17, 18, 19, [20, 20, 20]); // an eye, left out by the chroma test
  const model = px.skinModel(img, { x0: 10, y0: 10, x1: 30, y1: 30 });
  assert.ok(model);
  assert.equal(px.isSkin(model, 215, 165, 135), true);
  assert.equal(px.isSkin(model, ...BLUE), false);
  assert.equal(px.isSkin(model, 90, 160, 90), false);
  // A face made only of excluded pixels gives no model; the fixed range then applies.
  assert.equal(px.skinModel(image(40, 40, BLUE), { x0: 10, y0: 10, x1: 30, y1: 30 }), null);
  assert.equal(px.isSkin(null, ...SKIN), true);
  assert.equal(px.isSkin(null, ...BLUE), false);
});

test('body zones below the neck, the head box skipped, feet at the bottom', () => {
  const g = px.zoneGeometry({ x0: 0.3, y0: 0.05, x1: 0.7, y1: 0.95 }, { x0: 0.45, y0: 0.05, x1: 0.55, y1: 0.12 }, 100, 200);
  // Face 10 x 14 px, neck at y = 24, centre x = 50, half-width 9.5.
  assert.equal(px.zoneAt(50, 20, g), null);
  assert.equal(px.zoneAt(50, 30, g), 'chest');
  assert.equal(px.zoneAt(50, 24 + 14 * 3, g), 'belly');
  assert.equal(px.zoneAt(50, 24 + 14 * 4, g), 'buttocks');
  assert.equal(px.zoneAt(50, 24 + 14 * 6, g), 'legs');
  assert.equal(px.zoneAt(65, 40, g), 'arms');
  assert.equal(px.zoneAt(50, 185, g), 'feet');
  assert.equal(g.scan.y0, 24);
});

test('a skin mask covers exposed chosen zones only', () => {
  const img = image(100, 200, BLUE);
  const person = { x0: 0.3, y0: 0.05, x1: 0.7, y1: 0.95 };
  const face = { x0: 0.45, y0: 0.05, x1: 0.55, y1: 0.12 };
  fill(img, 45, 10, 55, 24, SKIN);
  fill(img, 40, 26, 60, 50, SKIN); // bare chest
  const model = px.skinModel(img, { x0: 45, y0: 10, x1: 55, y1: 24 });
  const mask = px.skinMask(img, person, face, PARTS, model);
  assert.ok(mask);
  assert.equal(mask.alpha.length, mask.width * mask.height);
  assert.ok(mask.cover > 0.05 && mask.cover < 0.2, String(mask.cover));
  assert.ok(mask.box.y0 >= 0.1 && mask.box.y1 <= 1);
  // The same skin with the chest not chosen (nor arms reaching it) is not masked.
  assert.equal(px.skinMask(img, person, face, { ...PARTS, chest: false, arms: false }, model), null);
  // A person with no skin showing has no mask.
  assert.equal(px.skinMask(image(100, 200, BLUE), person, face, PARTS, model), null);
  // A box too small to scan.
  assert.equal(px.skinMask(img, { x0: 0.5, y0: 0.99, x1: 0.51, y1: 1 }, null, PARTS, null), null);
});

test('text lines inside covered boxes are found; busy patterns and faces are not text', () => {
  const frame = image(240, 136, [30, 30, 30]);
  // A subtitle: white strokes two pixels wide, a line of 120 x 12 pixels.
  for (let x = 60; x < 180; x += 4) fill(frame, x, 110, x + 2, 122, [250, 250, 250]);
  const whole = [{ x0: 0, y0: 0, x1: 1, y1: 1 }];
  const found = px.textAreas(frame, whole, [], 6);
  assert.equal(found.length, 1);
  const a = found[0];
  assert.ok(a.x0 <= 60 / 240 && a.x1 >= 178 / 240, JSON.stringify(a));
  assert.ok(a.y0 <= 110 / 136 && a.y1 >= 121 / 136, JSON.stringify(a));
  // Outside every box there is nothing to keep readable.
  assert.deepEqual(px.textAreas(frame, [{ x0: 0, y0: 0, x1: 0.2, y1: 0.2 }], [], 6), []);
  // The same line across a face is part of the face.
  assert.deepEqual(px.textAreas(frame, whole, [{ x0: 0.3, y0: 0.7, x1: 0.6, y1: 0.85 }], 6), []);
  // A checkerboard is texty everywhere: no line stands out from its ring.
  const busy = image(240, 136, [0, 0, 0]);
  for (let y = 0; y < 136; y++) for (let x = 0; x < 240; x++) if ((x >> 1) % 2 === (y >> 1) % 2) busy.data.set([255, 255, 255], (y * 240 + x) * 4);
  assert.deepEqual(px.textAreas(busy, whole, [], 6), []);
});
