// Picture screening of `img` elements: states, sizes, covered copies and the page fighting
// them, busy and failing answers, pictures only the page can read, and attributes the page
// writes over ours.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadScreen, addPicture, ALL_ON, NO_PEOPLE } from './data/screening-page.mjs';

const COPY = 'data:image/webp;base64,UklGRg==';
const byName = (rules) => (m) => {
  const name = m.url || m.cacheId || m.dataUrl || '';
  for (const [part, verdict] of rules) if (name.includes(part)) return typeof verdict === 'function' ? verdict(m) : verdict;
  return { verdict: 'safe' };
};

test('a picture is covered from the start, judged by address when near, and shown or hidden by the verdict', async () => {
  const p = loadScreen('<body></body>', { judge: byName([['bad', { verdict: 'unsafe' }]]) });
  await p.tick(0);
  const html = p.doc.documentElement;
  assert.equal(html.hasAttribute('data-orvex-off'), false);

  const img = p.doc.createElement('img');
  img.src = 'https://cdn.example/good.jpg';
  p.box(img, 400, 300);
  p.doc.body.append(img);
  await p.tick(0);
  assert.equal(p.state(img), 'pending', 'waits for its load covered');
  assert.equal(p.sent.length, 0, 'nothing is asked before the picture has loaded');
  p.loaded(img, 800, 600);
  await p.tick(0);
  assert.equal(p.state(img), 'safe');
  assert.deepEqual(
    { url: p.sent[0].url, cacheId: p.sent[0].cacheId, urgent: p.sent[0].urgent, mode: p.sent[0].mode, sensitivity: p.sent[0].sensitivity },
    { url: 'https://cdn.example/good.jpg', cacheId: 'https://cdn.example/good.jpg', urgent: true, mode: 'porda', sensitivity: 'med' });
  assert.equal(p.sent[0].hide.womenFaces, true);

  const bad = await addPicture(p, { src: 'https://cdn.example/bad.jpg' });
  assert.equal(p.state(bad), 'hidden');
  const again = await addPicture(p, { src: 'https://cdn.example/bad.jpg' });
  assert.equal(p.state(again), 'hidden');
  assert.equal(p.sent.length, 2, 'one request per address, however many pictures show it');
  await p.tick(2000);
  assert.deepEqual(p.stats, [{ type: 'orvex:stats', scanned: 3, hidden: 2 }]);
  p.close();
});

test('the size limits: icons pass, thumbnails are judged only when people are looked at, shrunk pictures pass until they grow', async () => {
  const rows = [
    // settings, natural size, rendered size, expected state
    [ALL_ON, [20, 20], [20, 20], 'safe'],
    [NO_PEOPLE, [50, 50], [50, 50], 'safe'],
    [NO_PEOPLE, [300, 300], [20, 20], 'safe'],
    [ALL_ON, [300, 300], [20, 20], 'hidden'],
    [ALL_ON, [20, 200], [200, 200], 'safe'],
  ];
  for (const [settings, nat, shown, want] of rows) {
    const p = loadScreen('<body></body>', { settings, judge: () => ({ verdict: 'unsafe' }) });
    await p.tick(0);
    const img = await addPicture(p, { src: 'https://x.example/a.jpg', w: nat[0], h: nat[1], box: shown });
    assert.equal(p.state(img), want, `${JSON.stringify(nat)} shown ${JSON.stringify(shown)}`);
    p.close();
  }
  // 50 x 50 with people looked at (limit 24) is judged.
  const p = loadScreen('<body></body>', { judge: () => ({ verdict: 'unsafe' }) });
  await p.tick(0);
  const thumb = await addPicture(p, { src: 'https://x.example/t.jpg', w: 50, h: 50, box: [50, 50] });
  assert.equal(p.state(thumb), 'hidden');
  // A picture passed as shown small is judged once the page makes it big.
  const small = await addPicture(p, { src: 'https://x.example/s.jpg', w: 300, h: 300, box: [10, 10] });
  assert.equal(p.state(small), 'safe');
  p.box(small, 300, 300);
  await p.tick(0);
  assert.equal(p.state(small), 'hidden');
  p.close();
});

