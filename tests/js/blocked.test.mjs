// The blocked page loaded as the browser serves it: its own address in, words, colours and the
// one host call out.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { readFileSync } from 'node:fs';

const ASSETS = new URL('../../assets/', import.meta.url);
const read = (path) => readFileSync(new URL(path, ASSETS), 'utf8');
const DICT = JSON.parse(read('data/i18n-bn.json'));
const HTML = read('pages/blocked.html');
const wait = (ms) => new Promise((r) => setTimeout(r, ms));

// Loads the page with its scripts in the page's order. `vx`: the bridge's `call` (none: the page
// runs stand-alone); `quran`: what /data/quran-ar.json answers (an object, or an Error to fail).
function load(query, { vx, quran = new Error('not built'), calligraphy = true, reducedMotion = true, before } = {}) {
  const dom = new JSDOM(HTML.replace(/<script[^>]*><\/script>/g, ''), {
    url: 'mirevo://localhost/pages/blocked.html' + query, runScripts: 'outside-only', pretendToBeVisual: true,
  });
  const w = dom.window;
  const calls = [];
  if (vx) w.VX = { call: (cmd, args) => { calls.push({ cmd, args }); return vx(cmd, args); } };
  w.matchMedia = (q) => ({ matches: reducedMotion && /reduce/.test(q), media: q, addEventListener() {}, removeEventListener() {} });
  w.fetch = async (url) => {
    const path = new URL(url, w.location.href).pathname;
    const body = path === '/data/i18n-bn.json' ? DICT : path === '/data/quran-ar.json' ? quran : new Error('404');
    if (body instanceof Error) return { ok: false, status: 404, json: async () => { throw body; } };
    return { ok: true, status: 200, json: async () => JSON.parse(JSON.stringify(body)) };
  };
  if (before) before(w);
  const scripts = ['ui/bot.js', calligraphy && 'ui/calligraphy.js', 'pages/blocked.js', 'ui/i18n.js'].filter(Boolean);
  for (const f of scripts) w.eval(read(f) + '\n//# sourceURL=' + f);
  w.document.dispatchEvent(new w.Event('DOMContentLoaded'));
  const $ = (id) => w.document.getElementById(id);
  const shown = (id) => !$(id).hidden && !$(id).closest('[hidden]');
  const text = (id) => $(id).textContent.replace(/\s+/g, ' ').trim();
  return { w, doc: w.document, $, shown, text, calls, close: () => w.close() };
}

const page = (params, opts) => load('?' + new URLSearchParams(params).toString(), opts);

