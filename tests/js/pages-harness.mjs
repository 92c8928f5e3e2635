// Loads one of the browser's own pages (settings, library, report, about) into jsdom with its
// scripts in the page's own order and a recording stand-in for the host's page calls, so tests
// drive the real page scripts as the host would.
import { JSDOM } from 'jsdom';
import { readFileSync } from 'node:fs';

const ASSETS = new URL('../../assets/', import.meta.url);
export const read = (path) => readFileSync(new URL(path, ASSETS), 'utf8');
export const DICT = JSON.parse(read('data/i18n-bn.json'));
export const flush = (ms = 0) => new Promise((r) => setTimeout(r, ms));

// A host whose answers are given per call name: a value, a function of the arguments, an Error
// (the call fails) or a `pending()` handle the test settles itself.
export function pending() {
  let resolve;
  let reject;
  const promise = new Promise((a, b) => { resolve = a; reject = b; });
  return { pending: true, promise, resolve, reject };
}

// Timers the test moves by hand: `tick(ms)` runs every timer due within that time, in order.
function manualTimers(w) {
  let now = 0;
  let seq = 0;
  const list = new Map();
  w.setTimeout = (fn, ms = 0) => { seq += 1; list.set(seq, { fn, at: now + Math.max(0, ms), every: 0 }); return seq; };
  w.setInterval = (fn, ms = 0) => { seq += 1; list.set(seq, { fn, at: now + ms, every: Math.max(1, ms) }); return seq; };
  w.clearTimeout = (id) => { list.delete(id); };
  w.clearInterval = (id) => { list.delete(id); };
  return {
    tick(ms) {
      const end = now + ms;
      for (;;) {
        let next = null;
        for (const [id, tmr] of list) if (tmr.at <= end && (!next || tmr.at < next[1].at)) next = [id, tmr];
        if (!next) break;
        const [id, tmr] = next;
        now = tmr.at;
        if (tmr.every) tmr.at += tmr.every; else list.delete(id);
        tmr.fn();
      }
      now = end;
    },
    pendingDelays: () => Array.from(list.values(), (x) => x.at - now),
  };
}

export function loadPage(name, { hash = '', host, hosted = true, reducedMotion = true, before, timers = false } = {}) {
  const html = read('pages/' + name + '.html');
  const srcs = [...html.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1]);
  const dom = new JSDOM(html.replace(/<script[^>]*><\/script>/g, ''), {
    url: 'mirevo://localhost/pages/' + name + '.html' + hash, runScripts: 'outside-only', pretendToBeVisual: true,
  });
  const w = dom.window;
  const calls = [];
  const answers = host || {};
  if (hosted) {
    w.VX = {
      call(cmd, args) {
        calls.push({ cmd, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
        const a = Object.prototype.hasOwnProperty.call(answers, cmd) ? answers[cmd] : null;
        const v = typeof a === 'function' ? a(args) : a;
        if (v instanceof Error) return Promise.reject(v);
        if (v && v.pending) return v.promise;
        return Promise.resolve(v === undefined ? null : JSON.parse(JSON.stringify(v)));
      },
    };
  }
  w.matchMedia = (q) => ({ matches: reducedMotion && /reduce/.test(q), media: q, addEventListener() {}, removeEventListener() {} });
  w.HTMLElement.prototype.scrollIntoView = function () {};
  w.fetch = async (url) => {
    const path = new URL(url, w.location.href).pathname;
    if (path === '/data/i18n-bn.json') return { ok: true, status: 200, json: async () => JSON.parse(JSON.stringify(DICT)) };
    return { ok: false, status: 404, json: async () => { throw new Error('404'); } };
  };
  const clock = timers ? manualTimers(w) : null;
  if (before) before(w);
  for (const src of srcs) {
    const path = src.startsWith('/') ? src.slice(1) : 'pages/' + src;
    w.eval(read(path) + '\n//# sourceURL=' + path);
  }
  w.document.dispatchEvent(new w.Event('DOMContentLoaded'));
  const doc = w.document;
  const $ = (id) => doc.getElementById(id);
  const text = (el) => (typeof el === 'string' ? $(el) : el).textContent.replace(/\s+/g, ' ').trim();
  const shown = (el) => {
    for (let e = typeof el === 'string' ? $(el) : el; e; e = e.parentElement) if (e.hidden) return false;
    return true;
  };
  const sent = (cmd) => calls.filter((c) => c.cmd === cmd);
  const change = (el, value) => {
    const e = typeof el === 'string' ? $(el) : el;
    if (typeof value === 'boolean') e.checked = value; else if (value !== undefined) e.value = value;
    e.dispatchEvent(new w.Event('input', { bubbles: true }));
    e.dispatchEvent(new w.Event('change', { bubbles: true }));
  };
  const event = (type, detail) => w.dispatchEvent(new w.CustomEvent(type, { detail }));
  return { w, doc, $, text, shown, calls, sent, change, event, clock, answers, close: () => w.close() };
}

// Every English text a page shows (text nodes and the translated attributes outside the parts
// the language script skips) that has no Bangla entry.
export function untranslatedIn(html) {
  const dom = new JSDOM(html.replace(/<script[^>]*><\/script>/g, ''));
  const d = dom.window.document;
  const missing = new Set();
  const skip = (e) => e && e.closest('kbd, code, textarea, [data-no-i18n], [lang="ar"], svg, script, style');
  const check = (k) => { if (/[A-Za-z]{2}/.test(k) && !(k in DICT)) missing.add(k); };
  if (d.title) check(d.title.replace(/\s+/g, ' ').trim());
  const walk = d.createTreeWalker(d.body, 5);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) {
    if (n.nodeType === 3) { if (!skip(n.parentElement)) check(n.nodeValue.replace(/\s+/g, ' ').trim()); continue; }
    if (skip(n)) continue;
    for (const a of ['title', 'aria-label', 'placeholder']) check((n.getAttribute(a) || '').replace(/\s+/g, ' ').trim());
  }
  return [...missing];
}