test('SVG pictures pass unasked, hide-all hides unasked, and garment product pictures are hidden by their words', async () => {
  const p = loadScreen('<body><a title="Lace bralette"><span id="k"></span></a><div id="shop"><p>Men\'s leather shoes, brown</p></div></body>', {
    url: 'https://shop.example/find?q=swimwear+sale',
  });
  await p.tick(0);
  const svg = await addPicture(p, { src: 'https://x.example/logo.svg?v=2' });
  assert.equal(p.state(svg), 'safe');
  const link = await addPicture(p, { src: 'https://x.example/1.jpg', parent: p.$('#k') });
  assert.equal(p.state(link), 'hidden', 'the enclosing link names a garment');
  const fromSearch = await addPicture(p, { src: 'https://x.example/2.jpg', parent: p.$('#shop') });
  assert.equal(p.state(fromSearch), 'hidden', 'the page was reached by searching for one');
  const logo = await addPicture(p, { src: 'https://x.example/brand-logo.jpg', parent: p.$('#shop') });
  assert.equal(p.state(logo), 'safe', 'a logo is not a product picture');
  const bengali = await addPicture(p, { src: 'https://x.example/3.jpg', attrs: 'alt="নতুন ব্রা"' });
  assert.equal(p.state(bengali), 'hidden');
  const word = await addPicture(p, { src: 'https://x.example/4.jpg', attrs: 'alt="cobra umbrella"', parent: p.$('#shop') });
  assert.equal(p.state(word), 'hidden', 'search words still count for a picture without its own garment words');
  p.close();

  const q = loadScreen('<body></body>', { url: 'https://shop.example/', settings: { ...ALL_ON, hideImmodest: false } });
  await q.tick(0);
  const kept = await addPicture(q, { src: 'https://x.example/5.jpg', attrs: 'alt="bikini"' });
  assert.equal(q.state(kept), 'safe', 'the rule follows hideImmodest');
  q.close();

  const r = loadScreen('<body></body>', { settings: { ...ALL_ON, hideAll: true } });
  await r.tick(0);
  const any = await addPicture(r, { src: 'https://x.example/6.jpg' });
  assert.equal(r.state(any), 'hidden');
  assert.equal(r.sent.length, 0);
  r.close();
});

test('a covered copy replaces the page picture; the page swapping back is judged again three times, then hidden whole', async () => {
  const p = loadScreen('<body></body>', { judge: () => ({ verdict: 'regions', image: COPY }) });
  await p.tick(0);
  const img = await addPicture(p, { src: 'https://x.example/p.jpg', attrs: 'srcset="https://x.example/p2.jpg 2x"' });
  assert.equal(img.getAttribute('src'), COPY);
  assert.equal(img.getAttribute('data-orvex-orig'), 'https://x.example/p.jpg');
  assert.equal(img.getAttribute('data-orvex-srcset'), 'https://x.example/p2.jpg 2x');
  assert.equal(img.hasAttribute('srcset'), false);
  assert.equal(p.state(img), 'pending', 'covered until the copy has loaded');
  p.loaded(img, 400, 300);
  await p.tick(0);
  assert.equal(p.state(img), 'safe');

  for (let fight = 1; fight <= 4; fight++) {
    img.setAttribute('src', 'https://x.example/p.jpg');
    await p.tick(0);
    assert.equal(img.getAttribute('data-orvex-fights'), String(fight));
    if (fight <= 3) {
      assert.equal(p.state(img), 'pending', `swap ${fight} is judged again`);
      p.loaded(img, 400, 300);
      await p.tick(0);
      assert.equal(img.getAttribute('src'), COPY);
      p.loaded(img, 400, 300);
      await p.tick(0);
    } else {
      assert.equal(p.state(img), 'hidden', 'the fourth swap hides it whole');
    }
  }
  // A copy of the page's own making (another webp) is not taken for ours.
  const other = await addPicture(p, { src: 'https://x.example/q.jpg' });
  p.loaded(other, 400, 300);
  await p.tick(0);
  other.setAttribute('src', 'data:image/webp;base64,UGFnZQ==');
  await p.tick(0);
  assert.equal(p.state(other), 'pending');
  assert.equal(other.getAttribute('data-orvex-fights'), '1');
  p.close();
});

