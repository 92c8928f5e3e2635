// Picture screening across a page: background pictures, other kinds of picture, canvases,
// the bounded queue in front of the engine, counts, settings changes, the page reveal,
// Alt+click and shadow roots.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadScreen, addPicture, dispatchTrusted, ALL_ON } from './data/screening-page.mjs';

const COPY = 'data:image/webp;base64,UklGRg==';
const turn = async () => { await new Promise((r) => queueMicrotask(r)); await new Promise((r) => queueMicrotask(r)); };

test('a background picture is taken out of the paint the moment it is seen, then judged or released by its size', async () => {
  const p = loadScreen('<body><div id="hero">Text stays readable</div><div id="deco"></div><div id="folded"></div></body>', {
    judge: (m) => (m.url && m.url.includes('bad') ? { verdict: 'unsafe' } : { after: 300, verdict: 'safe' }),
  });
  await p.tick(0);
  const hero = p.$('#hero');
  p.box(hero, 600, 300);
  hero.style.backgroundImage = 'url("https://x.example/hero.jpg")';
  await turn();
  assert.equal(p.state(hero), 'pending-bg', 'marked inside the same turn, before any paint');
  await p.tick(300);
  assert.equal(p.state(hero), 'safe');
  assert.equal(hero.getAttribute('data-orvex-bg-src'), 'https://x.example/hero.jpg');

  const deco = p.$('#deco');
  p.box(deco, 89, 400);
  deco.style.background = 'url(https://x.example/bad-stripe.png) repeat-y';
  await p.tick(0);
  assert.equal(p.state(deco), null, '89 x 400 is decoration');
  p.box(deco, 300, 400);
  await p.tick(0);
  assert.equal(p.state(deco), 'hidden', 'judged once it grows');

  // Not laid out yet (display: none, a closed slide): stays out of the paint until sized.
  const folded = p.$('#folded');
  folded.style.backgroundImage = 'url(https://x.example/bad-slide.jpg)';
  await p.tick(0);
  assert.equal(p.state(folded), 'pending-bg');
  assert.equal(p.sent.filter((m) => m.url.includes('slide')).length, 0);
  p.box(folded, 800, 400);
  await p.tick(0);
  assert.equal(p.state(folded), 'hidden');

  // A slider moving the element keeps its verdict; a new picture is judged anew.
  const asked = p.sent.length;
  hero.style.transform = 'translateX(-100px)';
  await p.tick(0);
  assert.equal(p.state(hero), 'safe');
  assert.equal(p.sent.length, asked);
  hero.style.backgroundImage = 'url("https://x.example/bad-hero.jpg")';
  await turn();
  assert.equal(p.state(hero), 'pending-bg');
  await p.tick(0);
  assert.equal(p.state(hero), 'hidden');
  p.close();
});

test('background answers: inline data is sent whole, a copy goes inline, busy keeps the picture out, SVG is skipped', async () => {
  const data = 'data:image/png;base64,' + 'A'.repeat(200);
  const p = loadScreen('<body><div id="a"></div><div id="b"></div><div id="c"></div><div id="d"></div></body>', {
    settings: { ...ALL_ON, failClosed: true },
    judge: (m) => (m.dataUrl ? { verdict: 'regions', image: COPY } : m.url.includes('busy') ? { verdict: 'busy' } : { verdict: 'error' }),
  });
  await p.tick(0);
  for (const id of ['a', 'b', 'c', 'd']) p.box(p.$('#' + id), 300, 300);
  p.$('#a').style.backgroundImage = `url("${data}")`;
  p.$('#b').style.backgroundImage = 'url(https://x.example/busy.jpg)';
  p.$('#c').style.backgroundImage = 'url(https://x.example/fails.jpg)';
  p.$('#d').style.backgroundImage = 'url(https://x.example/icon.svg), url(https://x.example/also.svg)';
  await p.tick(0);
  const sentData = p.sent.find((m) => m.dataUrl);
  assert.equal(sentData.dataUrl, data);
  assert.equal(p.state('#a'), 'safe');
  assert.equal(p.$('#a').getAttribute('data-orvex-bg'), '1');
  assert.match(p.$('#a').style.backgroundImage, /UklGRg/);
  assert.equal(p.state('#b'), 'pending-bg');
  await p.tick(60000);
  assert.equal(p.sent.filter((m) => m.url && m.url.includes('busy')).length, 6);
  assert.equal(p.state('#b'), 'pending-bg', 'failClosed keeps the picture out; the element and its text stay');
  assert.equal(p.state('#c'), 'pending-bg');
  assert.equal(p.state('#d'), null);
  p.close();

  const q = loadScreen('<body><div id="c"></div></body>', { settings: { ...ALL_ON, failClosed: false }, judge: () => ({ verdict: 'error' }) });
  await q.tick(0);
  q.box(q.$('#c'), 300, 300);
  q.$('#c').style.backgroundImage = 'url(https://x.example/fails.jpg)';
  await q.tick(0);
  assert.equal(q.state('#c'), 'safe');
  q.close();
});

