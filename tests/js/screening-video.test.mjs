// Video screening: frames judged back to back while a video plays, the poster, the live
// masks that follow boxes from frame to frame, and scene changes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadScreen, ALL_ON, NO_PEOPLE } from './data/screening-page.mjs';

// jsdom plays no media: each video gets a fake player whose frame the test sets.
function withPlayers(w) {
  const M = w.HTMLMediaElement.prototype;
  const V = w.HTMLVideoElement.prototype;
  const get = (el) => el.__player || (el.__player = { readyState: 0, paused: true, ended: false, currentTime: 0, w: 0, h: 0 });
  for (const k of ['readyState', 'paused', 'ended', 'currentTime']) Object.defineProperty(M, k, { configurable: true, get() { return get(this)[k]; } });
  Object.defineProperty(V, 'videoWidth', { configurable: true, get() { return get(this).w; } });
  Object.defineProperty(V, 'videoHeight', { configurable: true, get() { return get(this).h; } });
}

async function addVideo(p, attrs = '') {
  const holder = p.doc.createElement('div');
  holder.innerHTML = `<video ${attrs}></video>`;
  const v = holder.firstChild;
  void v.readyState;
  p.box(v, 640, 360);
  p.doc.body.append(v);
  await p.tick(0);
  return v;
}
function play(p, v, frame) {
  Object.assign(v.__player, { readyState: 4, paused: false, w: 640, h: 360 });
  v.__paint = frame;
  v.dispatchEvent(new p.w.Event('play'));
}

const frames = (verdicts) => (m) => {
  if (!m.video) return m.url && m.url.includes('bad') ? { verdict: 'unsafe' } : { verdict: 'safe' };
  const key = m.dataUrl.split(',')[1];
  return verdicts[key] || { verdict: 'safe' };
};

test('a video is covered until a frame is judged clean; a hidden one needs two clean frames in a row', async () => {
  const p = loadScreen('<body></body>', { before: withPlayers, judge: frames({ bad: { verdict: 'unsafe' } }) });
  await p.tick(0);
  const v = await addVideo(p, 'src="https://v.example/a.webm"');
  assert.equal(p.state(v), 'pending');
  play(p, v, 'bad');
  await p.tick(0);
  assert.equal(p.state(v), 'hidden');
  const f = p.sent.at(-1);
  assert.deepEqual([f.video, f.noCache, /^data:image\/jpeg/.test(f.dataUrl)], [true, true, true]);
  v.__paint = 'clean';
  await p.tick(100);
  assert.equal(p.state(v), 'hidden', 'one clean frame is not enough');
  await p.tick(100);
  assert.equal(p.state(v), 'safe', 'the second clean frame in a row shows it');
  const n = p.sent.length;
  v.__player.paused = true;
  await p.tick(5000);
  assert.ok(p.sent.length <= n + 1, 'a paused video is not sampled');
  p.close();
});

test('a bad poster keeps the video hidden until it plays; with filterVideos off videos are shown and never sampled', async () => {
  const p = loadScreen('<body></body>', { before: withPlayers, judge: frames({}) });
  await p.tick(0);
  const v = await addVideo(p, 'poster="https://v.example/bad-poster.jpg" src="https://v.example/a.webm"');
  assert.equal(p.state(v), 'hidden');
  Object.assign(v.__player, { readyState: 4, w: 640, h: 360 });
  v.__paint = 'clean';
  v.dispatchEvent(new p.w.Event('loadeddata'));
  await p.tick(0);
  v.dispatchEvent(new p.w.Event('seeked'));
  await p.tick(0);
  assert.equal(p.state(v), 'hidden', 'clean frames, but the bad poster is still what shows');
  play(p, v, 'clean');
  await p.tick(300);
  assert.equal(p.state(v), 'safe');
  p.close();

  const q = loadScreen('<body></body>', { before: withPlayers, settings: { ...ALL_ON, filterVideos: false } });
  await q.tick(0);
  const u = await addVideo(q, 'src="https://v.example/b.webm"');
  play(q, u, 'clean');
  await q.tick(2000);
  assert.equal(q.state(u), 'safe');
  assert.equal(q.sent.length, 0);
  q.close();
});

test('frames that cannot be read hide the video when failClosed or people are looked at, and show it otherwise', async () => {
  for (const [settings, want] of [[ALL_ON, 'hidden'], [{ ...NO_PEOPLE, failClosed: false }, 'safe']]) {
    const p = loadScreen('<body></body>', { before: withPlayers, settings });
    await p.tick(0);
    const v = await addVideo(p, 'src="https://other.example/x.webm"');
    p.taint(v);
    play(p, v, 'x');
    await p.tick(0);
    assert.equal(p.state(v), want);
    const n = p.sent.length;
    await p.tick(3000);
    assert.equal(p.sent.length, n, 'sampling stops');
    p.close();
  }
});