test('a picture inside <picture> is hidden whole instead of covered, and a refused copy puts the picture back hidden', async () => {
  const p = loadScreen('<body><picture id="pic"><source srcset="https://x.example/s.jpg"></picture></body>', {
    judge: () => ({ verdict: 'regions', image: COPY }),
  });
  await p.tick(0);
  const inPicture = await addPicture(p, { src: 'https://x.example/in.jpg', parent: p.$('#pic') });
  assert.equal(p.state(inPicture), 'hidden');
  assert.equal(inPicture.getAttribute('src'), 'https://x.example/in.jpg');

  const img = await addPicture(p, { src: 'https://x.example/csp.jpg' });
  assert.equal(img.getAttribute('src'), COPY);
  p.broken(img);
  await p.tick(0);
  assert.equal(img.getAttribute('src'), 'https://x.example/csp.jpg');
  assert.equal(p.state(img), 'hidden');
  p.close();
});

test('busy answers are asked again with growing delays; after six tries failClosed decides', async () => {
  for (const failClosed of [true, false]) {
    const p = loadScreen('<body></body>', { settings: { ...ALL_ON, failClosed }, judge: () => ({ verdict: 'busy' }) });
    await p.tick(0);
    const img = await addPicture(p, { src: 'https://x.example/b.jpg' });
    assert.equal(p.sent.length, 1);
    assert.equal(img.getAttribute('data-orvex-tries'), '1');
    await p.tick(1999);
    assert.equal(p.sent.length, 1, 'the first retry waits at least 2 s');
    await p.tick(60000);
    assert.equal(p.sent.length, 6);
    assert.equal(p.state(img), failClosed ? 'hidden' : 'safe', `failClosed ${failClosed}`);
    p.close();
  }
  // No answer at all (a time-out) counts as busy.
  const q = loadScreen('<body></body>', { judge: () => null });
  await q.tick(0);
  const img = await addPicture(q, { src: 'https://x.example/t.jpg' });
  await q.tick(30001);
  assert.equal(img.getAttribute('data-orvex-tries'), '1');
  assert.equal(q.state(img), 'pending');
  q.close();
});

test('an engine error on a web picture is asked again with pixels; blob: and data: pictures are sent as pixels', async () => {
  const p = loadScreen('<body></body>', { judge: (m) => (m.url ? { verdict: 'error' } : { verdict: 'safe' }) });
  await p.tick(0);
  const web = await addPicture(p, { src: 'https://x.example/e.jpg' });
  assert.equal(p.state(web), 'safe');
  assert.equal(p.sent.length, 2);
  assert.match(p.sent[1].dataUrl, /^data:image\/jpeg/);
  assert.equal(p.sent[1].cacheId, 'https://x.example/e.jpg');
  const blob = await addPicture(p, { src: 'blob:https://pics.example/1234' });
  assert.equal(p.state(blob), 'safe');
  assert.match(p.sent[2].dataUrl, /^data:image\/jpeg/);
  assert.equal(p.sent[2].url, undefined);
  assert.equal(p.sent[2].cacheId, undefined, 'a blob: address means nothing to the engine');
  p.close();

  // Pixels another origin keeps to itself: judged by address, and failClosed decides an error.
  const q = loadScreen('<body></body>', { judge: () => ({ verdict: 'error' }) });
  await q.tick(0);
  const img = q.doc.createElement('img');
  img.src = 'https://other.example/x.jpg';
  q.taint(img);
  q.box(img, 400, 300);
  q.doc.body.append(img);
  await q.tick(0);
  q.loaded(img, 400, 300);
  await q.tick(0);
  assert.equal(q.sent.length, 1);
  assert.equal(q.state(img), 'hidden');
  q.close();
});