// Every reason the navigation check, the DNS check and the two questions produce, as the page must
// show it. Guide by its first step's heading; `dua` whether the supplication shows.
const ROWS = [
  { c: 'adult', kicker: 'Adult content', heading: 'This site is blocked', tone: ['#e11d48', '#fb7185'], question: false, plain: false,
    step: 'Lower your gaze and close this tab', dua: true, message: /adult content\. Mirevo blocked it to help you guard your gaze/ },
  { c: 'gambling', kicker: 'Gambling', heading: 'This site is blocked', tone: ['#d97706', '#fbbf24'], question: false, plain: false,
    step: 'Walk away from it now', dua: false, message: /gambling \(maysir\), which Islam forbids/ },
  { c: 'dating', kicker: 'Dating', heading: 'This site is blocked', tone: ['#e11d48', '#fb7185'], question: false, plain: false,
    step: 'Keep love for marriage', dua: true, message: /^This is a dating website\./ },
  { c: 'custom', kicker: 'Your block list', heading: 'This site is blocked', tone: ['#475569', '#94a3b8'], question: false, plain: false,
    step: 'Say Bismillah and take a breath', dua: false, message: /^You added this website to your personal block list\.$/ },
  { c: 'keyword', kicker: 'Filtered keyword', heading: 'This page is blocked', tone: ['#e11d48', '#fb7185'], question: false, plain: false,
    step: 'Lower your gaze and close this tab', dua: true, message: /matched a filtered keyword\.$/ },
  { c: 'bypass', kicker: 'Proxy or VPN', heading: 'This site is blocked', tone: ['#7c3aed', '#a78bfa'], question: false, plain: false,
    step: 'Say Bismillah and take a breath', dua: false, message: /web proxy, VPN or unblocking site/ },
  { c: 'search', kicker: 'Search', heading: 'This search is blocked', tone: ['#2563eb', '#60a5fa'], question: false, plain: false,
    step: 'Lower your gaze and close this tab', dua: true, message: /^This search contains words that lead to harmful content\./ },
  { c: 'notallowed', kicker: 'Approved sites only', heading: 'This site is not on the approved list', tone: ['#0d9488', '#2dd4bf'],
    question: false, plain: true, message: /^Approved-sites-only mode is on/ },
  { c: 'dns', kicker: 'Unsafe site', heading: 'This site is unsafe', tone: ['#ea580c', '#fb923c'], question: false, plain: false,
    step: 'Say Bismillah and take a breath', dua: false, message: /^Family DNS flagged this site as unsafe/ },
  { c: 'fake', kicker: 'Possible fake site', heading: 'This may not be the real site', tone: ['#ea580c', '#fb923c'], question: true, plain: true,
    facts: 'factsFake', message: /^This address looks like a well-known site, but it is a different one\.$/ },
  { c: 'insecure', kicker: 'Not encrypted', heading: 'This site is not private', tone: ['#d97706', '#fbbf24'], question: true, plain: true,
    facts: 'factsInsecure', message: /^This website does not offer an encrypted connection/ },
  { c: 'ADULT', same: 'adult' },
  { c: 'Dns', same: 'dns' },
  { c: 'nonsense', kicker: null, heading: 'This site is blocked', tone: ['#e11d48', '#fb7185'], question: false, plain: false,
    step: 'Say Bismillah and take a breath', dua: false, message: /^Mirevo blocked this page to help keep your browsing clean\.$/ },
  { c: null, same: 'nonsense' },
  { c: 'constructor', same: 'nonsense' },
];

test('each reason shows its own words, colours, sign and parts', () => {
  const byC = Object.fromEntries(ROWS.map((r) => [r.c, r]));
  for (const row of ROWS) {
    const want = row.same ? byC[row.same] : row;
    const p = page(row.c == null ? { u: 'https://example.com/' } : { u: 'https://example.com/', c: row.c });
    const where = 'c=' + row.c;
    try {
      assert.equal(p.text('heading'), want.heading, where);
      assert.match(p.text('messageText'), want.message, where);
      assert.equal(p.shown('kicker'), want.kicker != null, where);
      if (want.kicker) assert.equal(p.text('kicker'), want.kicker, where);
      const style = p.doc.documentElement.style;
      assert.deepEqual([style.getPropertyValue('--acc'), style.getPropertyValue('--acc2')], want.tone, where);
      assert.ok(p.$('sign').children.length > 0, where + ': the sign is drawn');

      // Questions: their facts and the open button instead of the settings hint.
      assert.equal(p.shown('openAnyway'), want.question, where);
      assert.equal(p.shown('hint'), !want.question, where);
      assert.equal(p.shown('factsFake'), want.facts === 'factsFake', where);
      assert.equal(p.shown('factsInsecure'), want.facts === 'factsInsecure', where);

      // Plain rows carry no reminder at all.
      for (const id of ['verse', 'nextVerse', 'saying', 'steps', 'dhikrBox']) assert.equal(p.shown(id), !want.plain, where + ' ' + id);
      assert.equal(p.shown('dua'), !want.plain && want.dua, where + ' dua');
      if (!want.plain) {
        assert.equal(p.doc.querySelector('#stepList b').textContent, want.step, where);
        assert.match(p.text('verseText'), /^“.+”$/, where);
        assert.match(p.text('verseRef'), /^Qur’an \d+:\d+$/, where);
      }
      assert.equal(p.shown('back'), true, where);
      assert.ok(p.$('back').classList.contains('primary'), where);
    } finally { p.close(); }
  }
});