test('backgrounds from style sheets are found on arrival, on class changes and after hover', async () => {
  const p = loadScreen(`<head><style>
      .hero { background-image: url(https://x.example/bad-a.jpg); }
      .later { background-image: url(https://x.example/bad-b.jpg); }
    </style></head><body><div id="x"></div><div id="y"></div></body>`, { judge: () => ({ verdict: 'unsafe' }) });
  await p.tick(0);
  const x = p.$('#x');
  const y = p.$('#y');
  p.box(x, 400, 300);
  p.box(y, 400, 300);
  x.className = 'hero';
  await turn();
  assert.equal(p.state(x), 'pending-bg');
  const el = p.doc.createElement('section');
  el.className = 'later';
  p.box(el, 400, 300);
  p.doc.body.append(el);
  await turn();
  assert.equal(p.state(el), 'pending-bg', 'an added element is looked at with its computed style');
  // A rule that arrives with a new style sheet.
  const style = p.doc.createElement('style');
  style.textContent = '#y { background-image: url(https://x.example/bad-c.jpg); }';
  p.doc.head.append(style);
  await p.tick(20);
  assert.equal(p.state(y), 'hidden');
  assert.equal(p.state(x), 'hidden');
  p.close();
});

test('other pictures: SVG image, image buttons, and objects or embeds that show a picture', async () => {
  const p = loadScreen(`<body>
      <svg><image id="svgimg" href="https://x.example/bad-1.jpg" width="200" height="200"/></svg>
      <input id="button" type="image" src="https://x.example/ok.png">
      <object id="png" data="https://x.example/bad-2.png"></object>
      <object id="pdf" data="https://x.example/report.pdf"></object>
      <embed id="typed" src="https://x.example/show?id=4" type="image/jpeg">
      <embed id="tiny" src="https://x.example/bad-3.gif">
    </body>`, { judge: (m) => (m.url.includes('bad') || m.url.includes('show') ? { verdict: 'unsafe' } : { verdict: 'safe' }) });
  await p.tick(0);
  assert.equal(p.state('#pdf'), 'safe', 'a PDF is not a picture');
  for (const id of ['svgimg', 'button', 'png', 'typed', 'tiny']) assert.equal(p.state('#' + id), 'pending', id);
  for (const id of ['svgimg', 'button', 'png', 'typed']) p.box(p.$('#' + id), 200, 200);
  p.box(p.$('#tiny'), 40, 40);
  await p.tick(0);
  assert.equal(p.state('#svgimg'), 'hidden');
  assert.equal(p.state('#button'), 'safe');
  assert.equal(p.state('#png'), 'hidden', 'an object whose address ends in .png and has no type');
  assert.equal(p.state('#typed'), 'hidden', 'an embed typed image/* whatever its address');
  assert.equal(p.state('#tiny'), 'safe', 'under 56 x 56');
  p.$('#svgimg').setAttribute('href', 'https://x.example/fine.jpg');
  await p.tick(0);
  assert.equal(p.state('#svgimg'), 'safe', 'a new address is judged anew');
  p.close();
});

