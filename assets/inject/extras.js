/* Smaller page features that travel in the page script beside picture screening: the word
 * mask and typed-word guard, CAPTCHA frames left alone, the halal-shopping note, the
 * reader view, the picture-in-picture guard and clean search results.
 *
 * The page script pastes this file (after words.js) into its own function scope and calls
 * `vxIsCaptchaFrame`, `extrasInit` and `extrasOnSettings`; from that scope the code here
 * reads `settings`, `request`, `post`, `IS_TOP` and `INTERNAL`. The features are built on
 * first call, so the order in which the page script reaches this text does not matter.
 *
 * Everything here is best effort and runs inside the page's own event dispatch: every
 * handler and timer is wrapped so that a failure switches off that one feature for that
 * moment and never throws into the page. */

// CAPTCHA challenge frames show street scenes and objects that must stay visible to be
// solved. Only frames count, only the providers' own hosts (never a look-alike that merely
// contains a provider's name), and on Google's host only the reCAPTCHA path.
function vxIsCaptchaFrame(hostname, pathname, isTop) {
  if (isTop) return false;
  const host = String(hostname || '').toLowerCase().replace(/\.$/, '');
  const path = String(pathname || '');
  const under = (domain) => host === domain || host.endsWith('.' + domain);
  if (['google.com', 'www.google.com', 'recaptcha.net', 'www.recaptcha.net'].includes(host)) {
    return path.startsWith('/recaptcha/');
  }
  return under('hcaptcha.com') || host === 'challenges.cloudflare.com' || under('arkoselabs.com') ||
    under('funcaptcha.com') || host === 'geo.captcha-delivery.com';
}

// The features are built the first time one of them has something to do: a document start
// only puts in place the listeners that must come before the page's own, each of which
// hands its event on once the features exist or the event concerns one of them.
function extrasInit() {
  if (extrasInit.started) return;
  extrasInit.started = true;
  const built = () => vxExtras.impl || null;
  const wordsOn = () => typeof settings === 'object' && settings !== null && settings.filterWords === true;
  const handOn = (type, wanted) => (e) => {
    try {
      const x = built() || (wanted(e) ? vxExtras() : null);
      if (x) x.dispatch(type, e);
    } catch (err) { /* a failing extra never throws into the page */ }
  };
  const step = (fn) => { try { fn(); } catch (e) { /* that feature stays off */ } };
  // F9 opens the reader and Alt+P asks for picture in picture; Escape matters only once the
  // reader is open, and so the features built.
  const readerKey = (e) => e.key === 'F9' || (e.altKey && (e.code === 'KeyP' || String(e.key).toLowerCase() === 'p'));
  step(() => {
    for (const type of ['input', 'pointerdown', 'submit', 'paste']) window.addEventListener(type, handOn(type, wordsOn), true);
    window.addEventListener('keydown', handOn('keydown', (e) => (wordsOn() && e.key === 'Enter') || readerKey(e)), true);
    // A click is held back only after the guard has stopped the pointer press before it.
    window.addEventListener('click', handOn('click', () => false), true);
  });
  step(() => {
    for (const type of ['enterpictureinpicture', 'leavepictureinpicture']) document.addEventListener(type, handOn(type, () => true), true);
  });
  step(() => {
    Object.defineProperty(window, '__vxReader', {
      value: () => { try { return vxExtras().toggleReader(); } catch (e) { return undefined; } },
      configurable: false, writable: false,
    });
  });
  step(() => {
    const top = typeof IS_TOP === 'boolean' ? IS_TOP : window === window.top;
    if (!top || !/^https?:$/.test(location.protocol)) return;
    const later = () => { for (const ms of [2000, 6000, 15000]) setTimeout(() => { try { vxExtras().halalCheck(); } catch (e) { /* next time */ } }, ms); };
    if (document.readyState !== 'loading') later();
    else document.addEventListener('DOMContentLoaded', later, { once: true });
  });
}
function extrasOnSettings() { vxExtras().onSettings(); }

function vxExtras() { return vxExtras.impl || (vxExtras.impl = vxMakeExtras()); }

