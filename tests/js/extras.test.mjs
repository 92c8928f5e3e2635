// The site extras in a page: the word mask and typed-word guard, CAPTCHA frames, the
// halal-shopping note, the reader view, the picture-in-picture guard and clean results.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, ON } from './data/extras-page.mjs';

const OFF = { ...ON, filterWords: false };

test('CAPTCHA challenge frames are told from look-alikes and from whole tabs', () => {
  const rows = [
    ['www.google.com', '/recaptcha/api2/anchor', false, true],
    ['google.com', '/recaptcha/enterprise/bframe', false, true],
    ['www.recaptcha.net', '/recaptcha/api2/bframe', false, true],
    ['www.google.com', '/recaptcha/api2/anchor', true, false], // opened as a whole tab
    ['www.google.com', '/search', false, false],
    ['www.google.co.uk', '/recaptcha/api2/anchor', false, false],
    ['newassets.hcaptcha.com', '/captcha/v1/abc', false, true],
    ['HCAPTCHA.COM.', '/', false, true],
    ['hcaptcha.com.evil.example', '/', false, false],
    ['nothcaptcha.com', '/', false, false],
    ['challenges.cloudflare.com', '/cdn-cgi/challenge-platform/h/b/turnstile', false, true],
    ['cloudflare.com', '/', false, false],
    ['client-api.arkoselabs.com', '/fc/gc/', false, true],
    ['api.funcaptcha.com', '/fc/', false, true],
    ['geo.captcha-delivery.com', '/captcha/', false, true],
    ['captcha-delivery.com.example', '/captcha/', false, false],
  ];
  const { api, close } = loadPage('<p>x</p>', { init: false });
  for (const [host, path, top, want] of rows) assert.equal(api.vxIsCaptchaFrame(host, path, top), want, `${host}${path} top=${top}`);
  close();
});

// --- word mask -----------------------------------------------------------------------

const MASK_PAGE = `<h1>Fuck this</h1><p id="p">Some shit happened in Scunthorpe, said the therapist.</p>
  <pre id="pre">fuck</pre><p><code id="code"><span>fuck</span></code></p><kbd id="kbd">shit</kbd>
  <textarea id="ta">fuck</textarea><div id="ed" contenteditable="true"><b>fuck</b> in an editor</div>
  <div contenteditable="false" id="ro">fuck stays visible? no</div><script id="s">var x = "fuck";</script>`;

test('the mask stars page text but never code, form fields, scripts or editable areas', async () => {
  const p = loadPage(MASK_PAGE, { settings: ON });
  await p.tick(0);
  const $ = (id) => p.doc.getElementById(id);
  assert.equal(p.doc.querySelector('h1').textContent, 'F*** this', 'the first letter keeps its case');
  assert.equal($('p').textContent, 'Some s*** happened in Scunthorpe, said the therapist.');
  assert.equal($('pre').textContent, 'fuck');
  assert.equal($('code').textContent, 'fuck', 'text below a code element');
  assert.equal($('kbd').textContent, 'shit');
  assert.equal($('ta').value, 'fuck');
  assert.equal($('ed').textContent, 'fuck in an editor');
  assert.equal($('ro').textContent, 'f*** stays visible? no', 'contenteditable=false is not editable');
  assert.match($('s').textContent, /"fuck"/);
  p.close();
});

test('the mask waits for the setting, follows added and changed text in batches, and stops when switched off', async () => {
  const p = loadPage('<p id="a">fuck</p>', { settings: null });
  await p.tick(1000);
  assert.equal(p.doc.getElementById('a').textContent, 'fuck', 'nothing before the settings are known');
  p.api.setSettings(ON);
  await p.tick(0);
  assert.equal(p.doc.getElementById('a').textContent, 'f***');

  p.doc.body.insertAdjacentHTML('beforeend', '<div id="b"><p>new shit</p></div>');
  p.doc.getElementById('a').firstChild.data = 'bitch';
  await p.tick(150);
  assert.equal(p.doc.getElementById('b').textContent, 'new shit', 'changes wait for their batch');
  await p.tick(100);
  assert.equal(p.doc.getElementById('b').textContent, 'new s***');
  assert.equal(p.doc.getElementById('a').textContent, 'b****');

  p.api.setSettings(OFF);
  p.doc.body.insertAdjacentHTML('beforeend', '<p id="c">fuck</p>');
  await p.tick(1000);
  assert.equal(p.doc.getElementById('c').textContent, 'fuck', 'stopped');
  assert.equal(p.doc.getElementById('a').textContent, 'b****', 'masked text stays masked');
  p.close();
});

