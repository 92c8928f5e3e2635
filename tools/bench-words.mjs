#!/usr/bin/env node
// Figures for the word filter: the cost of the matcher, and how long the page-text mask
// keeps the page waiting. Runs the real scripts in jsdom with real timers, so the figures
// are the JavaScript cost in jsdom's DOM (slower than an engine's own DOM); the task
// lengths are what matters: no task of ours should reach 50 ms. Task lengths are CPU
// time of this process, so a busy machine does not inflate them; wall times are printed
// beside them with the load average.
//   node tools/bench-words.mjs
import { JSDOM } from 'jsdom';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { loadavg } from 'node:os';

const INJECT = fileURLToPath(new URL('../assets/inject/', import.meta.url));
const WORDS_JS = readFileSync(INJECT + 'words.js', 'utf8');
const EXTRAS_JS = readFileSync(INJECT + 'extras.js', 'utf8');
const GOAL_MS = 50;

const SENTENCES = [
  'The committee met on Tuesday to discuss the budget for the coming year and agreed on most points.',
  'Analysts in Scunthorpe and Essex said the cocktail of measures would help the therapist shortage.',
  'He said what the fuck when the train was late again, and nobody blamed him for it.',
  'Bake the shiitake with a little oil, then serve it with rice and a fresh green salad.',
  'Readers wrote in to say the whole thing was bullshit, which the editor printed anyway.',
  'المدينة القديمة جميلة في الربيع ويزورها كثير من الناس كل عام.',
  'यह एक साधारण वाक्य है जिसमें कोई बुरा शब्द नहीं है और यह लंबा है।',
  'আজ আবহাওয়া খুব সুন্দর ছিল এবং আমরা নদীর ধারে হাঁটতে গিয়েছিলাম।',
];

// About `chars` characters of text in paragraphs, with a few obscene words among them.
function pageText(paragraphs, chars) {
  const per = Math.max(1, Math.floor(chars / paragraphs));
  const out = [];
  let k = 0;
  for (let i = 0; i < paragraphs; i++) {
    let p = '';
    while (p.length < per) p += SENTENCES[k++ % SENTENCES.length] + ' ';
    out.push(p.slice(0, per));
  }
  return out;
}

// 5000 paragraphs of about 210 characters: mostly clean English, a fifth in Arabic,
// Hindi or Bangla, and an obscene word in one paragraph of fifty.
function typicalPage() {
  const clean = [0, 1, 3, 0, 1, 3, 5, 6, 7, 0].map((i) => SENTENCES[i]);
  const out = [];
  for (let i = 0; i < 5000; i++) {
    let p = i % 50 === 7 ? SENTENCES[i % 100 === 7 ? 2 : 4] + ' ' : '';
    for (let k = i; p.length < 210; k++) p += clean[k % clean.length] + ' ';
    out.push(p.slice(0, 210));
  }
  return out;
}

function pct(list, q) {
  const s = [...list].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : 0;
}