function vxMakeExtras() {
  'use strict';

  // -------------------------------------------------------------------------------------
  // Shared helpers.

  const doc = document;
  const S = () => (typeof settings === 'object' && settings ? settings : null);
  const isTop = () => (typeof IS_TOP === 'boolean' ? IS_TOP : window === window.top);
  const isWebPage = () => /^https?:$/.test(location.protocol);
  const wordsOn = () => { const s = S(); return !!s && s.filterWords === true; };
  const clock = () => (typeof performance === 'object' && performance.now ? performance.now() : Date.now());
  const tell = (obj) => { try { if (typeof post === 'function') post(obj); } catch (e) { /* no channel */ } };
  const ask = (obj) => {
    try { return typeof request === 'function' ? Promise.resolve(request(obj)).catch(() => null) : Promise.resolve(null); } catch (e) {
      return Promise.resolve(null);
    }
  };
  // Wraps a handler or timer body so nothing it throws reaches the page.
  const guard = (fn) => function () {
    try { return fn.apply(this, arguments); } catch (e) { return undefined; }
  };
  const later = (fn, ms) => setTimeout(guard(fn), ms);
  const whenBody = (fn) => {
    if (doc.body) { fn(); return; }
    doc.addEventListener('DOMContentLoaded', guard(() => { if (doc.body) fn(); }), { once: true });
  };
  const reducedMotion = () => {
    try { return !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches); } catch (e) {
      return false;
    }
  };

  function editableAttr(el) {
    const v = el.getAttribute('contenteditable');
    return v !== null && v.toLowerCase() !== 'false';
  }

  // Engines answer isContentEditable themselves; where it is missing the nearest
  // contenteditable attribute decides.
  function isEditable(el) {
    if (!el || el.nodeType !== 1) return false;
    if (typeof el.isContentEditable === 'boolean') return el.isContentEditable;
    const host = el.closest('[contenteditable]');
    return !!host && editableAttr(host);
  }

  // A closed shadow root with its own styles: page rules cannot reach inside, and a page
  // that forbids inline styles still accepts a constructed sheet.
  function shadowWith(host, css) {
    const root = host.attachShadow({ mode: 'closed' });
    try {
      const sheet = new CSSStyleSheet();
      sheet.replaceSync(css);
      root.adoptedStyleSheets = [sheet];
    } catch (e) {
      const style = doc.createElement('style');
      style.textContent = css;
      root.appendChild(style);
    }
    return root;
  }

  function pin(el, props) {
    for (const k of Object.keys(props)) el.style.setProperty(k, props[k], 'important');
  }

  // -------------------------------------------------------------------------------------
  // Notice card: a short message at the top of the page.

  const CARD_CSS = `
    .card { display: flex; align-items: center; gap: 12px; box-sizing: border-box; max-width: 100%;
      padding: 12px 16px; border-radius: 14px; background: #1f2228; color: #f4f5f7;
      box-shadow: 0 12px 32px rgba(0,0,0,.35), 0 0 0 1px rgba(255,255,255,.06);
      font: 14px/1.4 system-ui, -apple-system, "Segoe UI", sans-serif; text-align: left;
      animation: vx-in .28s cubic-bezier(.2,.9,.3,1) both, vx-out .3s ease-in 2.6s forwards; }
    .badge { flex: none; width: 26px; height: 26px; border-radius: 50%; background: #e5484d; color: #fff;
      display: grid; place-items: center; font-weight: 700; font-size: 15px; }
    .badge.info { background: #3e7bfa; }
    .title { font-weight: 600; }
    .line { font-size: 12.5px; opacity: .82; margin-top: 2px; }
    @keyframes vx-in { from { transform: translateY(-18px); opacity: 0; } }
    @keyframes vx-out { to { opacity: 0; } }
    @media (prefers-reduced-motion: reduce) { .card { animation: none; } }`;

  let cardEl = null;
  function showCard(tag, title, line, tone) {
    try {
      if (cardEl) cardEl.remove();
      const host = doc.createElement(tag);
      pin(host, { position: 'fixed', top: '18px', left: '50%', transform: 'translateX(-50%)', 'z-index': '2147483647',
        'pointer-events': 'none', display: 'block', width: 'max-content', 'max-width': 'min(440px, 92vw)', margin: '0',
        padding: '0', border: '0', background: 'none' });
      const root = shadowWith(host, CARD_CSS);
      const card = doc.createElement('div');
      card.className = 'card';
      card.setAttribute('role', 'alert');
      const badge = doc.createElement('div');
      badge.className = 'badge' + (tone === 'info' ? ' info' : '');
      badge.textContent = tone === 'info' ? 'i' : '!';
      const text = doc.createElement('div');
      const t = doc.createElement('div');
      t.className = 'title';
      t.textContent = title;
      const l = doc.createElement('div');
      l.className = 'line';
      l.textContent = line;
      text.append(t, l);
      card.append(badge, text);
      root.appendChild(card);
      (doc.documentElement || doc).appendChild(host);
      cardEl = host;
      later(() => { host.remove(); if (cardEl === host) cardEl = null; }, reducedMotion() ? 2900 : 3100);
    } catch (e) { /* a page that forbids custom elements or shadow roots gets no card */ }
  }

  // -------------------------------------------------------------------------------------
  // Typed-word guard: search boxes and message fields.

  let guardInstalled = false;
  let cleaning = false;
  let lastReport = -Infinity;
  let idleTimer = 0;
  let swallowClick = false;
  let swallowTimer = 0;

  function guardedField(el) {
    if (!el || el.nodeType !== 1) return null;
    const tag = el.localName;
    if (tag === 'textarea') return el;
    if (tag === 'input') {
      const type = (el.getAttribute('type') || '').trim().toLowerCase();
      return type === '' || type === 'text' || type === 'search' ? el : null;
    }
    if (!isEditable(el)) return null;
    // The editing host: the outermost editable element around the target.
    let host = el;
    while (host.parentElement && isEditable(host.parentElement)) host = host.parentElement;
    return host;
  }

  function wordNotice() {
    const now = Date.now();
    if (now - lastReport >= 4000) {
      lastReport = now;
      tell({ kind: 'word' });
    }
    showCard('vx-word-notice', 'That word is not allowed', 'Mirevo removed it. Guard your tongue as you guard your gaze.',
      'alert');
  }

  function cleanTextNodes(root) {
    const walker = doc.createTreeWalker(root, 4 /* NodeFilter.SHOW_TEXT */);
    const hits = [];
    for (let n = walker.nextNode(); n; n = walker.nextNode()) if (vxBadTyped(n.data, false).length) hits.push(n);
    for (const n of hits) {
      const cleaned = vxCleanTyped(n.data, false);
      n.data = cleaned && /^\s/.test(n.data) ? ' ' + cleaned : cleaned;
    }
  }

  // Cleans one field. Returns whether it held an obscene word.
  function cleanField(field, partial) {
    if (!field || cleaning) return false;
    const editable = field.localName !== 'input' && field.localName !== 'textarea';
    const text = editable ? (typeof field.innerText === 'string' ? field.innerText : field.textContent) : field.value;
    if (!text || text.length > 4000 || !vxBadTyped(text, partial).length) return false;
    cleaning = true;
    try {
      if (editable) {
        // Rich editors keep their own model of the text: change only the text nodes at fault.
        cleanTextNodes(field);
      } else {
        const cleaned = vxCleanTyped(text, partial);
        let caret = null;
        try { caret = field.selectionEnd; } catch (e) { caret = null; }
        const proto = field.localName === 'textarea' ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
        // The element type's own setter, so pages built on script frameworks see the change.
        Object.getOwnPropertyDescriptor(proto, 'value').set.call(field, cleaned);
        if (typeof caret === 'number') {
          const at = Math.max(0, Math.min(cleaned.length, cleaned.length - (text.length - caret)));
          try { field.setSelectionRange(at, at); } catch (e) { /* not a text control */ }
        }
        field.dispatchEvent(new Event('input', { bubbles: true }));
      }
    } catch (e) {
      /* a field that cannot be written stays as it is */
    } finally {
      cleaning = false;
    }
    wordNotice();
    return true;
  }

  // The handlers of each event type, in the order the listeners used to be added; the
  // listeners themselves were put in place at document start.
  const handlers = new Map();
  const stopped = new WeakSet();
  const stop = (e) => { e.preventDefault(); e.stopImmediatePropagation(); stopped.add(e); };
  const on = (type, fn) => {
    if (!handlers.has(type)) handlers.set(type, []);
    handlers.get(type).push(guard(fn));
  };
  function dispatch(type, e) {
    for (const fn of handlers.get(type) || []) {
      if (stopped.has(e)) return;
      fn.call(window, e);
    }
  }

  function installGuard() {
    if (guardInstalled) return;
    guardInstalled = true;
    on('input', (e) => {
      if (!wordsOn() || cleaning || e.isComposing) return;
      const field = guardedField(e.target);
      if (!field) return;
      cleanField(field, true);
      clearTimeout(idleTimer);
      // Typing stopped: the last word counts as finished too.
      idleTimer = later(() => { if (wordsOn() && field.isConnected) cleanField(field, false); }, 1200);
    });
    on('keydown', (e) => {
      if (e.key !== 'Enter' || e.isComposing || e.keyCode === 229 || !wordsOn()) return;
      if (cleanField(guardedField(e.target), false)) stop(e);
    });
    on('pointerdown', (e) => {
      if (!wordsOn()) return;
      const field = guardedField(doc.activeElement);
      if (!field || field.contains(e.target)) return;
      if (!cleanField(field, false)) return;
      stop(e);
      // The click that follows (on the page's send button, say) must not go through either.
      swallowClick = true;
      clearTimeout(swallowTimer);
      swallowTimer = later(() => { swallowClick = false; }, 1500);
    });
    on('click', (e) => {
      if (!swallowClick) return;
      swallowClick = false;
      stop(e);
    });
    on('submit', (e) => {
      if (!wordsOn()) return;
      const form = e.target;
      if (!form || form.localName !== 'form') return;
      const fields = new Set();
      for (const el of form.elements || []) if (guardedField(el) === el) fields.add(el);
      for (const el of form.querySelectorAll('[contenteditable]')) { const f = guardedField(el); if (f) fields.add(f); }
      let found = false;
      for (const f of fields) if (cleanField(f, false)) found = true;
      if (found) stop(e);
    });
    on('paste', (e) => {
      if (!wordsOn()) return;
      const field = guardedField(e.target && e.target.nodeType === 3 ? e.target.parentElement : e.target);
      if (field) later(() => { if (wordsOn()) cleanField(field, false); }, 0);
    });
  }

  // -------------------------------------------------------------------------------------
  // Page-text mask.
  //
  // The walk runs in slices of a few milliseconds and yields to the page between them, so
  // a page of thousands of paragraphs, or one that keeps adding text, never waits on it.

  const SKIP = new Set(['script', 'style', 'noscript', 'textarea', 'input', 'code', 'pre', 'kbd', 'samp', 'vx-reader',
    'vx-word-notice', 'vx-notice', 'template']);
  const SKIP_SELECTOR = 'script, style, noscript, textarea, input, code, pre, kbd, samp, vx-reader, template';
  const SLICE_MS = 8;
  const BATCH_MS = 200;
  // More added nodes than this waiting at once: walk the body once instead of holding on
  // to them all.
  const FLOOD = 100000;

  let maskOn = false;
  let maskObserver = null;
  let batch = new Set(); // changed text nodes, and the lists of added nodes of a batch
  let batchNodes = 0;
  let batchFlood = false;
  let batchTimer = 0;
  // What waits to be masked, in order of arrival: elements and text nodes, and lists of
  // added nodes ({ list, next }) that are read a slice at a time, never all in one task.
  const queue = new Set();
  let walk = null; // { root, node, restarts }
  let sliceTimer = 0;

  // Inside the walk an editing host is known by its attribute alone: its whole subtree is
  // skipped, so nothing below it is ever asked (asking the engine would cost a style pass).
  function skipElement(el) {
    return SKIP.has(el.localName) || editableAttr(el);
  }

  function insideSkipped(node) {
    const el = node.nodeType === 1 ? node : node.parentElement;
    if (!el) return true;
    if (el.closest(SKIP_SELECTOR)) return true;
    if (doc.designMode === 'on') return true;
    return isEditable(el);
  }

  function maskTextNode(n) {
    const text = n.data;
    if (text.length < 2) return;
    const masked = vxMaskText(text);
    if (masked !== text) n.data = masked;
  }

  function nextNode(node, root, skipChildren) {
    if (!skipChildren && node.firstChild) return node.firstChild;
    while (node && node !== root) {
      if (node.nextSibling) return node.nextSibling;
      node = node.parentNode;
    }
    return null;
  }

  function enqueue(node) {
    queue.add(node);
    if (!sliceTimer) sliceTimer = later(runSlice, 0);
  }

  function runSlice() {
    sliceTimer = 0;
    if (!maskOn) return;
    const end = clock() + SLICE_MS;
    while (clock() < end) {
      if (!walk) {
        const first = queue.values().next();
        if (first.done) break;
        const root = first.value;
        if (root.list) {
          for (let k = 0; k < 64 && root.next < root.list.length; k++) {
            const n = root.list[root.next++];
            if (n.nodeType === 1 || n.nodeType === 3) queue.add(n);
          }
          if (root.next >= root.list.length) queue.delete(root);
          continue;
        }
        queue.delete(root);
        if (!root.isConnected || insideSkipped(root)) continue;
        if (root.nodeType === 3) { maskTextNode(root); continue; }
        walk = { root, node: root, restarts: 0 };
      } else if (walk.node !== walk.root && !walk.root.contains(walk.node)) {
        // The page removed the node the walk stood on: start this root again, a few times
        // at most (text already masked does not change again, so a new pass is cheap).
        if (walk.restarts++ >= 3 || !walk.root.isConnected) { walk = null; continue; }
        walk.node = walk.root;
      }
      for (let k = 0; k < 16 && walk.node; k++) {
        const n = walk.node;
        let skip = false;
        if (n.nodeType === 1) skip = n !== walk.root && skipElement(n);
        else if (n.nodeType === 3) maskTextNode(n);
        walk.node = nextNode(n, walk.root, skip);
      }
      if (!walk.node) walk = null;
    }
    // The records of our own rewrites: nothing of the page's can be among them, since
    // its changes were delivered before this task began.
    if (maskObserver) maskObserver.takeRecords();
    if (walk || queue.size) sliceTimer = later(runSlice, 0);
  }

  // Kept short: it runs for every change the page makes.
  function onMutations(records) {
    if (!maskOn || batchFlood) return;
    for (const r of records) {
      if (r.type === 'characterData') {
        batch.add(r.target);
        batchNodes++;
      } else if (r.addedNodes.length) {
        batch.add({ list: r.addedNodes, next: 0 });
        batchNodes += r.addedNodes.length;
      }
    }
    if (batchNodes > FLOOD) {
      batchFlood = true;
      batch = new Set();
    }
    if (!batchTimer && (batch.size || batchFlood)) batchTimer = later(flushBatch, BATCH_MS);
  }

  function flushBatch() {
    batchTimer = 0;
    if (!maskOn) return;
    const items = batchFlood && doc.body ? [doc.body] : batch;
    batch = new Set();
    batchNodes = 0;
    batchFlood = false;
    for (const item of items) enqueue(item);
  }

  function startMask() {
    if (maskOn) return;
    maskOn = true;
    whenBody(guard(() => {
      if (!maskOn || maskObserver) return;
      // The word lists are built in a task of their own, before the first slice.
      later(() => { vxWordsImpl(); if (maskOn) enqueue(doc.body); }, 0);
      maskObserver = new MutationObserver(guard(onMutations));
      maskObserver.observe(doc.documentElement, { childList: true, subtree: true, characterData: true });
    }));
  }

  function stopMask() {
    maskOn = false;
    if (maskObserver) { maskObserver.disconnect(); maskObserver = null; }
    clearTimeout(batchTimer);
    clearTimeout(sliceTimer);
    batchTimer = sliceTimer = 0;
    batch = new Set();
    batchNodes = 0;
    batchFlood = false;
    queue.clear();
    walk = null;
  }

  // -------------------------------------------------------------------------------------
  // Halal-shopping note.

  const PRODUCT_SELECTOR = '#dp, #add-to-cart-button, [name="add-to-cart"], [itemtype*="schema.org/Product"], ' +
    'meta[property="og:type"][content="product"], meta[property="og:type"][content="og:product"]';
  const BUY = /\b(?:add\s+to\s+(?:cart|basket|bag|trolley)|buy\s+now)\b/i;
  const HARAM = /\b(?:pork|lard|bacon|ham\s+hock|gelatine?|pepperoni|wine|beer|rum|vodka|whiske?y|brandy|liqueur|carmine|e120|e441)\b/gi;
  const TEXT_CAP = 300000;
  const DATA_CAP = 60000;
  const NO_TEXT = new Set(['script', 'style', 'noscript', 'template', 'textarea', 'vx-reader', 'vx-word-notice',
    'vx-notice']);
  let halalDone = false;

  // The text a reader would find in an element, without scripts and styles, up to a cap.
  // Separate text nodes are joined with a blank so list items never run together.
  function visibleText(root, cap) {
    const parts = [];
    let size = 0;
    let node = root.firstChild;
    while (node && size < cap) {
      let skip = false;
      if (node.nodeType === 3) {
        parts.push(node.data);
        size += node.data.length + 1;
      } else if (node.nodeType === 1) {
        skip = NO_TEXT.has(node.localName);
      }
      node = nextNode(node, root, skip);
    }
    return parts.join(' ').slice(0, cap);
  }

  function isProductPage() {
    if (doc.querySelector(PRODUCT_SELECTOR)) return true;
    for (const s of doc.querySelectorAll('script[type="application/ld+json"]')) {
      if (/"@type"\s*:\s*\[?\s*"Product"/.test(s.textContent || '')) return true;
    }
    const buttons = doc.querySelectorAll('button, input[type="submit"], input[type="button"], [role="button"]');
    for (let i = 0; i < buttons.length && i < 500; i++) {
      const b = buttons[i];
      const label = (b.localName === 'input' ? b.value : '') || b.getAttribute('aria-label') || b.textContent || '';
      if (BUY.test(label)) return true;
    }
    return BUY.test(visibleText(doc.body, TEXT_CAP));
  }

  // Some shops keep the ingredients only in their page data: read the stretches that follow
  // the word "ingredient", never the rest (other products, glassware) of the same data.
  function pageDataText() {
    const out = [];
    let size = 0;
    for (const s of doc.querySelectorAll('script[type="application/json"], script[type="application/ld+json"]')) {
      if (size > DATA_CAP) break;
      const text = s.textContent || '';
      const lower = text.toLowerCase();
      let from = 0;
      for (let n = 0; n < 20; n++) {
        const at = lower.indexOf('ingredient', from);
        if (at < 0) break;
        const piece = text.slice(at, at + 1500);
        out.push(piece);
        size += piece.length;
        from = at + 1500;
      }
    }
    return out.join(' ');
  }

  function haramWords(text) {
    const found = [];
    HARAM.lastIndex = 0;
    for (const m of String(text).matchAll(HARAM)) {
      const w = m[0].toLowerCase().replace(/\s+/g, ' ');
      if (!found.includes(w)) found.push(w);
      if (found.length === 4) break;
    }
    return found;
  }

  function halalCheck() {
    const s = S();
    if (halalDone || !s || s.halalShopping !== true || !doc.body) return;
    if (!isProductPage()) return;
    const scope = doc.querySelector('#dp, #ppd, [itemtype*="schema.org/Product"]') ||
      doc.querySelector('main, [role="main"]') || doc.body;
    const words = haramWords(visibleText(scope, TEXT_CAP) + ' \n ' + pageDataText());
    if (!words.length) return;
    halalDone = true;
    ask({ kind: 'ext', msg: { type: 'orvex:halalNote', words } });
  }

  // -------------------------------------------------------------------------------------
  // Reader view.

  const READER_CSS = `
    :host { all: initial; }
    .sheet { position: fixed; inset: 0; overflow: auto; overscroll-behavior: contain; outline: none;
      background: #f7f3ea; color: #26231f; font: 19px/1.7 Georgia, "Times New Roman", serif; }
    @media (prefers-color-scheme: dark) { .sheet { background: #16161c; color: #e9e7f0; } }
    .bar { position: sticky; top: 0; display: flex; justify-content: flex-end; gap: 8px; padding: 10px 16px;
      background: inherit; border-bottom: 1px solid rgba(127,127,127,.25); font: 14px/1 system-ui, sans-serif; }
    .bar button { font: inherit; color: inherit; background: rgba(127,127,127,.14); border: 1px solid rgba(127,127,127,.3);
      border-radius: 8px; padding: 7px 12px; cursor: pointer; }
    .bar button:hover { background: rgba(127,127,127,.24); }
    .bar button:focus-visible { outline: 2px solid #3e7bfa; outline-offset: 2px; }
    .col { max-width: 720px; margin: 0 auto; padding: 28px 24px 80px; }
    h1 { font-size: 1.7em; line-height: 1.25; margin: .2em 0 .3em; }
    h2 { font-size: 1.35em; line-height: 1.3; margin: 1.4em 0 .4em; }
    h3 { font-size: 1.15em; margin: 1.2em 0 .3em; }
    h4 { font-size: 1em; margin: 1.1em 0 .3em; }
    p, blockquote, pre { margin: 0 0 1em; }
    .note { font: 13px/1.4 system-ui, sans-serif; opacity: .7; margin-bottom: 2em; }
    .li { padding-left: 1.2em; position: relative; margin-bottom: .5em; }
    .li::before { content: "•"; position: absolute; left: .2em; }
    blockquote { border-left: 3px solid rgba(127,127,127,.45); padding-left: 1em; font-style: italic; }
    pre { white-space: pre-wrap; font: .82em/1.5 ui-monospace, monospace; background: rgba(127,127,127,.1);
      padding: .8em 1em; border-radius: 6px; }`;
  const BLOCKS = 'h1, h2, h3, h4, p, li, blockquote, pre';
  const LEFT_OUT = new Set(['nav', 'aside', 'footer', 'form']);
  const NESTING = new Set(['p', 'li', 'blockquote', 'pre']);
  const MAX_BLOCKS = 2000;

  let reader = null; // { host, overflow }
  let readerSize = 19;

  const rendered = (el) => { try { return el.getClientRects().length > 0; } catch (e) { return false; } };

  function articleRoot() {
    const scope = doc.querySelector('article') || doc.querySelector('main, [role="main"]') || doc.body;
    if (!scope) return null;
    const score = new Map();
    const add = (el, n) => { if (el && scope.contains(el)) score.set(el, (score.get(el) || 0) + n); };
    for (const p of scope.querySelectorAll('p')) {
      const len = (p.textContent || '').trim().length;
      if (len < 40 || !rendered(p)) continue;
      const parent = p.parentElement;
      add(parent, len);
      add(parent && parent.parentElement, len / 2);
    }
    let best = null;
    let top = 0;
    for (const [el, n] of score) if (n > top) { top = n; best = el; }
    return best;
  }

  function leftOut(el, root) {
    for (let a = el; a && a !== root; a = a.parentElement) {
      if (LEFT_OUT.has(a.localName) || a.getAttribute('role') === 'navigation' || a.getAttribute('aria-hidden') === 'true') {
        return true;
      }
      if (a !== el && NESTING.has(a.localName)) return true;
    }
    return false;
  }

  function readerBlocks(root) {
    const blocks = [];
    if (!root) return blocks;
    const mask = wordsOn();
    for (const el of root.querySelectorAll(BLOCKS)) {
      if (blocks.length >= MAX_BLOCKS) break;
      if (leftOut(el, root) || !rendered(el)) continue;
      let text = typeof el.innerText === 'string' ? el.innerText : el.textContent || '';
      text = text.replace(/[ \t]+\n/g, '\n').trim();
      if (text.length < 2) continue;
      blocks.push({ tag: el.localName, text: mask ? vxMaskText(text) : text });
    }
    return blocks;
  }

  function openReader() {
    if (!isTop() || !isWebPage() || !doc.documentElement) return;
    const blocks = readerBlocks(articleRoot());
    const host = doc.createElement('vx-reader');
    pin(host, { position: 'fixed', inset: '0', 'z-index': '2147483647', display: 'block', margin: '0', padding: '0',
      border: '0', width: 'auto', height: 'auto', opacity: '1', visibility: 'visible', transform: 'none', filter: 'none' });
    const root = shadowWith(host, READER_CSS);
    const make = (tag, cls, text) => {
      const el = doc.createElement(tag);
      if (cls) el.className = cls;
      if (text !== undefined) el.textContent = text;
      return el;
    };
    const sheet = make('div', 'sheet');
    sheet.tabIndex = -1;
    sheet.setAttribute('role', 'document');
    sheet.style.fontSize = readerSize + 'px';
    const bar = make('div', 'bar');
    const button = (label, fn) => {
      const b = make('button', '', label);
      b.type = 'button';
      b.addEventListener('click', guard(fn));
      bar.appendChild(b);
    };
    const resize = (d) => { readerSize = Math.max(14, Math.min(30, readerSize + d)); sheet.style.fontSize = readerSize + 'px'; };
    button('A\u2212', () => resize(-2));
    button('A+', () => resize(2));
    button('Close (Esc)', closeReader);
    const col = make('div', 'col');
    const title = (doc.title || '').trim() || location.hostname;
    col.appendChild(make('h1', '', wordsOn() ? vxMaskText(title) : title));
    col.appendChild(make('p', 'note', blocks.length >= 3 ? 'Reader view \u00b7 pictures are left out.'
      : 'Reader view could not find an article on this page.'));
    for (const b of blocks) {
      if (b.tag === 'h1') col.appendChild(make('h2', '', b.text));
      else if (b.tag === 'li') col.appendChild(make('p', 'li', b.text));
      else col.appendChild(make(b.tag, '', b.text));
    }
    sheet.append(bar, col);
    root.appendChild(sheet);
    const overflow = doc.documentElement.style.getPropertyValue('overflow');
    const priority = doc.documentElement.style.getPropertyPriority('overflow');
    doc.documentElement.appendChild(host);
    doc.documentElement.style.setProperty('overflow', 'hidden', 'important');
    reader = { host, overflow, priority };
    try { sheet.focus({ preventScroll: true }); } catch (e) { /* focus is a courtesy */ }
  }

  function closeReader() {
    if (!reader) return;
    const r = reader;
    reader = null;
    r.host.remove();
    const style = doc.documentElement.style;
    if (r.overflow) style.setProperty('overflow', r.overflow, r.priority);
    else style.removeProperty('overflow');
  }

  function toggleReader() {
    if (reader) closeReader();
    else openReader();
  }

  // -------------------------------------------------------------------------------------
  // Picture-in-picture guard. A floating window is not covered by the picture filter, so a
  // video may float only when nothing about it is hidden.

  let pipWatch = null; // { video, observer }

  function pipAllowed(video) {
    const s = S();
    if (!s || !video) return false;
    if (s.enabled === false || (Number(s.pausedUntil) || 0) > Date.now()) return true;
    if (doc.documentElement && doc.documentElement.hasAttribute('data-orvex-off')) return true;
    if (s.filterVideos === false) return true;
    const state = video.getAttribute('data-orvex');
    if (state === 'revealed') return true;
    return state === 'safe' && video.getAttribute('data-orvex-boxed') !== '1';
  }

  const pipSupported = () => !!doc.pictureInPictureEnabled && typeof HTMLVideoElement === 'function' &&
    typeof HTMLVideoElement.prototype.requestPictureInPicture === 'function';

  function leavePip() {
    try { if (doc.pictureInPictureElement) Promise.resolve(doc.exitPictureInPicture()).catch(() => {}); } catch (e) { /* gone */ }
  }

  function pipCheck() {
    if (pipWatch && doc.pictureInPictureElement === pipWatch.video && !pipAllowed(pipWatch.video)) leavePip();
  }

  function unwatchPip() {
    if (pipWatch) { pipWatch.observer.disconnect(); pipWatch = null; }
  }

  function onEnterPip(e) {
    const video = e.target;
    if (!video || video.localName !== 'video') return;
    unwatchPip();
    if (!pipAllowed(video)) { leavePip(); return; }
    const observer = new MutationObserver(guard(pipCheck));
    observer.observe(video, { attributes: true, attributeFilter: ['data-orvex', 'data-orvex-boxed'] });
    if (doc.documentElement) observer.observe(doc.documentElement, { attributes: true, attributeFilter: ['data-orvex-off'] });
    pipWatch = { video, observer };
  }

  function onLeavePip(e) {
    if (pipWatch && e.target === pipWatch.video) unwatchPip();
  }

  function largestVideo() {
    let best = null;
    let area = 0;
    for (const v of doc.querySelectorAll('video')) {
      if (v.readyState < 2) continue;
      const r = v.getBoundingClientRect();
      if (r.width * r.height > area) { area = r.width * r.height; best = v; }
    }
    return best;
  }

  function togglePip() {
    if (doc.pictureInPictureElement) { leavePip(); return true; }
    const video = largestVideo();
    if (!video) return false;
    if (!pipSupported()) {
      showCard('vx-notice', 'Picture-in-picture', 'This browser cannot play videos in a floating window.', 'info');
      return true;
    }
    if (!pipAllowed(video)) {
      showCard('vx-notice', 'Picture-in-picture', 'This video can float once its pictures have been checked.', 'info');
      return true;
    }
    Promise.resolve(video.requestPictureInPicture()).catch(() => {});
    return true;
  }

  // -------------------------------------------------------------------------------------
  // Clean search results.

  const RESULT_SELECTOR = 'div.MjjYud, div.g, li.b_algo, li.b_ans, article[data-testid="result"], ' +
    'li[data-layout="organic"], div.algo, div.dd, div.snippet[data-type="web"], div.w-gl__result, div.result, ' +
    'li.serp-item, div.mainline__result-wrapper';
  const REDIRECT_PATHS = new Set(['/url', '/l/', '/ck/a']);
  const SITES_PER_ASK = 100;
  const RESCAN_MS = 350;

  function bareHost(host) { return String(host || '').toLowerCase().replace(/\.$/, '').replace(/^www\./, ''); }

  function isSearchHost(host) {
    const h = bareHost(host);
    const under = (d) => h === d || h.endsWith('.' + d);
    return /^google\.[a-z.]+$/.test(h) || under('bing.com') || under('duckduckgo.com') || under('search.yahoo.com') ||
      h === 'search.yahoo.co.jp' || /^yandex\.[a-z.]+$/.test(h) || h === 'ya.ru' || h === 'search.brave.com' ||
      under('startpage.com') || under('ecosia.org');
  }

  function decodeBase64Url(s) {
    const b = s.replace(/-/g, '+').replace(/_/g, '/');
    return atob(b + '==='.slice((b.length + 3) % 4));
  }

  // The site a result link leads to, or '' for the engine's own links and other engines.
  function resultSite(href, pageHost) {
    let u;
    try { u = new URL(href); } catch (e) { return ''; }
    const own = bareHost(pageHost);
    const ownOrSearch = (h) => { const b = bareHost(h); return b === own || b.endsWith('.' + own) || isSearchHost(b); };
    if (ownOrSearch(u.hostname)) {
      // The engine's redirect links carry the real address.
      let real = '';
      if (REDIRECT_PATHS.has(u.pathname)) {
        for (const k of ['q', 'url', 'uddg']) {
          const v = u.searchParams.get(k);
          if (v && /^https?:\/\//i.test(v)) { real = v; break; }
        }
        const packed = u.searchParams.get('u');
        if (!real && packed && packed.startsWith('a1')) {
          try { const v = decodeBase64Url(packed.slice(2)); if (/^https?:\/\//i.test(v)) real = v; } catch (e) { /* not base64 */ }
        }
      }
      const ru = /\/RU=([^/]+)/.exec(u.pathname);
      if (!real && ru) {
        try { const v = decodeURIComponent(ru[1]); if (/^https?:\/\//i.test(v)) real = v; } catch (e) { /* malformed */ }
      }
      if (!real) return '';
      try { u = new URL(real); } catch (e) { return ''; }
    }
    const site = bareHost(u.hostname);
    if (!site || ownOrSearch(site)) return '';
    return site;
  }

  let resultsObserver = null;
  let resultsTimer = 0;
  let scanning = false;
  let scanAgain = false;
  const verdicts = new Map(); // site -> blocked
  const waiting = new Map(); // site -> links whose verdict is not known yet

  function hideResult(link) {
    const box = link.closest(RESULT_SELECTOR) || link;
    if (box.hasAttribute('data-vx-gone')) return;
    box.style.setProperty('display', 'none', 'important');
    box.setAttribute('data-vx-gone', '');
  }

  async function scanResults() {
    if (scanning) { scanAgain = true; return; }
    scanning = true;
    try {
      const host = location.hostname;
      for (const a of doc.querySelectorAll('a[href]:not([data-vx-res])')) {
        const href = a.href;
        if (typeof href !== 'string' || !/^http/i.test(href)) continue;
        a.setAttribute('data-vx-res', '');
        const site = resultSite(href, host);
        if (!site) continue;
        if (verdicts.has(site)) { if (verdicts.get(site)) hideResult(a); continue; }
        if (!waiting.has(site)) waiting.set(site, []);
        waiting.get(site).push(a);
      }
      const hosts = [...waiting.keys()].slice(0, SITES_PER_ASK);
      if (hosts.length) {
        const reply = await ask({ kind: 'sites', hosts });
        if (Array.isArray(reply)) {
          hosts.forEach((site, i) => {
            const blocked = reply[i] === true;
            verdicts.set(site, blocked);
            const links = waiting.get(site) || [];
            waiting.delete(site);
            if (blocked) for (const a of links) if (a.isConnected) hideResult(a);
          });
          if (waiting.size) scanAgain = true;
        }
        // No answer: the sites stay waiting and are asked again at the next change.
      }
    } catch (e) {
      /* the page changed under the scan; the next one tries again */
    } finally {
      scanning = false;
      if (scanAgain && resultsObserver) { scanAgain = false; scheduleScan(); }
    }
  }

  function scheduleScan() {
    clearTimeout(resultsTimer);
    resultsTimer = later(() => { resultsTimer = 0; scanResults(); }, RESCAN_MS);
  }

  function startResults() {
    if (resultsObserver || !isTop() || !isSearchHost(location.hostname) || !/^https?:$/.test(location.protocol)) return;
    whenBody(guard(() => {
      if (resultsObserver) return;
      const s = S();
      if (!s || s.cleanResults === false) return;
      resultsObserver = new MutationObserver(guard(scheduleScan));
      resultsObserver.observe(doc.documentElement, { childList: true, subtree: true });
      scanResults();
    }));
  }

  function stopResults() {
    if (resultsObserver) { resultsObserver.disconnect(); resultsObserver = null; }
    clearTimeout(resultsTimer);
    resultsTimer = 0;
  }

  // -------------------------------------------------------------------------------------
  // Entry points.

  function installHandlers() {
    const step = (fn) => { try { fn(); } catch (e) { /* that feature stays off */ } };
    step(installGuard);
    on('keydown', (e) => {
      if (e.key === 'F9' && !e.ctrlKey && !e.altKey && !e.metaKey && isTop()) {
        e.preventDefault();
        toggleReader();
      } else if (e.key === 'Escape' && reader) {
        e.preventDefault();
        closeReader();
      } else if (e.altKey && !e.ctrlKey && !e.metaKey && (e.code === 'KeyP' || String(e.key).toLowerCase() === 'p')) {
        if (togglePip()) e.preventDefault();
      }
    });
    on('enterpictureinpicture', onEnterPip);
    on('leavepictureinpicture', onLeavePip);
  }
  installHandlers();

  function onSettings() {
    const s = S();
    if (!s) return;
    const step = (fn) => { try { fn(); } catch (e) { /* that feature stays off */ } };
    step(() => { if (s.cleanResults === false) stopResults(); else startResults(); });
    step(() => { if (s.filterWords === true) startMask(); else stopMask(); });
    step(pipCheck);
  }

  return {
    onSettings, dispatch, halalCheck, toggleReader,
    // For the tests, which drive the pieces the page cannot reach directly.
    haramWords, resultSite, isSearchHost, articleRoot, readerBlocks, pipAllowed,
    get readerOpen() { return !!reader; },
  };
}