test('canvases: small ones pass, big ones are covered until their first look, drawings after a quiet spell are looked at again', async () => {
  const p = loadScreen('<body><canvas id="icon" width="64" height="64"></canvas><canvas id="big"></canvas><canvas id="far"></canvas></body>', {
    judge: (m) => (m.dataUrl.endsWith('bad') ? { verdict: 'unsafe' } : { verdict: 'safe' }),
  });
  await p.tick(0);
  p.box(p.$('#icon'), 64, 64);
  p.box(p.$('#big'), 400, 300);
  await p.tick(0);
  assert.equal(p.state('#icon'), 'safe');
  assert.equal(p.state('#big'), 'safe', 'first look: blank');
  assert.equal(p.sent.at(-1).noCache, true);
  // The page draws a picture; the page-world hook announces it inside the drawing call.
  const big = p.$('#big');
  big.getContext('2d').drawImage({ __paint: 'bad' }, 0, 0);
  big.dispatchEvent(new p.w.Event('__orvex_paint', { bubbles: true, composed: true }));
  assert.equal(p.state(big), 'pending', 'covered before the frame with the drawing is painted');
  await p.tick(0);
  assert.equal(p.state(big), 'hidden');
  // Unchanged pixels are not sent again on the timer; a tainted canvas is hidden when people are looked at.
  p.see(big);
  const n = p.sent.length;
  await p.tick(3500);
  assert.equal(p.sent.length, n);
  const far = p.$('#far');
  p.taint(far);
  far.getContext('2d').drawImage(far, 0, 0);
  p.box(far, 300, 300);
  await p.tick(0);
  assert.equal(p.state(far), 'hidden');
  p.close();
});

test('the queue keeps six checks in flight and 240 waiting, visible pictures first; parked pictures are asked again when seen', async () => {
  const answers = [];
  const p = loadScreen('<body><div id="grid"></div></body>', {
    judge: (m) => new Promise((resolve) => answers.push({ m, resolve })).then((r) => r),
  });
  // The fake shim resolves with the judge's value; a promise value stays unresolved until
  // the test answers it.
  await p.tick(0);
  const grid = p.$('#grid');
  const imgs = [];
  for (let i = 0; i < 400; i++) {
    const img = p.doc.createElement('img');
    img.src = `https://x.example/p${i}.jpg`;
    p.box(img, 200, 150);
    grid.append(img);
    imgs.push(img);
  }
  await p.tick(0);
  for (const img of imgs) p.loaded(img, 400, 300);
  await p.tick(0);
  assert.equal(p.screen.queue().inFlight, 6);
  assert.ok(p.screen.queue().waiting <= 240, `waiting ${p.screen.queue().waiting}`);
  // The newest picture becomes visible: it is asked next, before every older one.
  p.see(imgs[399]);
  answers.shift().resolve({ verdict: 'safe' });
  await p.tick(0);
  assert.equal(p.sent.at(-1).url, 'https://x.example/p399.jpg');
  // A parked (shed) picture stays covered and is asked again once it is seen.
  const parked = imgs.find((img) => p.state(img) === 'pending' && !p.sent.some((m) => m.url === img.src) && !answers.some((a) => a.m.url === img.src));
  assert.ok(parked, 'some picture was shed');
  while (answers.length) answers.shift().resolve({ verdict: 'safe' });
  await p.tick(0);
  while (answers.length) answers.shift().resolve({ verdict: 'safe' });
  await p.tick(0);
  assert.equal(p.state(parked), 'pending');
  p.see(parked);
  answers.shift().resolve({ verdict: 'safe' });
  await p.tick(0);
  assert.ok(p.sent.some((m) => m.url === parked.src), 'asked at the next free slot');
  p.close();
});

test('settings: pausing shows the page at once, resuming judges again, a checklist change resets, the blur follows', async () => {
  const at = Date.UTC(2025, 0, 1);
  const p = loadScreen('<body></body>', { judge: () => ({ verdict: 'unsafe' }) });
  await p.tick(0);
  const img = await addPicture(p, { src: 'https://x.example/a.jpg' });
  assert.equal(p.state(img), 'hidden');
  const html = p.doc.documentElement;

  p.changeSettings({ pausedUntil: at + 3600e3 });
  assert.equal(html.hasAttribute('data-orvex-off'), true);
  p.changeSettings({ pausedUntil: 0 });
  assert.equal(html.hasAttribute('data-orvex-off'), false);

  p.changeSettings({ blurAmount: 50, cover: 'solid' });
  assert.match(html.style.getPropertyValue('--orvex-filter'), /blur\(50px\) brightness\(0\)/);

  const before = p.sent.length;
  p.changeSettings({ sensitivity: 'high' });
  assert.equal(p.state(img), 'pending', 'a verdict for the old checklist no longer counts');
  await p.tick(0);
  assert.equal(p.sent.length, before + 1);
  assert.equal(p.sent.at(-1).sensitivity, 'high');
  assert.equal(p.state(img), 'hidden');

  p.changeSettings({ allowlist: ['pics.example'] });
  assert.equal(html.hasAttribute('data-orvex-off'), true, 'a trusted site');
  p.close();

  // Settings that arrive late: pictures wait covered and nothing is asked before.
  const q = loadScreen('<body></body>', { settingsAfter: 500, settings: { ...ALL_ON, enabled: false } });
  const early = await addPicture(q, { src: 'https://x.example/early.jpg' });
  assert.equal(q.state(early), 'pending');
  assert.equal(q.sent.length, 0);
  await q.tick(500);
  assert.equal(q.doc.documentElement.hasAttribute('data-orvex-off'), true);
  assert.equal(q.state(early), null);
  q.close();
});