test('a 5000-paragraph page is masked in slices that leave the page room to run', async () => {
  const html = Array.from({ length: 5000 }, (_, i) => `<p>Paragraph ${i} of this long page says fuck once.</p>`).join('');
  const p = loadPage(html, { settings: ON });
  const first = p.doc.body.firstElementChild;
  const last = p.doc.body.lastElementChild;
  const done = (el) => el.textContent.includes('f***');
  // One turn of the task queue masks one slice; the rest follows on later turns.
  let turns = 0;
  while (!done(first) && turns < 10) { await p.clock.step(); turns++; }
  assert.ok(done(first) && !done(last), 'the walk yielded after its first slice');
  while (!done(last) && turns < 5000) { await p.clock.step(); turns++; }
  assert.equal(p.doc.body.textContent.split('f***').length - 1, 5000);
  assert.ok(turns > 1);
  p.close();
});

test('a page that floods changes or adds text without end is still masked, and in batches', async () => {
  const p = loadPage('<div id="feed"></div>', { settings: ON });
  await p.tick(0);
  const feed = p.doc.getElementById('feed');
  // One burst of thousands of nodes, read a slice at a time.
  for (let i = 0; i < 3000; i++) feed.appendChild(p.doc.createElement('p')).textContent = 'burst shit ' + i;
  await p.tick(250);
  for (let i = 0; i < 50; i++) await p.tick(0);
  assert.equal(feed.textContent.includes('shit'), false);
  // A chat that adds a line every 30 ms for three seconds.
  for (let i = 0; i < 100; i++) {
    feed.appendChild(p.doc.createElement('p')).textContent = 'line fuck ' + i;
    await p.tick(30);
  }
  await p.tick(300);
  for (let i = 0; i < 50; i++) await p.tick(0);
  assert.equal(feed.textContent.includes('fuck'), false);
  p.close();
});

// --- typed-word guard ----------------------------------------------------------------

function typeInto(p, el, value) {
  el.focus();
  el.value = value;
  el.dispatchEvent(new p.w.Event('input', { bubbles: true }));
}

test('a finished obscene word is taken out as it is typed; the last word waits until typing stops', async () => {
  const p = loadPage('<input id="q" type="search"><textarea id="t"></textarea><input id="pw" type="password">', { settings: ON });
  const q = p.doc.getElementById('q');
  const seen = [];
  q.addEventListener('input', () => seen.push(q.value));
  typeInto(p, q, 'what the fuck');
  assert.equal(q.value, 'what the fuck', 'still being typed');
  typeInto(p, q, 'what the fuck ');
  assert.equal(q.value, 'what the ');
  assert.deepEqual(seen.slice(-1), ['what the '], 'the page hears the cleaned value');
  assert.deepEqual(p.posted, [{ kind: 'word' }]);

  typeInto(p, q, 'hello shit');
  await p.tick(1100);
  assert.equal(q.value, 'hello shit');
  await p.tick(200);
  assert.equal(q.value, 'hello ', 'after 1200 ms without typing the last word counts');
  assert.deepEqual(p.posted, [{ kind: 'word' }], 'the host hears at most once in 4 s');
  await p.tick(4000);
  typeInto(p, p.doc.getElementById('t'), 'bitch ');
  assert.equal(p.doc.getElementById('t').value, '');
  assert.equal(p.posted.length, 2);

  const pw = p.doc.getElementById('pw');
  typeInto(p, pw, 'fuck ');
  assert.equal(pw.value, 'fuck ', 'password fields are never read');
  p.close();
});

