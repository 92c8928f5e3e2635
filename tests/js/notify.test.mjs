// The card page of the desktop notification window, driven as the host drives it: pushes in,
// messages to the host out (ready, the stack's height, empty, a click's action), with the
// clock and the animation frames moved by hand.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { readFileSync } from 'node:fs';

const ASSETS = new URL('../../assets/', import.meta.url);
const read = (path) => readFileSync(new URL(path, ASSETS), 'utf8');

// Loads notify.html with notify.js; every card is 50 px tall and the gaps are left out, so the
// stack height tells how many cards there are.
function loadCards({ reducedMotion = true } = {}) {
  const html = read('ui/notify.html').replace(/<script[^>]*><\/script>/g, '');
  const dom = new JSDOM(html, { url: 'mirevo://localhost/ui/notify.html', runScripts: 'outside-only', pretendToBeVisual: true });
  const w = dom.window;
  const posted = [];
  w.ipc = { postMessage: (text) => posted.push(JSON.parse(text)) };
  w.matchMedia = (q) => ({ matches: reducedMotion && /reduce/.test(q), media: q });
  let now = 1000;
  const timers = new Map();
  let seq = 0;
  let frames = [];
  w.Date.now = () => now;
  w.setTimeout = (fn, ms = 0) => { seq += 1; timers.set(seq, { fn, at: now + ms }); return seq; };
  w.clearTimeout = (id) => timers.delete(id);
  w.requestAnimationFrame = (fn) => { frames.push(fn); return frames.length; };
  w.HTMLElement.prototype.getBoundingClientRect = function () {
    const n = this.id === 'stack' ? this.querySelectorAll('.card').length : 1;
    return { width: 400, height: 50 * n + 0.4, top: 0, left: 0, right: 400, bottom: 50 * n };
  };
  w.eval(read('ui/notify.js'));
  const frame = () => { const f = frames; frames = []; for (const fn of f) fn(); };
  const advance = (ms) => {
    const end = now + ms;
    for (;;) {
      let next = null;
      for (const [id, t] of timers) if (t.at <= end && (!next || t.at < next[1].at)) next = [id, t];
      if (!next) break;
      timers.delete(next[0]);
      now = next[1].at;
      next[1].fn();
      frame();
    }
    now = end;
    frame();
  };
  const cards = () => [...w.document.querySelectorAll('.card')];
  const push = (n) => { w.VXNotify.push(n); frame(); };
  return { w, doc: w.document, posted, push, advance, frame, cards, close: () => w.close() };
}

const alert = (key, text = 'Body', extra = {}) => ({ kind: 'info', title: 'Title', text, key, action: '', time: null, theme: 'dark', ...extra });

test('the page says it is ready, then reports the stack height once per change and empty at the end', () => {
  const p = loadCards();
  try {
    assert.deepEqual(p.posted, [{ kind: 'ready' }]);
    p.push(alert('a'));
    assert.deepEqual(p.posted.at(-1), { kind: 'size', h: 51 }, 'the height is rounded up');
    p.push(alert('b'));
    assert.deepEqual(p.posted.at(-1), { kind: 'size', h: 101 });
    const count = p.posted.length;
    p.frame();
    assert.equal(p.posted.length, count, 'an unchanged height is not posted again');
    p.advance(6500);
    assert.equal(p.cards().length, 0, 'both cards live 6.5 seconds');
    assert.deepEqual(p.posted.at(-1), { kind: 'empty' });
  } finally { p.close(); }
});

test('four cards at most, the oldest leaving first; a key replaces its own card', () => {
  const p = loadCards();
  try {
    for (const k of ['1', '2', '3', '4', '5']) p.push(alert(k, 'card ' + k));
    assert.deepEqual(p.cards().map((c) => c.querySelector('.body').textContent), ['Title: card 2', 'Title: card 3', 'Title: card 4', 'Title: card 5']);
    p.push(alert('3', 'card 3 again'));
    assert.deepEqual(p.cards().map((c) => c.querySelector('.body').textContent), ['Title: card 2', 'Title: card 4', 'Title: card 5', 'Title: card 3 again'],
      'the replacement is the newest, at the bottom');
    p.push(alert('', 'no key'));
    p.push(alert('', 'no key'));
    assert.equal(p.cards().filter((c) => c.textContent.includes('no key')).length, 2, 'cards without a key never replace each other');
  } finally { p.close(); }
});