test('the host line, the title and the tooltip', () => {
  const long = 'https://' + 'sub.'.repeat(40) + 'example.com/x';
  const cases = [
    { u: 'https://www.example.com/path?q=1', host: 'example.com', title: 'example.com blocked — Mirevo' },
    { u: 'https://www.www.example.com/', host: 'www.example.com', title: 'www.example.com blocked — Mirevo' },
    { u: 'not a url/with/path', host: 'not a url', title: 'not a url blocked — Mirevo' },
    { u: 'weird://a b?x#y', host: 'a b', title: 'a b blocked — Mirevo' },
    { u: '', host: 'this site', title: 'Site blocked — Mirevo' },
    { u: 'about:blank', host: 'this site', title: 'Site blocked — Mirevo' },
    { u: long, host: ('sub.'.repeat(40) + 'example.com').slice(0, 120) },
    { u: 'x'.repeat(150), host: 'x'.repeat(120) },
    { u: 'http://plain.example/', c: 'insecure', host: 'plain.example', title: 'plain.example is not encrypted — Mirevo' },
    { u: '', c: 'insecure', host: 'this site', title: 'Site is not encrypted — Mirevo' },
    { u: 'https://paypa1.example/', c: 'fake', host: 'paypa1.example', title: 'paypa1.example may not be the real site — Mirevo' },
  ];
  for (const k of cases) {
    const p = page({ u: k.u, c: k.c || 'custom' });
    try {
      assert.equal(p.text('hostText'), k.host, k.u);
      assert.equal(p.$('host').title, k.u, 'the tooltip keeps the whole address: ' + k.u);
      assert.equal(p.doc.title, k.title || k.host + ' blocked — Mirevo', k.u);
    } finally { p.close(); }
  }
  // A missing u is the same as an empty one.
  const bare = load('?c=adult');
  try { assert.equal(bare.text('hostText'), 'this site'); } finally { bare.close(); }
});

test('the imitation question: the real site only when it is a plain domain', () => {
  const cases = [
    { r: 'Example.com', real: 'example.com' },
    { r: 'my-bank.co.uk', real: 'my-bank.co.uk' },
    { r: 'bad_domain!', real: null },
    { r: 'ab', real: null },
    { r: 'a'.repeat(57) + '.com', real: null },
    { r: 'evil.com/login', real: null },
    { r: 'javascript:alert(1)', real: null },
    { r: '', real: null },
  ];
  for (const k of cases) {
    const p = page({ u: 'https://examp1e.com/', c: 'fake', r: k.r });
    try {
      assert.equal(p.text('openAnyway'), 'I know this site: open it', k.r);
      assert.equal(p.shown('realSite'), k.real != null, k.r);
      assert.equal(p.shown('realNote'), k.real != null, k.r);
      if (k.real) {
        assert.equal(p.text('realSite'), 'Go to the real ' + k.real);
        assert.equal(p.$('realSite').getAttribute('href'), 'https://' + k.real);
        assert.equal(p.text('message'), 'This address looks like a well-known site, but it is a different one. The real one is ' + k.real + '.');
        assert.ok(p.$('realSite').classList.contains('primary'));
        assert.ok(!p.$('back').classList.contains('primary'), 'the real site takes the primary look from Go back');
      } else {
        assert.equal(p.text('message'), 'This address looks like a well-known site, but it is a different one.');
        assert.ok(p.$('back').classList.contains('primary'));
      }
    } finally { p.close(); }
  }
  // r belongs to the imitation question only.
  const other = page({ u: 'https://x.example/', c: 'adult', r: 'example.com' });
  try { assert.equal(other.shown('realSite'), false); } finally { other.close(); }
});