test('Enter, submit and a press on the send button are stopped while a word is still there', async () => {
  const p = loadPage(`<form id="f"><input id="q" name="q"><button id="go">Send</button></form>
    <button id="send">Send</button>`, { settings: ON });
  const q = p.doc.getElementById('q');
  let submits = 0;
  let clicks = 0;
  p.doc.getElementById('f').addEventListener('submit', (e) => { e.preventDefault(); submits++; });
  p.doc.getElementById('send').addEventListener('click', () => clicks++);
  const key = () => {
    const e = new p.w.KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
    q.dispatchEvent(e);
    return e.defaultPrevented;
  };

  typeInto(p, q, 'fuck');
  assert.equal(key(), true);
  assert.equal(q.value, '');
  typeInto(p, q, 'hello');
  assert.equal(key(), false, 'a clean field goes through');

  q.value = 'porn';
  p.doc.getElementById('f').dispatchEvent(new p.w.Event('submit', { bubbles: true, cancelable: true }));
  assert.equal(submits, 0);
  assert.equal(q.value, '');
  p.doc.getElementById('f').dispatchEvent(new p.w.Event('submit', { bubbles: true, cancelable: true }));
  assert.equal(submits, 1);

  q.focus();
  q.value = 'shit';
  const send = p.doc.getElementById('send');
  const down = new p.w.MouseEvent('pointerdown', { bubbles: true, cancelable: true });
  send.dispatchEvent(down);
  send.dispatchEvent(new p.w.MouseEvent('click', { bubbles: true, cancelable: true }));
  assert.equal(down.defaultPrevented, true);
  assert.equal(clicks, 0, 'the click after the press is swallowed');
  assert.equal(q.value, '');
  q.focus();
  send.dispatchEvent(new p.w.MouseEvent('pointerdown', { bubbles: true, cancelable: true }));
  send.dispatchEvent(new p.w.MouseEvent('click', { bubbles: true, cancelable: true }));
  assert.equal(clicks, 1, 'once clean, the button works');
  p.close();
});

test('pasted text and rich editors are cleaned without breaking the editor\'s own nodes', async () => {
  const p = loadPage('<div id="ed" contenteditable="true"><p>hi <b id="b">shit</b> there</p><p id="p2">fuck you</p></div><input id="q">',
    { settings: ON });
  const ed = p.doc.getElementById('ed');
  ed.dispatchEvent(new p.w.Event('input', { bubbles: true }));
  assert.equal(p.doc.getElementById('b').textContent, '', 'the word node is emptied, the element kept');
  assert.equal(p.doc.getElementById('p2').textContent, 'you');
  assert.equal(ed.textContent, 'hi  thereyou');

  const q = p.doc.getElementById('q');
  q.value = 'nice cunt';
  q.dispatchEvent(new p.w.Event('paste', { bubbles: true }));
  assert.equal(q.value, 'nice cunt');
  await p.tick(0);
  assert.equal(q.value, 'nice ');
  p.close();
});

test('with the word filter off the guard does nothing', async () => {
  const p = loadPage('<input id="q">', { settings: OFF });
  typeInto(p, p.doc.getElementById('q'), 'fuck you ');
  await p.tick(2000);
  assert.equal(p.doc.getElementById('q').value, 'fuck you ');
  assert.deepEqual(p.posted, []);
  p.close();
});

test('the notice card shows in the page and goes away by itself', async () => {
  const p = loadPage('<input id="q">', { settings: ON });
  typeInto(p, p.doc.getElementById('q'), 'fuck ');
  const cards = () => p.doc.querySelectorAll('vx-word-notice').length;
  assert.equal(cards(), 1);
  typeInto(p, p.doc.getElementById('q'), 'shit ');
  assert.equal(cards(), 1, 'a new notice replaces the earlier one');
  await p.tick(3200);
  assert.equal(cards(), 0);
  p.close();
});

// --- hostile pages -------------------------------------------------------------------

test('a page that breaks DOM methods or freezes prototypes cannot make the extras throw into it', async () => {
  const errors = [];
  const p = loadPage('<input id="q"><p>fuck</p><video></video>', {
    url: 'https://www.google.com/search?q=x',
    settings: ON,
    before: (w) => {
      w.addEventListener('error', (e) => errors.push(e.message));
      w.Element.prototype.attachShadow = () => { throw new Error('no shadow'); };
      w.Element.prototype.closest = () => { throw new Error('no closest'); };
      w.MutationObserver = function () { throw new Error('no observer'); };
      w.Document.prototype.querySelectorAll = () => { throw new Error('no query'); };
      Object.freeze(w.HTMLInputElement.prototype);
      Object.freeze(w.Node.prototype);
    },
  });
  const q = p.doc.getElementById('q');
  q.value = 'fuck ';
  for (const e of [new p.w.Event('input', { bubbles: true }), new p.w.KeyboardEvent('keydown', { key: 'F9', bubbles: true }),
    new p.w.KeyboardEvent('keydown', { key: 'p', code: 'KeyP', altKey: true, bubbles: true }),
    new p.w.KeyboardEvent('keydown', { key: 'Enter', bubbles: true })]) q.dispatchEvent(e);
  p.api.setSettings({ ...ON, cleanResults: true });
  await p.tick(20000);
  assert.deepEqual(errors, []);
  p.close();
});