test('texts are text: bold spans, the {time} place-holder, markup shown as written, kinds and theme', () => {
  const p = loadCards();
  try {
    const at = new Date(2024, 2, 10, 18, 5).getTime();
    p.push(alert('x', 'Paused until **{time}** on <img src=x onerror=alert(1)> **open', { kind: 'caution', time: at, theme: 'light', title: '' }));
    const card = p.cards()[0];
    assert.ok(card.classList.contains('caution'));
    assert.equal(p.doc.documentElement.dataset.theme, 'light');
    assert.equal(card.querySelector('img'), null, 'markup in a text is never made into elements');
    const bold = [...card.querySelectorAll('.body b')].map((b) => b.textContent);
    const time = new Date(at).toLocaleTimeString([], { hour: 'numeric', minute: '2-digit' });
    assert.deepEqual(bold, ['Mirevo', time], 'an empty title reads "Mirevo"; an unmatched pair of asterisks stays as written');
    assert.ok(card.querySelector('.body').textContent.endsWith('<img src=x onerror=alert(1)> **open'));
    p.push(alert('y', 'at {time}', { kind: 'bogus', theme: 'sepia', time: null }));
    assert.ok(p.cards()[1].classList.contains('info'), 'an unknown kind shows as info');
    assert.equal(p.doc.documentElement.dataset.theme, 'dark');
    assert.ok(p.cards()[1].textContent.includes('at {time}'), 'without a time the place-holder stays');
    for (const odd of [null, 'text', 5, { title: 7, text: { a: 1 }, key: 9, action: ['x'] }]) p.push(odd);
    assert.equal(p.cards().length, 4, 'odd pushes still make cards and never throw');
  } finally { p.close(); }
});

test('hovering holds a card; leaving gives it what was left, at least 1.2 seconds', () => {
  const p = loadCards();
  try {
    p.push(alert('a'));
    p.push(alert('b'));
    const [a, b] = p.cards();
    p.advance(6000);
    a.dispatchEvent(new p.w.MouseEvent('mouseenter'));
    b.dispatchEvent(new p.w.MouseEvent('mouseenter'));
    p.advance(60000);
    assert.equal(p.cards().length, 2, 'held cards stay');
    a.dispatchEvent(new p.w.MouseEvent('mouseleave'));
    p.advance(1100);
    assert.equal(p.cards().length, 2, 'only 500 ms were left, but a card gets at least 1200 ms');
    p.advance(200);
    assert.deepEqual(p.cards(), [b]);
  } finally { p.close(); }
});

test('a click on a card asks the host to carry out its action; the × only dismisses', () => {
  const p = loadCards({ reducedMotion: false });
  try {
    p.push(alert('u', 'Update', { action: 'open:https://example.org/download' }));
    p.push(alert('s', 'Shield', { action: 'shield' }));
    p.push(alert('n', 'Nothing'));
    const [u, s, n] = p.cards();
    s.querySelector('.close').click();
    assert.equal(p.posted.filter((m) => m.kind === 'open').length, 0);
    u.click();
    u.click();
    n.click();
    assert.deepEqual(p.posted.filter((m) => m.kind === 'open'), [{ kind: 'open', action: 'open:https://example.org/download' }, { kind: 'open', action: '' }],
      'a card leaving is clicked only once');
    assert.equal(p.cards().filter((c) => !c.classList.contains('leaving')).length, 0);
    p.advance(300);
    assert.equal(p.cards().length, 0, 'the leaving animation ends with the card gone');
    assert.deepEqual(p.posted.at(-1), { kind: 'empty' });
  } finally { p.close(); }
});