// A jsdom page with the extras loaded as the page script loads them, every timer callback
// and observer callback of ours timed as one task.
function page(html, url = 'https://news.example/') {
  const dom = new JSDOM(html, { url, runScripts: 'outside-only', pretendToBeVisual: true });
  const w = dom.window;
  const tasks = [];
  const timed = (fn) => function () {
    const c0 = process.cpuUsage();
    try { return fn.apply(this, arguments); } finally {
      const c = process.cpuUsage(c0);
      tasks.push((c.user + c.system) / 1000);
    }
  };
  const setT = w.setTimeout.bind(w);
  w.setTimeout = (fn, ms, ...args) => setT(timed(fn), ms, ...args);
  const MO = w.MutationObserver;
  w.MutationObserver = class extends MO { constructor(cb) { super(timed(cb)); } };
  const api = w.eval(`(function () {
    let settings = null;
    const IS_TOP = true, INTERNAL = false;
    function request(p) { window.__asked = (window.__asked || []).concat([p]); return Promise.resolve(null); }
    function post() {}
    ${WORDS_JS}
    ${EXTRAS_JS}
    return { on(s) { settings = s; extrasOnSettings(); }, init: extrasInit };
  })()`);
  return { w, api, tasks, dom };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits until no paragraph of the page holds "fuck" any more. Reading the whole body's
// text at every look would cost more than the mask itself, so the paragraphs that held the
// word are looked at once each, in order, until each is masked.
async function untilMasked(w, limitMs = 120000) {
  const t0 = performance.now();
  const left = [...w.document.querySelectorAll('p')].filter((p) => p.textContent.includes('fuck'));
  let i = 0;
  while (performance.now() - t0 < limitMs) {
    while (i < left.length && !left[i].textContent.includes('fuck')) i++;
    if (i === left.length) return performance.now() - t0;
    await sleep(5);
  }
  return NaN;
}

function line(label, value) { console.log(label.padEnd(68) + value); }

const cpu = (fn) => { const c0 = process.cpuUsage(); const r = fn(); const c = process.cpuUsage(c0); return [r, (c.user + c.system) / 1000]; };
console.log('load average ' + loadavg().map((x) => x.toFixed(1)).join(' ') + ' on this machine; task lengths are CPU time');

// 1. The matcher alone. Loaded with new Function, as an engine would run it: inside a vm
// context every global name is looked up through the context's interceptor, which makes
// tight loops many times slower than in any browser.

{
  const W = new Function('window', WORDS_JS + '; return { vxMaskText, vxBadTyped };')({});
  const [, first] = cpu(() => W.vxMaskText('warm up ' + SENTENCES.join(' ')));
  line('first use (builds the word lists)', first.toFixed(1) + ' ms');
  for (const [label, text] of [['1 MB of mixed-script text', pageText(1, 1 << 20)[0]],
    ['1 MB of English without a listed word', SENTENCES[0].repeat(11000)],
    ['1 MB of Arabic', SENTENCES[5].repeat(17000)], ['1 MB of Hindi', SENTENCES[6].repeat(15000)],
    ['1 MB of Bangla', SENTENCES[7].repeat(15000)]]) {
    const runs = [];
    let masked = '';
    for (let i = 0; i < 5; i++) { const [m, ms] = cpu(() => W.vxMaskText(text)); masked = m; runs.push(ms); }
    line('vxMaskText over ' + label, Math.min(...runs).toFixed(1) + ' ms (' + (masked.match(/f\*\*\*/g) || []).length + ' words)');
  }
  const typed = pageText(1, 4000)[0];
  W.vxBadTyped(typed, true);
  const [, ms] = cpu(() => { for (let i = 0; i < 50; i++) W.vxBadTyped(typed + ' x' + i, true); });
  line('vxBadTyped on a full 4000-character field (one keystroke)', (ms / 50).toFixed(2) + ' ms');
}

// 2. A 1 MB page masked from start to finish: a typical page (an obscene word in one
//    paragraph of fifty) and a dense one (in more than half of them).
for (const [label, paras] of [['typical', typicalPage()], ['dense', pageText(5000, 1 << 20)]]) {
  const { w, api, tasks, dom } = page('<body>' + paras.map((p) => '<p>' + p + '</p>').join('') + '</body>');
  api.init();
  const t0 = performance.now();
  api.on({ filterWords: true });
  await untilMasked(w);
  const wall = performance.now() - t0;
  const work = tasks.reduce((a, b) => a + b, 0);
  const name = '1 MB ' + label + ' page (5000 paragraphs)';
  line(name + ': mask, work of ours', work.toFixed(1) + ' ms in ' + tasks.length + ' tasks');
  line(name + ': wall time until masked', wall.toFixed(1) + ' ms');
  line(name + ': longest task (goal < ' + GOAL_MS + ' ms)', Math.max(...tasks).toFixed(1) + ' ms, p95 ' + pct(tasks, 0.95).toFixed(1) + ' ms');
  dom.window.close();
}

// 3. A page that keeps adding text: a chat line every 10 ms, and a burst of 2000 items
//    (infinite scroll) every second, for five seconds.
{
  const { w, api, tasks, dom } = page('<body><div id="feed"></div></body>');
  api.init();
  api.on({ filterWords: true });
  await sleep(50);
  tasks.length = 0;
  const feed = w.document.getElementById('feed');
  const lines = pageText(1000, 200000);
  let added = 0;
  const t0 = performance.now();
  let nextBurst = 0;
  while (performance.now() - t0 < 5000) {
    const p = w.document.createElement('p');
    p.textContent = lines[added++ % lines.length];
    feed.appendChild(p);
    if (performance.now() - t0 >= nextBurst) {
      const frag = w.document.createDocumentFragment();
      for (let i = 0; i < 2000; i++) {
        const q = w.document.createElement('p');
        q.textContent = lines[(added + i) % lines.length];
        frag.appendChild(q);
      }
      added += 2000;
      feed.appendChild(frag);
      nextBurst += 1000;
    }
    await sleep(10);
  }
  const left = await untilMasked(w);
  line('stream for 5 s (' + added + ' paragraphs): tasks of ours', tasks.length + ', total ' + tasks.reduce((a, b) => a + b, 0).toFixed(1) + ' ms');
  line('stream: longest task of ours (goal < ' + GOAL_MS + ' ms)', Math.max(...tasks).toFixed(1) + ' ms, p95 ' + pct(tasks, 0.95).toFixed(1) + ' ms');
  line('stream: caught up after the last addition', Number.isNaN(left) ? 'no' : left.toFixed(0) + ' ms');
  dom.window.close();
}

// 4. The halal check on a 1 MB shop page: it reads up to 300 000 characters of page text and
//    the ingredient stretches of the page data, three times while the page loads.
{
  const data = JSON.stringify({ items: Array.from({ length: 400 }, (_, i) => ({ name: 'Item ' + i, ingredients: 'sugar, water, salt' })) });
  const paras = typicalPage();
  paras[1000] = 'Ingredients: wheat flour, sugar, pork gelatine, salt.';
  const html = '<head><script type="application/json">' + data + '</script></head><body><main>' +
    paras.map((p) => '<p>' + p + '</p>').join('') + '<button>Add to basket</button></main></body>';
  const { w, api, tasks, dom } = page(html, 'https://shop.example/item');
  api.on({ halalShopping: true });
  api.init();
  await sleep(16000);
  line('halal check on a 1 MB shop page: its three looks', tasks.map((t) => t.toFixed(1) + ' ms').join(', '));
  line('halal check: words sent', JSON.stringify((w.__asked || []).map((m) => m.msg.words)));
  dom.window.close();
}