// --- halal-shopping note -------------------------------------------------------------

const shop = (body, head = '') => `<html><head>${head}</head><body><main>${body}<button>Add to cart</button></main></body></html>`;

test('a shop page that lists haram ingredients raises one note with its words', async () => {
  const rows = [
    ['pork, gelatine, sugar. Contains PORK.', ['pork', 'gelatine']],
    ['Hamburger buns, forum, rumble, hampers', null],
    ['beer wine rum vodka brandy', ['beer', 'wine', 'rum', 'vodka']],
    ['<ul><li>Pork</li><li>Beer</li></ul>', ['pork', 'beer']],
    ['Colour: E120. Ham hock terrine.', ['e120', 'ham hock']],
  ];
  for (const [text, want] of rows) {
    const p = loadPage(shop(`<p>${text}</p>`), { settings: ON });
    await p.tick(16000);
    const notes = p.requests.filter((r) => r.kind === 'ext');
    assert.deepEqual(notes, want ? [{ kind: 'ext', msg: { type: 'orvex:halalNote', words: want } }] : [], text);
    p.close();
  }
});

test('page data counts only where it lists ingredients', async () => {
  const data = JSON.stringify({ related: [{ name: 'Wine glasses, set of 6' }], product: { ingredients: 'Sugar, gelatin, water' } });
  const p = loadPage(shop('<h1>Gummy bears</h1>', `<script type="application/json">${data}</script>`), { settings: ON });
  await p.tick(16000);
  assert.deepEqual(p.requests.map((r) => r.msg.words), [['gelatin']]);
  p.close();
});

test('the note waits for late product details, and stays away from pages that sell nothing or when switched off', async () => {
  const late = loadPage(shop('<div id="d"></div>'), { settings: ON });
  await late.tick(5000);
  late.doc.getElementById('d').textContent = 'Ingredients: pork fat';
  await late.tick(11000);
  assert.equal(late.requests.length, 1, 'found at the 6 s look');
  late.close();

  const blog = loadPage('<article><p>We drank wine with pork.</p></article>', { settings: ON });
  await blog.tick(16000);
  assert.deepEqual(blog.requests, [], 'not a product page');
  blog.close();

  const off = loadPage(shop('<p>pork</p>'), { settings: { ...ON, halalShopping: false } });
  await off.tick(16000);
  assert.deepEqual(off.requests, []);
  off.close();

  const ld = loadPage(`<p>pork</p><script type="application/ld+json">{"@type": ["Product"]}</script>`, { settings: ON });
  await ld.tick(16000);
  assert.equal(ld.requests.length, 1, 'structured data names a product');
  ld.close();

  const frame = loadPage(shop('<p>pork</p>'), { settings: ON, top: false });
  await frame.tick(16000);
  assert.deepEqual(frame.requests, [], 'only the top document');
  frame.close();
});

// --- reader view ---------------------------------------------------------------------

function withShadows(w, roots) {
  const attach = w.Element.prototype.attachShadow;
  w.Element.prototype.attachShadow = function (o) { const r = attach.call(this, o); roots.push(r); return r; };
}

const ARTICLE = `<title>A long story</title><nav><p>Home About Contact and a long navigation paragraph here</p></nav>
  <div id="story"><h1>The story</h1>
  <p>First paragraph of the story, long enough to count for the score.</p>
  <p>Second paragraph of the story, long enough to count as well, with shit.</p>
  <aside><p>Related links that should be left out of the reader view entirely.</p></aside>
  <ul><li>An item <p>nested paragraph</p></li></ul>
  <p hidden>Hidden paragraph that is not rendered on the page at all here.</p>
  <blockquote>A quote</blockquote></div>`;