test('the page reveal puts the page pictures back under the PIN rules, and re-covering judges again', async () => {
  const p = loadScreen('<body><div id="bg"></div></body>', { judge: () => ({ verdict: 'regions', image: COPY }) });
  await p.tick(0);
  const img = await addPicture(p, { src: 'https://x.example/r.jpg' });
  p.loaded(img, 400, 300);
  p.box(p.$('#bg'), 300, 300);
  p.$('#bg').style.backgroundImage = 'url(https://x.example/bg.jpg)';
  await p.tick(0);
  assert.equal(img.getAttribute('src'), COPY);

  p.changeSettings({ allowReveal: false });
  p.message({ type: 'orvex:revealPage', on: true });
  assert.equal(img.getAttribute('src'), COPY, 'the PIN lock keeps the page covered');

  p.changeSettings({ allowReveal: true });
  p.message({ type: 'orvex:revealPage', on: true });
  assert.equal(p.doc.documentElement.hasAttribute('data-orvex-off'), true);
  assert.equal(img.getAttribute('src'), 'https://x.example/r.jpg');
  assert.equal(p.state(img), 'revealed');
  assert.equal(p.state('#bg'), 'revealed');
  assert.match(p.$('#bg').style.backgroundImage, /^url\("?https:\/\/x\.example\/bg\.jpg"?\)$/, 'the page\'s own inline background is back');

  const asked = p.sent.length;
  p.message({ type: 'orvex:revealPage', on: false });
  assert.equal(p.doc.documentElement.hasAttribute('data-orvex-off'), false);
  await p.tick(0);
  assert.ok(p.sent.length > asked, 'everything is asked about again');
  p.close();
});

test('Alt+click reveals one picture when allowed, Alt+Shift+click hides it, and a locked reveal hides nothing more', async () => {
  const p = loadScreen('<body></body>', { judge: () => ({ verdict: 'unsafe' }) });
  await p.tick(0);
  const img = await addPicture(p, { src: 'https://x.example/c.jpg' });
  const click = (el, extra = {}) => {
    return dispatchTrusted(el, new p.w.MouseEvent('click', { bubbles: true, cancelable: true, altKey: true, ...extra }));
  };
  const e = click(img);
  assert.equal(e.defaultPrevented, true);
  assert.equal(p.state(img), 'revealed');
  click(img, { shiftKey: true });
  assert.equal(p.state(img), 'hidden');
  p.changeSettings({ allowReveal: false });
  click(img);
  assert.equal(p.state(img), 'hidden');
  const plain = dispatchTrusted(img, new p.w.MouseEvent('click', { bubbles: true, cancelable: true }));
  assert.equal(plain.defaultPrevented, false, 'a click without Alt is the page\'s');
  p.changeSettings({ allowReveal: true });
  const forged = new p.w.MouseEvent('click', { bubbles: true, cancelable: true, altKey: true });
  img.dispatchEvent(forged);
  assert.equal(p.state(img), 'hidden', 'an Alt+click made up by the page reveals nothing');
  p.close();
});

test('pictures in shadow roots are screened, and the host carries the root switch and look', async () => {
  const p = loadScreen('<body><div id="host"></div><div id="later"></div></body>', { judge: () => ({ verdict: 'unsafe' }) });
  await p.tick(0);
  const root = p.$('#host').attachShadow({ mode: 'open' });
  root.innerHTML = '<img id="inner" src="https://x.example/s.jpg">';
  // An open root attached after the host was seen is announced by the page-world script.
  p.$('#host').dispatchEvent(new p.w.Event('__orvex_shadow', { bubbles: true, composed: true }));
  await p.tick(0);
  const inner = root.querySelector('#inner');
  assert.equal(p.state(inner), 'pending');
  p.box(inner, 300, 200);
  p.loaded(inner, 300, 200);
  await p.tick(0);
  assert.equal(p.state(inner), 'hidden');
  p.changeSettings({ enabled: false });
  assert.equal(p.$('#host').hasAttribute('data-orvex-off'), true);
  p.close();
});