test('opening a questioned site asks the host once and lets the user retry when it was not taken', async () => {
  const answers = [() => false, () => null, () => Promise.reject(new Error('gone')), () => true];
  const p = page({ u: 'http://plain.example/a?b=1', c: 'insecure' }, {
    vx: (cmd) => (cmd === 'getSettings' ? Promise.resolve({ theme: 'dark' }) : Promise.resolve(answers.shift()())),
  });
  try {
    const open = p.$('openAnyway');
    for (const again of [true, true, true, false]) {
      open.click();
      assert.equal(open.disabled, true, 'disabled while the host decides');
      await wait(0);
      assert.equal(open.disabled, !again);
    }
    const sent = p.calls.filter((c) => c.cmd === 'allowInsecure');
    assert.equal(sent.length, 4);
    assert.deepEqual(JSON.parse(JSON.stringify(sent[0].args)), { url: 'http://plain.example/a?b=1', why: 'insecure' });
  } finally { p.close(); }

  const fake = page({ u: 'https://paypa1.example/', c: 'fake', r: 'paypal.com' }, { vx: () => Promise.resolve(true) });
  try {
    fake.$('openAnyway').click();
    const [call] = fake.calls.filter((c) => c.cmd === 'allowInsecure');
    assert.deepEqual(JSON.parse(JSON.stringify(call.args)), { url: 'https://paypa1.example/', why: 'fake' });
  } finally { fake.close(); }

  // A missing address is sent as the empty one; the host refuses it, not the page.
  const empty = page({ c: 'insecure' }, { vx: () => Promise.resolve(true) });
  try {
    empty.$('openAnyway').click();
    assert.equal(empty.calls.find((c) => c.cmd === 'allowInsecure').args.url, '');
  } finally { empty.close(); }
});

test('the dhikr counts to 33 on its ring and starts again', () => {
  const p = page({ u: 'https://x.example/', c: 'adult' });
  try {
    const fill = p.$('dhikrFill');
    const ring = 2 * Math.PI * 54;
    assert.equal(p.text('dhikrAr'), 'أَسْتَغْفِرُ اللَّهَ');
    assert.equal(p.text('dhikrTr'), 'Astaghfirullāh');
    assert.equal(p.text('dhikrEn'), 'I ask Allah for forgiveness');
    assert.equal(p.text('dhikrCount'), 'Tap to say it');
    assert.ok(Math.abs(Number.parseFloat(fill.style.strokeDasharray) - ring) < 0.01);
    assert.ok(Math.abs(Number.parseFloat(fill.style.strokeDashoffset) - ring) < 0.01, 'an empty ring at 0');
    const seen = [];
    for (let i = 1; i <= 34; i++) {
      p.$('dhikr').click();
      seen[i] = { label: p.text('dhikrCount'), done: p.$('dhikrBox').classList.contains('done'), offset: Number.parseFloat(fill.style.strokeDashoffset) };
    }
    assert.equal(seen[1].label, '1 / 33');
    assert.equal(seen[7].label, '7 / 33');
    assert.ok(Math.abs(seen[11].offset - ring * (2 / 3)) < 0.01);
    assert.equal(seen[32].label, '32 / 33');
    assert.equal(seen[32].done, false);
    assert.deepEqual(seen[33], { label: '33 · May Allah accept it', done: true, offset: 0 });
    assert.equal(seen[34].label, '1 / 33');
    assert.equal(seen[34].done, false);
    assert.ok(p.$('dhikr').classList.contains('beat'));
  } finally { p.close(); }

  // Without the calligraphy list there is no phrase to say: the dhikr stays hidden, the rest works.
  const none = page({ u: 'https://x.example/', c: 'adult' }, { calligraphy: false });
  try {
    assert.equal(none.shown('dhikrBox'), false);
    assert.equal(none.shown('steps'), true);
  } finally { none.close(); }
});

