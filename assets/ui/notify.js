/* The card window's page: desktop notification cards, newest at the bottom, at most four.
 *
 * The host pushes each alert with VXNotify.push; the page draws it, lets it live 6.5 seconds
 * (hovering holds it), and tells the host how tall the stack is so that the window fits it
 * exactly, or that it is empty so that the window hides. A click on a card asks the host to
 * bring the browser forward and carry out the card's action. Every text is set as text,
 * never as markup: alert texts carry page titles and host names. */
(function (root) {
  'use strict';

  const LIFE = 6500;       // a card's life in milliseconds
  const MAX = 4;           // cards at most
  const MIN_REST = 1200;   // time left to a card once the pointer leaves it, at least
  const EXIT_MS = 220;     // the leaving animation
  const KINDS = ['info', 'success', 'caution', 'warning'];

  const doc = root.document;
  const cards = [];        // live cards, oldest first (leaving ones are no longer here)
  let lastHeight = -1;
  let reportQueued = false;

  function post(message) {
    try {
      if (root.ipc && typeof root.ipc.postMessage === 'function') root.ipc.postMessage(JSON.stringify(message));
    } catch (e) { /* the host is gone; nothing to tell */ }
  }

  function reducedMotion() {
    try { return !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches); } catch (e) { return false; }
  }

  function timeOfDay(ms) {
    try { return new Date(ms).toLocaleTimeString([], { hour: 'numeric', minute: '2-digit' }); } catch (e) { return ''; }
  }

  /* The text as runs of plain and bold text: a span between two pairs of asterisks is bold (a
   * pair left unmatched stays as written), and "{time}" becomes `time` as a time of day. */
  function pieces(text, time) {
    let t = text == null ? '' : String(text);
    if (typeof time === 'number' && isFinite(time)) t = t.split('{time}').join(timeOfDay(time));
    const parts = t.split('**');
    if (parts.length % 2 === 0) parts.splice(parts.length - 2, 2, parts[parts.length - 2] + '**' + parts[parts.length - 1]);
    return parts.map((s, i) => ({ text: s, bold: i % 2 === 1 })).filter((p) => p.text !== '');
  }

  function el(tag, cls, text) {
    const e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text != null) e.textContent = text;
    return e;
  }

  function stack() { return doc.getElementById('stack'); }

  /* Tells the host the stack's height (only when it changed) or that it is empty, once per
   * frame however many changes the frame saw. */
  function report() {
    if (reportQueued) return;
    reportQueued = true;
    const run = () => {
      reportQueued = false;
      const s = stack();
      if (!s || !s.children.length) {
        lastHeight = -1;
        post({ kind: 'empty' });
        return;
      }
      const h = Math.ceil(s.getBoundingClientRect().height);
      if (h !== lastHeight) {
        lastHeight = h;
        post({ kind: 'size', h });
      }
    };
    // The window stays hidden until the host hears the first height, and a hidden window
    // may never draw a frame: a timer stands in for the frame that does not come.
    let ran = false;
    const once = () => { if (!ran) { ran = true; run(); } };
    if (typeof root.requestAnimationFrame === 'function') root.requestAnimationFrame(once);
    root.setTimeout(once, 50);
  }

  function startTimer(card, ms) {
    root.clearTimeout(card.timer);
    card.started = Date.now();
    card.remaining = ms;
    card.timer = root.setTimeout(() => dismiss(card), ms);
  }

  function holdTimer(card) {
    if (card.gone) return;
    root.clearTimeout(card.timer);
    card.remaining = Math.max(0, card.remaining - (Date.now() - card.started));
    card.el.classList.add('held');
  }

  function releaseTimer(card) {
    if (card.gone) return;
    card.el.classList.remove('held');
    startTimer(card, Math.max(card.remaining, MIN_REST));
  }

  function forget(card) {
    card.gone = true;
    root.clearTimeout(card.timer);
    const i = cards.indexOf(card);
    if (i >= 0) cards.splice(i, 1);
  }

  // Taken away at once (replaced by a card of the same key, or pushed out by a fifth card).
  function remove(card) {
    forget(card);
    card.el.remove();
    report();
  }

  function dismiss(card) {
    if (card.gone) return;
    forget(card);
    card.el.classList.add('leaving');
    root.setTimeout(() => { card.el.remove(); report(); }, reducedMotion() ? 0 : EXIT_MS);
  }

  function push(n) {
    const m = n && typeof n === 'object' ? n : {};
    doc.documentElement.setAttribute('data-theme', m.theme === 'light' ? 'light' : 'dark');
    const key = typeof m.key === 'string' ? m.key : '';
    if (key) for (const c of cards.slice()) if (c.key === key) remove(c);
    while (cards.length >= MAX) remove(cards[0]);

    const kind = KINDS.includes(m.kind) ? m.kind : 'info';
    const action = typeof m.action === 'string' ? m.action : '';
    const e = el('div', 'card ' + kind);
    e.setAttribute('role', 'status');
    if (action) e.classList.add('has-action');
    e.appendChild(el('span', 'bar'));
    const body = el('p', 'body');
    body.appendChild(el('b', 'title', (typeof m.title === 'string' && m.title) || 'Mirevo'));
    body.appendChild(doc.createTextNode(': '));
    for (const p of pieces(m.text, m.time)) body.appendChild(p.bold ? el('b', null, p.text) : doc.createTextNode(p.text));
    e.appendChild(body);
    const close = el('button', 'close', '\u00d7');
    close.type = 'button';
    close.setAttribute('aria-label', 'Dismiss');
    close.title = 'Dismiss';
    e.appendChild(close);
    const life = el('span', 'life');
    life.style.animationDuration = LIFE + 'ms';
    e.appendChild(life);

    const card = { el: e, key, action, timer: 0, started: 0, remaining: LIFE, gone: false };
    e.addEventListener('mouseenter', () => holdTimer(card));
    e.addEventListener('mouseleave', () => releaseTimer(card));
    close.addEventListener('click', (ev) => { ev.stopPropagation(); dismiss(card); });
    e.addEventListener('click', () => {
      if (card.gone) return;
      post({ kind: 'open', action });
      dismiss(card);
    });
    cards.push(card);
    stack().appendChild(e);
    startTimer(card, LIFE);
    report();
  }

  root.VXNotify = { push, pieces, LIFE, MAX };

  if (typeof root.ResizeObserver === 'function') {
    const s = stack();
    if (s) new root.ResizeObserver(() => report()).observe(s);
  }
  post({ kind: 'ready' });
})(window);