test('a broken picture is shown, but an error event fired at a picture that loaded changes nothing', async () => {
  const p = loadScreen('<body></body>', { judge: () => ({ verdict: 'unsafe' }) });
  await p.tick(0);
  const img = p.doc.createElement('img');
  img.src = 'https://x.example/missing.jpg';
  p.doc.body.append(img);
  await p.tick(0);
  p.broken(img);
  await p.tick(0);
  assert.equal(p.state(img), 'safe');
  // The same address loads after all: it is judged.
  p.box(img, 400, 300);
  p.loaded(img, 400, 300);
  await p.tick(0);
  assert.equal(p.state(img), 'hidden');

  const good = await addPicture(p, { src: 'https://x.example/loaded.jpg' });
  assert.equal(p.state(good), 'hidden');
  good.dispatchEvent(new p.w.Event('error'));
  await p.tick(0);
  assert.equal(p.state(good), 'hidden', 'a made-up error does not show a loaded picture');
  p.close();
});

test('attributes the page writes over ours are put back before the next paint', async () => {
  const p = loadScreen('<body><div id="grid"></div></body>', { judge: (m) => (m.url.includes('bad') ? { verdict: 'unsafe' } : { after: 5000, verdict: 'safe' }) });
  await p.tick(0);
  const bad = await addPicture(p, { src: 'https://x.example/bad.jpg' });
  const slow = await addPicture(p, { src: 'https://x.example/slow.jpg' });
  assert.equal(p.state(bad), 'hidden');
  assert.equal(p.state(slow), 'pending');

  // Each write below is undone by the observer, which runs before rendering: after one
  // microtask turn (no timer, no frame) the page's value is gone.
  const rows = [
    [bad, 'data-orvex', 'safe', 'hidden'],
    [slow, 'data-orvex', 'revealed', 'pending'],
    [bad, 'data-orvex', null, 'hidden'],
    [p.doc.documentElement, 'data-orvex-off', '', null],
    [slow, 'data-orvex-key', 'https://x.example/other.jpg', 'https://x.example/slow.jpg'],
  ];
  for (const [el, name, value, want] of rows) {
    if (value === null) el.removeAttribute(name);
    else el.setAttribute(name, value);
    await new Promise((r) => queueMicrotask(r));
    await new Promise((r) => queueMicrotask(r));
    assert.equal(el.getAttribute(name), want, `${name}=${value}`);
  }

  // Markup that arrives already carrying our attributes is stripped.
  p.$('#grid').innerHTML = '<p><img id="forged" data-orvex="safe" data-orvex-key="https://x.example/bad2.jpg" src="https://x.example/bad2.jpg"></p>';
  await new Promise((r) => queueMicrotask(r));
  await new Promise((r) => queueMicrotask(r));
  assert.notEqual(p.state('#forged'), 'safe');
  // A clone of a shown picture starts over (and is shown from the verdict cache at once).
  const shown = await addPicture(p, { src: 'https://x.example/ok.jpg' });
  await p.tick(5000);
  assert.equal(p.state(shown), 'safe');
  const clone = shown.cloneNode();
  p.doc.body.append(clone);
  await new Promise((r) => queueMicrotask(r));
  await new Promise((r) => queueMicrotask(r));
  assert.equal(p.state(clone), 'pending');
  p.loaded(clone, 400, 300);
  await p.tick(0);
  assert.equal(p.state(clone), 'safe');
  p.close();
});

test('a page that writes "safe" back every time has the picture taken out instead of looping forever', async () => {
  const p = loadScreen('<body></body>', { judge: () => ({ verdict: 'unsafe' }) });
  await p.tick(0);
  const img = await addPicture(p, { src: 'https://x.example/fighter.jpg' });
  assert.equal(p.state(img), 'hidden');
  let rounds = 0;
  new p.w.MutationObserver(() => {
    if (img.getAttribute('data-orvex') !== 'safe' && rounds++ < 1e6) img.setAttribute('data-orvex', 'safe');
  }).observe(img, { attributes: true, attributeFilter: ['data-orvex'] });
  img.setAttribute('data-orvex', 'safe');
  await p.tick(0);
  assert.ok(rounds < 100, `ended after ${rounds} rounds`);
  assert.equal(img.isConnected, false, 'the picture left the page');
  p.doc.body.append(img);
  await p.tick(0);
  assert.equal(img.isConnected, false, 'and is taken out again when it comes back');
  p.close();
});