// The tokens of a page script that matter here: names, punctuation and the values of string
// literals; comments, template texts and regular expressions are stepped over.
function tokens(src) {
  const out = [];
  let i = 0;
  const last = () => out[out.length - 1];
  const regexMayStart = () => {
    const p = last();
    if (!p) return true;
    if (p.type === 'name') return ['return', 'typeof', 'case', 'in', 'of', 'new', 'delete', 'void'].includes(p.value);
    return p.type === 'punct' && !')]}'.includes(p.value);
  };
  while (i < src.length) {
    const c = src[i];
    if (/\s/.test(c)) { i += 1; continue; }
    if (src.startsWith('//', i)) { i = src.indexOf('\n', i); if (i < 0) break; continue; }
    if (src.startsWith('/*', i)) { i = src.indexOf('*/', i + 2) + 2; continue; }
    if (c === '\'' || c === '"' || c === '`') {
      let j = i + 1;
      let v = '';
      while (j < src.length && src[j] !== c) {
        if (src[j] === '\\') { v += src[j + 1]; j += 2; } else { v += src[j]; j += 1; }
      }
      out.push({ type: c === '`' ? 'template' : 'string', value: v });
      i = j + 1;
      continue;
    }
    if (c === '/' && regexMayStart()) {
      let j = i + 1;
      let inClass = false;
      while (j < src.length && (inClass || src[j] !== '/')) {
        if (src[j] === '\\') j += 1;
        else if (src[j] === '[') inClass = true;
        else if (src[j] === ']') inClass = false;
        j += 1;
      }
      j += 1;
      while (/[a-z]/.test(src[j] || '')) j += 1;
      out.push({ type: 'regex', value: src.slice(i, j) });
      i = j;
      continue;
    }
    const name = /^[A-Za-z_$][\w$]*/.exec(src.slice(i, i + 80));
    if (name) { out.push({ type: 'name', value: name[0] }); i += name[0].length; continue; }
    const num = /^\d[\d.eE_xXa-fA-F]*/.exec(src.slice(i, i + 40));
    if (num) { out.push({ type: 'number', value: num[0] }); i += num[0].length; continue; }
    out.push({ type: 'punct', value: c });
    i += 1;
  }
  return out;
}

// The texts a page script hands to its translation helpers, t('…') and fmt('…', …) (with every
// branch of a choice inside the call), that have no Bangla entry. Texts kept in tables are
// checked through the tables themselves.
export function untranslatedCalls(source) {
  const missing = new Set();
  const list = tokens(source);
  for (let i = 0; i + 1 < list.length; i += 1) {
    const tk = list[i];
    if (tk.type !== 'name' || (tk.value !== 't' && tk.value !== 'fmt') || list[i + 1].value !== '(') continue;
    if (i > 0 && list[i - 1].value === '.' && !(i > 1 && list[i - 2].value === 'P')) continue;
    let depth = 0;
    for (let j = i + 1; j < list.length; j += 1) {
      const x = list[j];
      if (x.type === 'punct' && '([{'.includes(x.value)) depth += 1;
      if (x.type === 'punct' && ')]}'.includes(x.value)) { depth -= 1; if (depth === 0) break; }
      if (tk.value === 'fmt' && depth === 1 && x.value === ',') break;
      if (x.type === 'string' && depth >= 1 && /[A-Za-z]{2}/.test(x.value) && !(x.value in DICT)) missing.add(x.value);
    }
  }
  return [...missing];
}

// The controls of a page that a screen reader could not name: no label, no aria-label, no
// aria-labelledby with text, and (for buttons and links) no text of their own.
export function unnamedControls(doc) {
  const text = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : '');
  const out = [];
  for (const el of doc.querySelectorAll('input, select, textarea, button, a[href]')) {
    if (el.type === 'hidden') continue;
    let name = (el.getAttribute('aria-label') || '').trim();
    if (!name && el.getAttribute('aria-labelledby')) {
      name = el.getAttribute('aria-labelledby').split(/\s+/).map((id) => text(doc.getElementById(id))).join(' ').trim();
    }
    if (!name && el.id) name = [...doc.querySelectorAll('label[for="' + el.id + '"]')].map(text).join(' ').trim();
    if (!name && el.closest('label')) name = text(el.closest('label'));
    if (!name && /^(BUTTON|A)$/.test(el.tagName)) name = text(el);
    if (!name) out.push(el.outerHTML.slice(0, 80));
  }
  return out;
}