test('verses: the guide in a random order, Arabic from the built-in text, English when it fails', async () => {
  // Only 40:19 and 24:30 exist in this small stand-in for the built-in text.
  const surahs = Array.from({ length: 114 }, (_, i) => ({ n: i + 1, ayahs: [] }));
  surahs[39].ayahs[18] = 'يَعْلَمُ خَائِنَةَ الْأَعْيُنِ';
  surahs[23].ayahs[29] = 'قُل لِّلْمُؤْمِنِينَ';
  const keys = [0.9, 0.1, 0.5, 0.3, 0.7]; // 24:30 17:32 40:19 7:201 39:53 -> 17:32 7:201 40:19 39:53 24:30
  const p = page({ u: 'https://x.example/', c: 'search' }, { quran: { surahs }, before: (w) => { w.Math.random = () => keys.shift(); } });
  try {
    assert.equal(p.text('verseRef'), 'Qur’an 17:32');
    assert.equal(p.text('verseText'), '“Do not go near adultery. It is truly a shameful deed and an evil way.”');
    await wait(0);
    assert.equal(p.shown('verseAr'), false, 'no Arabic for a verse the text does not hold');
    const order = [];
    for (let i = 0; i < 5; i++) {
      p.$('nextVerse').click();
      order.push(p.text('verseRef').replace('Qur’an ', ''));
      if (order.at(-1) === '40:19') assert.equal(p.text('verseAr'), 'يَعْلَمُ خَائِنَةَ الْأَعْيُنِ');
    }
    assert.deepEqual(order, ['7:201', '40:19', '39:53', '24:30', '17:32'], 'after the last, the first again');
  } finally { p.close(); }

  const offline = page({ u: 'https://x.example/', c: 'gambling' }, { quran: new Error('missing') });
  try {
    await wait(0);
    assert.equal(offline.shown('verse'), true);
    assert.equal(offline.shown('verseAr'), false);
    assert.ok(['5:90', '65:3', '13:28', '39:53'].includes(offline.text('verseRef').replace('Qur’an ', '')));
  } finally { offline.close(); }

  // With motion allowed the box fades out for 180 ms before the next verse is painted.
  const timers = [];
  const moving = page({ u: 'https://x.example/', c: 'custom' }, { reducedMotion: false });
  try {
    moving.w.VXBlocked.nav.wait = (fn, ms) => timers.push({ fn, ms });
    const before = moving.text('verseRef');
    moving.$('nextVerse').click();
    assert.ok(moving.$('verse').classList.contains('verse-out'));
    assert.equal(moving.text('verseRef'), before);
    assert.equal(timers[0].ms, 180);
    timers[0].fn();
    assert.notEqual(moving.text('verseRef'), before);
    assert.ok(moving.$('verse').classList.contains('verse-in'));
  } finally { moving.close(); }
});

test('Go back returns to the page before, or opens a new tab when there is none', async () => {
  const run = async (setup) => {
    const p = page({ u: 'https://x.example/', c: 'adult' });
    const went = [];
    const timers = [];
    p.w.VXBlocked.nav.go = (url) => went.push(url);
    p.w.VXBlocked.nav.wait = (fn, ms) => timers.push({ fn, ms });
    setup(p.w);
    // The history traversal is a task of its own: wait for it, or long enough to know none comes.
    const moved = new Promise((r) => { p.w.addEventListener('popstate', r); setTimeout(r, 300); });
    p.$('back').click();
    await moved;
    timers.forEach((t) => { assert.equal(t.ms, 400); t.fn(); });
    p.close();
    return went;
  };
  assert.deepEqual(await run(() => {}), ['/pages/newtab.html'], 'a tab that holds only this page');
  assert.deepEqual(await run((w) => { w.history.pushState({}, '', '#before'); w.history.pushState({}, '', '#blocked'); }), [],
    'going back left the page');
  assert.deepEqual(await run((w) => { w.history.pushState({}, '', '#x'); w.history.back = () => {}; }), ['/pages/newtab.html'],
    'going back did not leave the page');
});

test('without the bridge the page answers itself: dark, and every call agreed to', async () => {
  const p = page({ u: 'http://plain.example/', c: 'insecure' });
  try {
    assert.equal(typeof p.w.VX.call, 'function');
    assert.deepEqual(JSON.parse(JSON.stringify(await p.w.VX.call('getSettings'))), { theme: 'dark' });
    assert.equal(await p.w.VX.call('allowInsecure', { url: 'x', why: 'insecure' }), true);
    await wait(0);
    assert.equal(p.doc.documentElement.dataset.theme, 'dark');
    p.$('openAnyway').click();
    await wait(0);
    assert.equal(p.$('openAnyway').disabled, true);
  } finally { p.close(); }
});

