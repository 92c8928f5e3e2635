// Loads the word matcher and the site extras into a jsdom page the way the page script
// does: both files pasted into one function scope that holds the page script's names
// (`settings`, `request`, `post`, `IS_TOP`, `INTERNAL`). Timers run on a fake clock so the
// 200 ms batches, 1.2 s idle cleans and 15 s shop checks take no real time.
import { JSDOM } from 'jsdom';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const INJECT = fileURLToPath(new URL('../../../assets/inject/', import.meta.url));
export const WORDS_JS = readFileSync(INJECT + 'words.js', 'utf8');
export const EXTRAS_JS = readFileSync(INJECT + 'extras.js', 'utf8');

export const flush = () => new Promise((resolve) => setImmediate(resolve));

// A fake clock for the page's setTimeout and Date.now.
function installClock(w) {
  let now = 0;
  let seq = 0;
  const timers = new Map();
  const base = Date.UTC(2025, 0, 1);
  w.setTimeout = (fn, ms = 0, ...args) => {
    const id = ++seq;
    timers.set(id, { id, at: now + Math.max(0, Number(ms) || 0), fn, args });
    return id;
  };
  w.clearTimeout = (id) => { timers.delete(id); };
  w.Date.now = () => base + now;
  async function tick(ms = 0) {
    const until = now + ms;
    for (;;) {
      await flush();
      let next = null;
      for (const t of timers.values()) if (t.at <= until && (!next || t.at < next.at || (t.at === next.at && t.id < next.id))) next = t;
      if (!next) break;
      timers.delete(next.id);
      now = Math.max(now, next.at);
      next.fn(...next.args);
    }
    now = until;
    await flush();
  }
  // Runs only the timers due now that exist already: one turn of the page's task queue.
  async function step() {
    const due = [...timers.values()].filter((t) => t.at <= now).sort((a, b) => a.at - b.at || a.id - b.id);
    for (const t of due) {
      if (!timers.delete(t.id)) continue;
      t.fn(...t.args);
    }
    await flush();
    return due.length;
  }
  return { tick, step, pending: () => timers.size, now: () => base + now };
}

// Options: url, settings (null: not known yet), top, replies(payload) -> reply for `request`,
// before(window) to prepare the page (or make it hostile) before the scripts run, layout
// (give elements a box unless hidden, since jsdom lays nothing out), realTimers.
export function loadPage(html, opts = {}) {
  const { url = 'https://shop.example/item', settings = null, top = true, replies = () => null, before, layout = false,
    realTimers = false, init = true } = opts;
  const dom = new JSDOM(html, { url, runScripts: 'outside-only', pretendToBeVisual: true });
  const w = dom.window;
  const clock = realTimers ? null : installClock(w);
  const posted = [];
  const requests = [];
  // Messages cross to the host as JSON, so the tests see them as plain data.
  const plain = (v) => JSON.parse(JSON.stringify(v));
  w.__extrasTest = {
    post: (obj) => posted.push(plain(obj)),
    request: (payload) => { requests.push(plain(payload)); return Promise.resolve(replies(plain(payload))); },
  };
  if (layout) {
    w.Element.prototype.getClientRects = function () {
      return this.closest('[hidden], [style*="display: none"], [style*="display:none"]') ? [] : [{ width: 100, height: 20 }];
    };
  }
  if (before) before(w);
  const api = w.eval(`(function () {
    let settings = null;
    const IS_TOP = ${top ? 'true' : 'false'};
    const INTERNAL = false;
    function request(payload) { return window.__extrasTest.request(payload); }
    function post(obj) { window.__extrasTest.post(obj); }
    ${WORDS_JS}
    ${EXTRAS_JS}
    return {
      setSettings(s) { settings = s; extrasOnSettings(); },
      extrasInit, vxIsCaptchaFrame, extras: () => vxExtras(),
    };
  })()`);
  if (settings) api.setSettings(settings);
  if (init) api.extrasInit();
  const tick = clock ? clock.tick : async () => flush();
  return { dom, w, doc: w.document, api, posted, requests, tick, clock, close: () => w.close() };
}

export const ON = { filterWords: true, halalShopping: true, cleanResults: true, enabled: true, pausedUntil: 0, filterVideos: true };
