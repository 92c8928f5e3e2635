// Loads the picture screening script into a jsdom page the way the page script does: the
// shared settings module and the screening script in one function that receives the
// `chrome` shim and a private `self`. jsdom lays nothing out, loads no pictures and has no
// observers of sizes or intersections, so this file stands in for them:
//
// - boxes: `box(el, w, h, x, y)` gives an element a rendered box (default none);
// - pictures: `loaded(img, w, h)` completes a picture with a natural size and fires `load`;
//   `broken(img)` fails it;
// - intersection: every observed element is near at once; `see(el, on)` moves it on or off
//   screen for the visibility observer;
// - resize observer: reports the box given with `box`, at once and on every change;
// - canvas: a 2D context whose snapshots are `data:image/jpeg;base64,<n>`, or that throws
//   (another origin's pixels) when the element is marked `tainted`;
// - timers, animation frames and idle callbacks run on a fake clock (`tick(ms)`).
//
// The shim answers `orvex:classify` with `judge(msg)` (a verdict record, a number of ms to
// wait first as `{ after, ...record }`, or null for no answer), and records every message.
import { JSDOM } from 'jsdom';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const INJECT = fileURLToPath(new URL('../../../assets/inject/', import.meta.url));
export const SHARED_JS = readFileSync(INJECT + 'shared.js', 'utf8');
export const CONTENT_JS = readFileSync(INJECT + 'content.js', 'utf8');

// jsdom has no way to make a user's event; the screening script ignores made-up Alt+clicks.
const { implForWrapper } = createRequire(import.meta.url)('jsdom/lib/jsdom/living/generated/utils.js');
export function dispatchTrusted(target, event) {
  const impl = implForWrapper(event);
  impl.isTrusted = true;
  implForWrapper(target)._dispatch(impl);
  return event;
}

export const flush = () => new Promise((resolve) => setImmediate(resolve));

function installClock(w) {
  let now = 0;
  let seq = 0;
  const timers = new Map();
  const base = Date.UTC(2025, 0, 1);
  const add = (fn, ms, args, every) => {
    const id = ++seq;
    timers.set(id, { id, at: now + Math.max(0, Number(ms) || 0), fn, args, every });
    return id;
  };
  w.setTimeout = (fn, ms = 0, ...args) => add(fn, ms, args, 0);
  w.setInterval = (fn, ms = 0, ...args) => add(fn, ms, args, Math.max(1, Number(ms) || 1));
  w.clearTimeout = w.clearInterval = (id) => { timers.delete(id); };
  w.requestAnimationFrame = (fn) => add(() => fn(now), 16, [], 0);
  w.cancelAnimationFrame = (id) => { timers.delete(id); };
  w.requestIdleCallback = (fn) => add(() => fn({ didTimeout: false, timeRemaining: () => 10 }), 1, [], 0);
  w.Date.now = () => base + now;
  Object.defineProperty(w.performance, 'now', { value: () => now, configurable: true });
  async function tick(ms = 0) {
    const until = now + ms;
    for (;;) {
      await flush();
      let next = null;
      for (const t of timers.values()) if (t.at <= until && (!next || t.at < next.at || (t.at === next.at && t.id < next.id))) next = t;
      if (!next) break;
      if (next.every) next.at += next.every;
      else timers.delete(next.id);
      now = Math.max(now, next.at - (next.every || 0));
      next.fn(...next.args);
    }
    now = until;
    await flush();
  }
  return { tick, now: () => base + now, pending: () => timers.size };
}

export const ALL_ON = {
  enabled: true, pausedUntil: 0, mode: 'porda', sensitivity: 'med', pordaCover: 'body', filterVideos: true, cover: 'blur',
  blurAmount: 28, failClosed: true, allowReveal: true, allowlist: [],
  hideExplicit: true, hideImmodest: true, hideWomenFaces: true, hideWomenBody: false, hideParts: true,
  partChest: true, partBelly: true, partArms: true, partLegs: true, partButtocks: true, partFeet: false,
  partsMen: false, hideMen: false, hideAll: false, preciseParts: false,
};
// The same checklist with people left alone: explicit and immodest pictures only.
export const NO_PEOPLE = { ...ALL_ON, hideWomenFaces: false, hideWomenBody: false, hideParts: false, hideMen: false };