test('theme from the settings and from each settings event; a failed call keeps dark', async () => {
  const light = page({ c: 'adult' }, { vx: () => Promise.resolve({ theme: 'light' }) });
  try {
    await wait(0);
    assert.equal(light.doc.documentElement.dataset.theme, 'light');
    for (const [theme, want] of [['dark', 'dark'], ['light', 'light'], ['sepia', 'dark'], [undefined, 'dark']]) {
      light.w.dispatchEvent(new light.w.CustomEvent('vx-settings', { detail: { theme } }));
      assert.equal(light.doc.documentElement.dataset.theme, want, String(theme));
    }
    light.w.dispatchEvent(new light.w.CustomEvent('vx-settings', { detail: { theme: 'light' } }));
    light.w.dispatchEvent(new light.w.CustomEvent('vx-settings'));
    assert.equal(light.doc.documentElement.dataset.theme, 'light', 'an event without detail changes nothing');
  } finally { light.close(); }

  for (const vx of [() => Promise.reject(new Error('no host')), () => { throw new Error('no host'); }, () => Promise.resolve(null)]) {
    const p = page({ c: 'adult' }, { vx });
    try {
      await wait(0);
      assert.equal(p.doc.documentElement.dataset.theme, 'dark');
    } finally { p.close(); }
  }
});

// Latin text left on the page once it is in Bangla, apart from what is meant to stay as written.
function untranslated(p) {
  const left = [];
  const keep = (el) => el.closest('[lang="ar"], #host, .dhikr-tr, svg, [hidden]');
  const walk = p.doc.createTreeWalker(p.doc.body, 4);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) {
    const s = n.nodeValue.trim();
    // Domain names stay as written.
    if (/[A-Za-z]{2}/.test(s.replace(/[a-z0-9-]+(\.[a-z0-9-]+)+/g, '')) && !keep(n.parentElement)) left.push(s);
  }
  for (const el of p.doc.querySelectorAll('[title], [aria-label]')) {
    for (const a of ['aria-label']) if (el.hasAttribute(a) && /[A-Za-z]{2}/.test(el.getAttribute(a))) left.push(el.getAttribute(a));
  }
  return left;
}

test('in Bangla every reason reads in Bangla, and switching back restores the English', async () => {
  for (const row of ROWS.filter((r) => !r.same)) {
    const params = { u: 'https://www.example.com/p', c: row.c, r: 'example.org' };
    const p = page(params, { vx: () => Promise.resolve({ theme: 'dark', language: 'bn' }) });
    try {
      await wait(10);
      assert.equal(p.w.VXI18n.lang, 'bn', row.c);
      assert.equal(p.text('heading'), DICT[row.heading], row.c);
      if (row.kicker) assert.equal(p.text('kicker'), DICT[row.kicker], row.c);
      assert.deepEqual(untranslated(p), [], row.c);
      assert.doesNotMatch(p.doc.title, /blocked|encrypted|real site/, row.c);
      if (!row.plain) {
        assert.match(p.text('verseRef'), /^কুরআন [০-৯]+:[০-৯]+$/);
        p.$('dhikr').click();
        assert.equal(p.text('dhikrCount'), '১ / ৩৩');
      }

      p.w.dispatchEvent(new p.w.CustomEvent('vx-settings', { detail: { language: 'en' } }));
      assert.equal(p.text('heading'), row.heading, row.c);
      assert.equal(p.text('hostText'), 'example.com');
      assert.doesNotMatch(p.doc.body.textContent + p.doc.title, /[\u0980-\u09FF]/, row.c + ': no Bangla left');
    } finally { p.close(); }
  }
});