test('F9 opens the article in a reader sheet without its navigation, hidden parts or pictures, and closes again', async () => {
  const roots = [];
  const p = loadPage(ARTICLE, { settings: ON, layout: true, before: (w) => withShadows(w, roots) });
  p.doc.documentElement.style.overflow = 'scroll';
  const f9 = new p.w.KeyboardEvent('keydown', { key: 'F9', bubbles: true, cancelable: true });
  p.doc.body.dispatchEvent(f9);
  assert.equal(f9.defaultPrevented, true);
  const host = p.doc.querySelector('vx-reader');
  assert.ok(host && host.parentElement === p.doc.documentElement);
  assert.equal(p.doc.documentElement.style.overflow, 'hidden');
  const sheet = roots[roots.length - 1];
  const texts = [...sheet.querySelectorAll('.col > *')].map((e) => e.localName + ':' + e.textContent);
  assert.deepEqual(texts, [
    'h1:A long story',
    'p:Reader view · pictures are left out.',
    'h2:The story',
    'p:First paragraph of the story, long enough to count for the score.',
    'p:Second paragraph of the story, long enough to count as well, with s***.',
    'p:An item nested paragraph',
    'blockquote:A quote',
  ]);
  assert.deepEqual([...sheet.querySelectorAll('button')].map((b) => b.textContent), ['A−', 'A+', 'Close (Esc)']);
  p.doc.body.dispatchEvent(new p.w.KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  assert.equal(p.doc.querySelector('vx-reader'), null);
  assert.equal(p.doc.documentElement.style.overflow, 'scroll', 'the page scrolls as before');

  p.w.__vxReader();
  assert.ok(p.doc.querySelector('vx-reader'), 'the menu reaches it through window.__vxReader');
  const buttons = roots[roots.length - 1].querySelectorAll('button');
  const sheetEl = roots[roots.length - 1].querySelector('.sheet');
  for (let i = 0; i < 10; i++) buttons[1].click();
  assert.equal(sheetEl.style.fontSize, '30px', 'text grows to 30 px at most');
  buttons[2].click();
  assert.equal(p.doc.querySelector('vx-reader'), null);
  p.close();
});

test('a page without an article says so, and frames never open the reader', () => {
  const roots = [];
  const p = loadPage('<p>Short one.</p><p>Short two.</p>', { settings: ON, layout: true, before: (w) => withShadows(w, roots) });
  p.w.__vxReader();
  const texts = [...roots[roots.length - 1].querySelectorAll('.col > *')].map((e) => e.textContent);
  assert.deepEqual(texts.slice(1), ['Reader view could not find an article on this page.']);
  p.close();

  const frame = loadPage(ARTICLE, { settings: ON, layout: true, top: false });
  frame.doc.body.dispatchEvent(new frame.w.KeyboardEvent('keydown', { key: 'F9', bubbles: true, cancelable: true }));
  frame.w.__vxReader();
  assert.equal(frame.doc.querySelector('vx-reader'), null);
  frame.close();
});

// --- picture-in-picture guard ----------------------------------------------------------

function fakePip(w, log) {
  w.document.pictureInPictureEnabled = true;
  w.document.pictureInPictureElement = null;
  w.HTMLVideoElement.prototype.requestPictureInPicture = function () {
    w.document.pictureInPictureElement = this;
    log.push('enter');
    this.dispatchEvent(new w.Event('enterpictureinpicture', { bubbles: true }));
    return Promise.resolve();
  };
  w.document.exitPictureInPicture = function () {
    const v = w.document.pictureInPictureElement;
    w.document.pictureInPictureElement = null;
    log.push('leave');
    if (v) v.dispatchEvent(new w.Event('leavepictureinpicture', { bubbles: true }));
    return Promise.resolve();
  };
  Object.defineProperty(w.HTMLMediaElement.prototype, 'readyState', { get() { return 4; }, configurable: true });
  w.HTMLVideoElement.prototype.getBoundingClientRect = function () { return { width: 640, height: 360 }; };
}

test('picture-in-picture is allowed only for a video with nothing hidden', () => {
  const p = loadPage('<video id="v"></video>', { settings: ON });
  const v = p.doc.getElementById('v');
  const allowed = (settings, state, boxed, off) => {
    p.api.setSettings(settings);
    v.removeAttribute('data-orvex');
    v.removeAttribute('data-orvex-boxed');
    if (state) v.setAttribute('data-orvex', state);
    if (boxed) v.setAttribute('data-orvex-boxed', '1');
    p.doc.documentElement.toggleAttribute('data-orvex-off', !!off);
    return p.api.extras().pipAllowed(v);
  };
  const later = Date.now() + 3600e3;
  assert.equal(allowed(ON, 'safe'), true);
  assert.equal(allowed(ON, 'safe', true), false, 'live boxes on screen');
  assert.equal(allowed(ON, 'pending'), false);
  assert.equal(allowed(ON, 'hidden'), false);
  assert.equal(allowed(ON, 'revealed', true), true);
  assert.equal(allowed(ON, 'hidden', false, true), true, 'filtering is off on this page');
  assert.equal(allowed({ ...ON, enabled: false }, 'hidden'), true);
  assert.equal(allowed({ ...ON, pausedUntil: p.clock.now() + later }, 'hidden'), true);
  assert.equal(allowed({ ...ON, filterVideos: false }, 'hidden'), true);
  p.close();
  const unknown = loadPage('<video id="v" data-orvex="safe"></video>');
  assert.equal(unknown.api.extras().pipAllowed(unknown.doc.getElementById('v')), false, 'without settings');
  unknown.close();
});

test('a video that may not float is sent back, and one that floats is watched until it leaves', async () => {
  const log = [];
  const p = loadPage('<video id="v" data-orvex="pending"></video>', { settings: ON, before: (w) => fakePip(w, log) });
  const v = p.doc.getElementById('v');
  const altP = () => p.doc.body.dispatchEvent(new p.w.KeyboardEvent('keydown', { key: 'p', code: 'KeyP', altKey: true, bubbles: true, cancelable: true }));
  v.requestPictureInPicture(); // the page's own button
  assert.deepEqual(log, ['enter', 'leave']);
  altP();
  assert.deepEqual(log, ['enter', 'leave'], 'Alt+P asks nothing for a video still being checked');
  v.setAttribute('data-orvex', 'safe');
  altP();
  assert.deepEqual(log, ['enter', 'leave', 'enter']);
  v.setAttribute('data-orvex-boxed', '1');
  await p.tick(0);
  assert.deepEqual(log, ['enter', 'leave', 'enter', 'leave'], 'boxes appeared: it leaves at once');
  p.close();
});

test('without picture-in-picture in the engine, Alt+P on a video says so', () => {
  const p = loadPage('<video id="v" data-orvex="safe"></video>', {
    settings: ON,
    before: (w) => {
      Object.defineProperty(w.HTMLMediaElement.prototype, 'readyState', { get: () => 4, configurable: true });
      w.HTMLVideoElement.prototype.getBoundingClientRect = () => ({ width: 640, height: 360 });
    },
  });
  const e = new p.w.KeyboardEvent('keydown', { key: 'p', code: 'KeyP', altKey: true, bubbles: true, cancelable: true });
  p.doc.body.dispatchEvent(e);
  assert.equal(e.defaultPrevented, true);
  assert.equal(p.doc.querySelectorAll('vx-notice').length, 1);
  p.close();
});

// --- clean search results ------------------------------------------------------------

const b64 = (s) => Buffer.from(s).toString('base64url');

test('each result link is mapped to the site it leads to', () => {
  const p = loadPage('<p></p>', { url: 'https://www.google.com/search?q=x', init: false });
  const site = (href, host = 'www.google.com') => p.api.extras().resultSite(href, host);
  const rows = [
    ['https://www.Example.com/a', 'www.google.com', 'example.com'],
    ['https://www.google.com/url?q=https://bad.example/x&sa=U', 'www.google.com', 'bad.example'],
    ['https://www.google.com/url?url=http://bad.example/', 'www.google.com', 'bad.example'],
    ['https://www.google.com/url?q=/search', 'www.google.com', ''],
    ['https://maps.google.com/maps', 'www.google.com', ''],
    ['https://www.bing.com/search?q=y', 'www.google.com', ''],
    ['https://example.org/url?q=https://bad.example/', 'www.google.com', 'example.org'],
    ['https://duckduckgo.com/l/?uddg=https%3A%2F%2Fbad.example%2F', 'duckduckgo.com', 'bad.example'],
    ['https://www.bing.com/ck/a?!&&p=abc&u=a1' + b64('https://bad.example/page'), 'www.bing.com', 'bad.example'],
    ['https://www.bing.com/ck/a?u=a1%%%', 'www.bing.com', ''],
    ['https://r.search.yahoo.com/_ylt=x/RV=2/RE=1/RO=10/RU=https%3a%2f%2fbad.example%2f/RK=2/RS=y-', 'search.yahoo.com', 'bad.example'],
  ];
  for (const [href, host, want] of rows) assert.equal(site(href, host), want, href);
  for (const [host, want] of [['www.google.co.uk', true], ['google.com.bd', true], ['yandex.com.tr', true], ['ya.ru', true],
    ['search.brave.com', true], ['brave.com', false], ['uk.search.yahoo.com', true], ['yahoo.com', false],
    ['www.startpage.com', true], ['www.ecosia.org', true], ['googleusercontent.com', false], ['google.evil-example.com', false]]) {
    assert.equal(p.api.extras().isSearchHost(host), want, host);
  }
  p.close();
});

const SERP = `<div id="search">
  <div class="MjjYud" id="r1"><a href="https://www.google.com/url?q=https://bad.example/x">Bad via redirect</a></div>
  <div class="MjjYud" id="r2"><a href="https://good.example/">Good</a></div>
  <div class="g" id="r3"><div><a href="https://www.bad.example/y">Bad direct</a></div></div>
  <a id="own" href="https://support.google.com/">Help</a></div>`;

test('results that lead to blocked sites are removed with their whole block, and later results too', async () => {
  const replies = (m) => m.hosts.map((h) => h.includes('bad'));
  const p = loadPage(SERP, { url: 'https://www.google.com/search?q=x', settings: ON, replies });
  await p.tick(0);
  assert.deepEqual(p.requests, [{ kind: 'sites', hosts: ['bad.example', 'good.example'] }]);
  const gone = () => [...p.doc.querySelectorAll('[data-vx-gone]')].map((e) => e.id);
  assert.deepEqual(gone(), ['r1', 'r3']);
  assert.equal(p.doc.getElementById('r1').style.getPropertyValue('display'), 'none');
  assert.equal(p.doc.getElementById('r1').style.getPropertyPriority('display'), 'important');

  p.doc.getElementById('search').insertAdjacentHTML('beforeend',
    '<li class="b_algo" id="r4"><a href="https://bad.example/z">Known bad</a></li><div class="g" id="r5"><a href="https://other-bad.example/">New</a></div>');
  await p.tick(400);
  assert.deepEqual(gone(), ['r1', 'r3', 'r4', 'r5']);
  assert.deepEqual(p.requests.slice(1), [{ kind: 'sites', hosts: ['other-bad.example'] }], 'known sites are not asked again');
  p.close();
});

test('results are left alone when the setting is off, on other sites, and asked again after no answer', async () => {
  const off = loadPage(SERP, { url: 'https://www.google.com/search?q=x', settings: { ...ON, cleanResults: false } });
  await off.tick(1000);
  assert.deepEqual(off.requests, []);
  off.close();

  const shopPage = loadPage(SERP, { url: 'https://shop.example/', settings: ON });
  await shopPage.tick(1000);
  assert.deepEqual(shopPage.requests, []);
  shopPage.close();

  let answer = null;
  const p = loadPage(SERP, { url: 'https://www.bing.com/search?q=x', settings: ON, replies: (m) => answer && answer(m) });
  await p.tick(0);
  assert.equal(p.requests.length, 1);
  assert.equal(p.doc.querySelectorAll('[data-vx-gone]').length, 0, 'no answer: nothing removed');
  answer = (m) => m.hosts.map((h) => h === 'bad.example');
  p.doc.body.appendChild(p.doc.createElement('div'));
  await p.tick(400);
  assert.equal(p.requests.length, 2);
  assert.deepEqual(p.requests[1].hosts, ['bad.example', 'good.example', 'support.google.com'], 'the same sites again');
  assert.equal(p.doc.querySelectorAll('[data-vx-gone]').length, 2);
  p.close();
});
