// Loads the frame page into jsdom with its scripts, a recording ipc channel and an optional
// dictionary, so tests drive the real controller as the host would.
import { JSDOM } from 'jsdom';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const UI = fileURLToPath(new URL('../../assets/ui/', import.meta.url));
const SCRIPTS = ['bot.js', 'calligraphy.js', 'i18n.js', 'shell-core.js', 'shell-drawer.js', 'shell-overlays.js', 'shell.js'];

export function loadShell({ hash = '#window', before, ipc = true, reducedMotion = false } = {}) {
  const html = readFileSync(UI + 'shell.html', 'utf8').replace(/<script[^>]*><\/script>/g, '');
  const dom = new JSDOM(html, { url: 'mirevo://localhost/ui/shell.html' + hash, runScripts: 'outside-only', pretendToBeVisual: true });
  const w = dom.window;
  const sent = [];
  if (ipc) w.ipc = { postMessage: (text) => sent.push(JSON.parse(text)) };
  w.HTMLElement.prototype.scrollIntoView = function () {};
  w.matchMedia = (q) => ({ matches: reducedMotion && /reduce/.test(q), media: q, addEventListener() {}, removeEventListener() {} });
  if (before) before(w);
  for (const f of SCRIPTS) w.eval(readFileSync(UI + f, 'utf8') + '\n//# sourceURL=' + f);
  const cmds = (name) => sent.filter((m) => m.cmd === name);
  const take = () => sent.splice(0, sent.length);
  const key = (k, mods = {}, target = w.document.body) => {
    const e = new w.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...mods });
    target.dispatchEvent(e);
    return e;
  };
  const mouse = (el, type, opts = {}) => {
    const e = new w.MouseEvent(type, { bubbles: true, cancelable: true, button: 0, ...opts });
    el.dispatchEvent(e);
    return e;
  };
  const close = () => w.close();
  return { dom, w, doc: w.document, sent, cmds, take, key, mouse, close, $: (id) => w.document.getElementById(id) };
}

export function tab(id, extra = {}) {
  return { id, title: 'Tab ' + id, url: 'https://site' + id + '.example/', favicon: '', loading: false, hidden: 0, ads: 0,
    revealed: false, siteAllowed: false, adsOn: true, secure: true, dev: 0, pinned: false, muted: false, group: 0, private: false, ...extra };
}

export function snapshot(extra = {}) {
  return { bookmarked: false, groups: [], bookmarks: [], tabs: [tab(1), tab(2)], active: 1, settings: { theme: 'dark', language: 'en' },
    stats: {}, maximized: false, windows: 1, zoom: 1, ai: { busy: 0, ready: true, done: 0 }, version: '0.1.0', engine: '', now: 0, ...extra };
}