test('live masks: padded boxes follow their people, stay 700 ms and three frames after losing them, and leave text lines sharp', async () => {
  const box = { x0: 0.4, y0: 0.2, x1: 0.6, y1: 0.93, face: false };
  let answer = { verdict: 'regions', boxes: [box], text: [{ x0: 0.3, y0: 0.8, x1: 0.7, y1: 0.86 }] };
  const p = loadScreen('<body></body>', { before: withPlayers, judge: (m) => (m.video ? answer : { verdict: 'safe' }) });
  await p.tick(0);
  const v = await addVideo(p, 'src="https://v.example/m.webm"');
  play(p, v, 'people');
  await p.tick(0);
  assert.equal(p.state(v), 'safe');
  assert.equal(v.getAttribute('data-orvex-boxed'), '1');
  const m = p.screen.masks(v);
  assert.equal(v.nextSibling.localName, 'orvex-vmask', 'the mask sits right after the video');
  assert.equal(m.boxes.length, 1);
  const b = m.boxes[0];
  assert.deepEqual([b.x0, b.y0, b.x1, b.y1].map((n) => Math.round(n * 1000) / 1000), [0.386, 0.149, 0.614, 1.08],
    'padded by 7 % and pushed past the frame edge it nearly touches');
  assert.equal(b.el.children.length, 1, 'a text line seen once is not yet steady');

  // Same line again: steady, cut out of the body box (bands above, beside and below).
  answer = { ...answer, boxes: [{ ...box, x0: 0.42, x1: 0.62 }] };
  await p.tick(100);
  assert.equal(m.boxes.length, 1, 'the moved person keeps their box');
  assert.ok(m.boxes[0].el.children.length > 1, 'the steady line is cut out');

  // The person leaves: the box stays for three judged frames and 700 ms.
  answer = { verdict: 'safe' };
  await p.tick(100);
  await p.tick(100);
  assert.equal(m.boxes.length, 1);
  await p.tick(800);
  assert.equal(m.boxes.length, 0);
  p.close();
});

test('cutting text out of a box: bands at every cut, spans between cuts, only the outline feathered', () => {
  const p = loadScreen('<body></body>');
  const cut = (b, t) => JSON.parse(JSON.stringify(p.screen.cutPieces(b, t)));
  const box = { x0: 0, y0: 0, x1: 1, y1: 1 };
  assert.deepEqual(cut(box, []).map((q) => [q.x0, q.y0, q.x1, q.y1]), [[0, 0, 1, 1]]);
  const pieces = cut(box, [{ x0: 0.2, y0: 0.4, x1: 0.8, y1: 0.5 }]);
  assert.deepEqual(pieces.map((q) => [q.x0, q.y0, q.x1, q.y1]), [
    [0, 0, 1, 0.4], [0, 0.4, 0.2, 0.5], [0.8, 0.4, 1, 0.5], [0, 0.5, 1, 1]]);
  assert.deepEqual(pieces[1].feather, { l: true, r: false, t: false, b: false }, 'the edge along the text stays sharp');
  assert.deepEqual(pieces[0].feather, { l: true, r: true, t: true, b: false });
  assert.equal(cut(box, [{ x0: 0.2, y0: 0.4, x1: 0.21, y1: 0.5 }]).length, 1, 'slivers under 0.02 are dropped');
  p.close();
});

test('a cut to a new scene blurs the whole video at once and the blur lifts when the new scene is judged clean', async () => {
  let verdict = { verdict: 'safe' };
  const p = loadScreen('<body></body>', { before: withPlayers, judge: (m) => (m.video ? { ...verdict, after: 200 } : { verdict: 'safe' }) });
  await p.tick(0);
  const v = await addVideo(p, 'src="https://v.example/s.webm"');
  play(p, v, '20');
  await p.tick(500);
  assert.equal(p.state(v), 'safe');
  v.__paint = '220';
  await p.tick(110);
  assert.equal(v.hasAttribute('data-orvex-cut'), true, 'blurred within one look');
  await p.tick(300);
  assert.equal(v.hasAttribute('data-orvex-cut'), false);
  verdict = { verdict: 'unsafe' };
  v.__paint = '20';
  await p.tick(110);
  assert.equal(v.hasAttribute('data-orvex-cut'), true);
  await p.tick(300);
  assert.equal(p.state(v), 'hidden');
  p.close();
});