export function loadScreen(html, opts = {}) {
  const { url = 'https://pics.example/page', settings = ALL_ON, judge = () => ({ verdict: 'safe' }), before } = opts;
  const dom = new JSDOM(html, { url, runScripts: 'outside-only', pretendToBeVisual: true });
  const w = dom.window;
  const clock = installClock(w);
  const sent = [];
  const stats = [];
  const storageListeners = [];
  const messageListeners = [];
  const plain = (v) => JSON.parse(JSON.stringify(v));

  // Boxes and pictures.
  const boxes = new WeakMap();
  const pictures = new WeakMap();
  const tainted = new WeakSet();
  const zero = { x: 0, y: 0, left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 };
  w.Element.prototype.getBoundingClientRect = function () {
    const b = boxes.get(this);
    if (!b) return { ...zero };
    return { x: b.x, y: b.y, left: b.x, top: b.y, right: b.x + b.w, bottom: b.y + b.h, width: b.w, height: b.h };
  };
  w.Element.prototype.getClientRects = function () { return boxes.get(this) ? [this.getBoundingClientRect()] : []; };
  for (const [name, pick] of [['offsetWidth', (b) => b.w], ['offsetHeight', (b) => b.h], ['offsetLeft', (b) => b.x], ['offsetTop', (b) => b.y]]) {
    Object.defineProperty(w.HTMLElement.prototype, name, { configurable: true, get() { const b = boxes.get(this); return b ? pick(b) : 0; } });
  }
  const P = w.HTMLImageElement.prototype;
  Object.defineProperty(P, 'complete', { configurable: true, get() { const p = pictures.get(this); return !!p && p.src === this.src; } });
  Object.defineProperty(P, 'naturalWidth', { configurable: true, get() { const p = pictures.get(this); return p && p.src === this.src ? p.w : 0; } });
  Object.defineProperty(P, 'naturalHeight', { configurable: true, get() { const p = pictures.get(this); return p && p.src === this.src ? p.h : 0; } });
  Object.defineProperty(P, 'currentSrc', { configurable: true, get() { return this.src; } });

  // Observers.
  const resizeObservers = new Set();
  const seenObservers = new Set();
  const visible = new WeakSet();
  w.ResizeObserver = class {
    constructor(cb) { this.cb = cb; this.els = new Set(); resizeObservers.add(this); }
    observe(el) { this.els.add(el); this.report([el]); }
    unobserve(el) { this.els.delete(el); }
    disconnect() { this.els.clear(); }
    report(els) {
      const entries = els.filter((el) => this.els.has(el)).map((el) => {
        const b = boxes.get(el) || { w: 0, h: 0 };
        return { target: el, contentRect: { width: b.w, height: b.h }, borderBoxSize: [{ inlineSize: b.w, blockSize: b.h }] };
      });
      if (entries.length) w.queueMicrotask(() => this.cb(entries, this));
    }
  };
  w.IntersectionObserver = class {
    constructor(cb, o = {}) {
      this.cb = cb;
      this.els = new Set();
      this.near = !!o.rootMargin;
      if (!this.near) seenObservers.add(this);
    }
    observe(el) {
      this.els.add(el);
      const on = this.near || visible.has(el);
      w.queueMicrotask(() => { if (this.els.has(el)) this.cb([{ target: el, isIntersecting: on }], this); });
    }
    unobserve(el) { this.els.delete(el); }
    disconnect() { this.els.clear(); }
  };

  // Canvas.
  let shots = 0;
  w.HTMLCanvasElement.prototype.getContext = function () {
    const canvas = this;
    return {
      drawImage(src) {
        if (tainted.has(src)) canvas.__tainted = true;
        canvas.__drawn = src.__paint || src.__drawn || 'x';
      },
      getImageData(x, y, cw, ch) {
        if (canvas.__tainted) throw new w.DOMException('tainted', 'SecurityError');
        const v = Number(canvas.__drawn) || 0;
        return { data: new Uint8ClampedArray(cw * ch * 4).fill(v) };
      },
    };
  };
  w.HTMLCanvasElement.prototype.toDataURL = function () {
    if (this.__tainted) throw new w.DOMException('tainted', 'SecurityError');
    shots++;
    return `data:image/jpeg;base64,${this.__drawn || 'x'}`;
  };

  // The shim.
  const chrome = {
    runtime: {
      id: 'mirevo-browser',
      sendMessage(msg, cb) {
        const m = plain(msg);
        let p;
        if (m.type === 'orvex:classify') {
          sent.push(m);
          const r = judge(m);
          p = new Promise((resolve) => {
            if (r === null) w.setTimeout(() => resolve(null), 30000);
            else if (r && r.after) w.setTimeout(() => { const { after, ...rest } = r; resolve(rest); }, r.after);
            else resolve(r);
          });
        } else if (m.type === 'orvex:stats') {
          stats.push(m);
          p = Promise.resolve(null);
        } else {
          p = Promise.resolve(null);
        }
        return p.then((v) => { if (cb) cb(v); return v; });
      },
      onMessage: { addListener(fn) { messageListeners.push(fn); } },
    },
    storage: {
      sync: {
        get(defaults) {
          return new Promise((resolve) => {
            const give = () => resolve(Object.assign({}, defaults, settings || {}));
            if (opts.settingsAfter) w.setTimeout(give, opts.settingsAfter);
            else give();
          });
        },
        set() { return Promise.resolve(null); },
      },
      onChanged: { addListener(fn) { storageListeners.push(fn); } },
    },
    i18n: { getMessage: () => '', getUILanguage: () => 'en' },
  };
  const self = {};
  if (before) before(w, { boxes, pictures });
  w.__screenArgs = { chrome, self };
  w.eval(`(function (chrome, self) {\n${SHARED_JS}\n;\n${CONTENT_JS}\n})(window.__screenArgs.chrome, window.__screenArgs.self);`);
  delete w.__screenArgs;

  const doc = w.document;
  const api = {
    dom, w, doc, self, clock, sent, stats, screen: self.MirevoScreen,
    tick: clock.tick,
    $: (sel) => doc.querySelector(sel),
    state: (el) => (typeof el === 'string' ? doc.querySelector(el) : el).getAttribute('data-orvex'),
    box(el, width, height, x = 0, y = 0) {
      boxes.set(el, { w: width, h: height, x, y });
      for (const ro of resizeObservers) ro.report([el]);
    },
    loaded(img, width, height) {
      pictures.set(img, { src: img.src, w: width, h: height });
      img.dispatchEvent(new w.Event('load'));
    },
    broken(img) {
      pictures.set(img, { src: img.src, w: 0, h: 0 });
      img.dispatchEvent(new w.Event('error'));
    },
    see(el, on = true) {
      if (on) visible.add(el);
      else visible.delete(el);
      for (const io of seenObservers) if (io.els.has(el)) io.cb([{ target: el, isIntersecting: on }], io);
    },
    taint(el) { tainted.add(el); },
    shots: () => shots,
    changeSettings(patch) {
      const changes = {};
      for (const [k, v] of Object.entries(patch)) changes[k] = { newValue: v };
      for (const fn of storageListeners) fn(changes, 'sync');
    },
    message(msg) { for (const fn of messageListeners) fn(msg, {}, () => {}); },
    close: () => w.close(),
  };
  return api;
}

// A picture element placed and loaded in one step; returns it after the script has seen
// the load.
export async function addPicture(p, { src, w = 400, h = 300, box = [w, h], attrs = '', parent } = {}) {
  const holder = p.doc.createElement('div');
  holder.innerHTML = `<img src="${src}" ${attrs}>`;
  const img = holder.firstChild;
  p.box(img, ...box);
  (parent || p.doc.body).appendChild(img);
  await p.tick(0);
  p.loaded(img, w, h);
  await p.tick(0);
  return img;
}