test('every text the page can show has its Bangla', () => {
  const p = page({ c: 'adult' });
  try {
    const { GUIDES, VERSES, CATEGORIES, DEFAULT_ROW } = p.w.VXBlocked;
    const texts = new Set(['I know this site: open it', 'The real one is', 'Go to the real', 'Tap to say it', '33 · May Allah accept it',
      'The Prophet ﷺ said:', 'Qur’an', 'this site', 'Site', 'blocked — Mirevo', 'is not encrypted — Mirevo',
      'may not be the real site — Mirevo', 'I ask Allah for forgiveness']);
    for (const row of [...CATEGORIES.values(), DEFAULT_ROW]) [row.label, row.heading, row.message].filter(Boolean).forEach((s) => texts.add(s));
    for (const v of Object.values(VERSES)) texts.add(v);
    for (const g of Object.values(GUIDES)) {
      texts.add(g.saying.text);
      texts.add(g.saying.ref);
      for (const [, head, text] of g.steps) { texts.add(head); texts.add(text); }
    }
    // The page's own fixed texts, as the language script sees them.
    const fixed = new JSDOM(HTML.replace(/<script[^>]*><\/script>/g, '')).window.document;
    const walk = fixed.createTreeWalker(fixed.body, 5);
    for (let n = walk.nextNode(); n; n = walk.nextNode()) {
      const el = n.nodeType === 3 ? n.parentElement : n;
      if (el.closest('[lang="ar"], [data-no-i18n], svg')) continue;
      if (n.nodeType === 3) texts.add(n.nodeValue.replace(/\s+/g, ' ').trim());
      else if (n.hasAttribute('aria-label')) texts.add(n.getAttribute('aria-label'));
    }
    texts.add(fixed.title);
    const missing = [...texts].filter((s) => /[A-Za-z]{2}/.test(s) && !(s in DICT));
    assert.deepEqual(missing, []);
    // The guides name the verses the page holds, and only those.
    const named = new Set(Object.values(GUIDES).flatMap((g) => g.verses));
    assert.deepEqual([...named].sort(), Object.keys(VERSES).sort());
  } finally { p.close(); }
});

test('the document: resources in order, no referrer, both colour schemes, named controls', () => {
  const doc = new JSDOM(HTML).window.document;
  const sheets = [...doc.querySelectorAll('link[rel="stylesheet"]')].map((l) => l.getAttribute('href')).filter((h) => !h.startsWith('/fonts/'));
  assert.deepEqual(sheets, ['/ui/theme.css', '/ui/bot.css', '/pages/editions.css', 'blocked.css', '/ui/pellex.css']);
  assert.deepEqual([...doc.scripts].map((s) => s.getAttribute('src')), ['/ui/bot.js', '/ui/calligraphy.js', 'blocked.js', '/ui/i18n.js']);
  assert.equal(doc.querySelector('meta[name="referrer"]').content, 'no-referrer');
  assert.match(doc.querySelector('meta[name="color-scheme"]').content, /dark/);
  assert.match(doc.querySelector('meta[name="color-scheme"]').content, /light/);
  assert.equal(doc.title, 'Site blocked — Mirevo');
  assert.equal(doc.querySelector('a.brand').getAttribute('aria-label'), 'Mirevo — new tab');
  assert.equal(doc.querySelector('a.brand').getAttribute('href'), '/pages/newtab.html');
  const links = Object.fromEntries([...doc.querySelectorAll('.actions a[href^="/"], .hint a')].map((a) => [a.textContent.trim(), a.getAttribute('href')]));
  assert.deepEqual(links, { 'New tab': '/pages/newtab.html', "Read the Qur'an": '/pages/quran.html', settings: '/pages/settings.html#safeweb' });
  // Every control is a real button or link, so it takes the keyboard and has a name.
  for (const el of doc.querySelectorAll('button, a')) {
    assert.ok(el.tagName === 'A' || el.getAttribute('type') === 'button', el.outerHTML.slice(0, 60));
  }
  assert.ok(doc.querySelectorAll('[href^="http"], [src^="http"]').length === 0, 'nothing is loaded from the network');
});
