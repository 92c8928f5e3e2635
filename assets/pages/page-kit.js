/* What the browser's own pages (settings, library, report, about) share: the host call, the
 * theme and language that follow the settings, texts in the reader's language with numbers in
 * the reader's digits, and the toast. Loaded before the page's own script.
 *
 * The host answers only pages of the internal origin (it checks the sending document itself),
 * so nothing here decides what a page may do; this file only spares each page the plumbing. */
(function (root) {
  'use strict';
  const doc = root.document;

  // The bridge defines VX before any page script runs. Outside the browser (a file or a local
  // server while developing) there is none: a page may then answer its own calls with a stand-in.
  const hosted = !!(root.VX && typeof root.VX.call === 'function');

  function standIn(handler) {
    if (hosted || (root.VX && typeof root.VX.call === 'function')) return;
    root.VX = { call: (cmd, args) => Promise.resolve(handler(cmd, args)) };
    // Nobody should mistake the stand-in for the browser's own data.
    const note = () => {
      if (!doc.body || doc.getElementById('vxStandalone')) return;
      const p = doc.createElement('p');
      p.id = 'vxStandalone';
      p.className = 'standalone-note';
      p.setAttribute('role', 'note');
      p.setAttribute('data-no-i18n', '');
      doc.body.prepend(p);
      paint(() => { p.textContent = t('Opened outside Mirevo: this page shows sample data and saves nothing.'); });
    };
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', note); else note();
  }

  // Every call settles: a throw inside the bridge becomes a rejection like a failed call.
  function call(cmd, args) {
    try {
      if (!root.VX || typeof root.VX.call !== 'function') return Promise.reject(new Error('no host'));
      return Promise.resolve(args === undefined ? root.VX.call(cmd) : root.VX.call(cmd, args));
    } catch (e) {
      return Promise.reject(e);
    }
  }

  /* ---------- language ---------- */

  const lang = () => (root.VXI18n && root.VXI18n.lang === 'bn' ? 'bn' : 'en');
  const locale = () => (lang() === 'bn' ? 'bn-BD' : undefined);
  const t = (s) => (root.VXI18n && typeof root.VXI18n.t === 'function' ? root.VXI18n.t(s) : s);

  const BN_DIGITS = '০১২৩৪৫৬৭৮৯';
  // Digits written into a text (a time, a count inside a sentence) in the reader's own digits.
  const digits = (s) => (lang() === 'bn' ? String(s).replace(/[0-9]/g, (d) => BN_DIGITS[d]) : String(s));

  const numberFormats = new Map();
  function num(n, opts) {
    const v = Number(n);
    const value = Number.isFinite(v) ? v : 0;
    const key = lang() + JSON.stringify(opts || {});
    if (!numberFormats.has(key)) {
      try { numberFormats.set(key, new Intl.NumberFormat(locale(), opts)); } catch (e) { numberFormats.set(key, null); }
    }
    const f = numberFormats.get(key);
    return f ? f.format(value) : digits(String(value));
  }

  // A text with {name} holes: the template is translated first, then each hole filled (numbers
  // in the reader's format, texts as given).
  function fmt(template, vars) {
    return t(template).replace(/\{(\w+)\}/g, (m, k) => {
      if (!vars || !(k in vars)) return m;
      const v = vars[k];
      return typeof v === 'number' ? num(v) : String(v);
    });
  }

  // Making a date format is far dearer than using one (a list of 1500 visits took seconds when
  // each row made its own), so each is made once per language.
  const formats = new Map();
  function dateFormat(opts) {
    const key = lang() + JSON.stringify(opts);
    let f = formats.get(key);
    if (!f) {
      try { f = new Intl.DateTimeFormat(locale(), opts); } catch (e) { f = null; }
      formats.set(key, f);
    }
    return f;
  }

  function date(ms, opts) {
    const d = new Date(ms);
    const f = dateFormat(opts);
    if (!Number.isFinite(d.getTime()) || !f) return '';
    return f.format(d);
  }

  // The engine's Bangla locale data writes the time of day as "AM"/"PM": the reader's own
  // words take their place.
  function time(ms, opts) {
    const o = opts || { hour: 'numeric', minute: '2-digit' };
    const d = new Date(ms);
    const f = dateFormat(o);
    if (lang() !== 'bn' || !f || !Number.isFinite(d.getTime()) || typeof f.formatToParts !== 'function') return date(ms, o);
    return f.formatToParts(d).map((p) => (p.type === 'dayPeriod' ? t(d.getHours() < 12 ? 'AM' : 'PM') : p.value)).join('');
  }

  // Texts a page writes itself are painted again whenever the language changes, so switching
  // back and forth never leaves a stale translation behind.
  const painters = [];
  function paint(fn) { painters.push(fn); fn(); }
  root.addEventListener('vx-lang', () => painters.forEach((fn) => { try { fn(); } catch (e) { /* keep the others */ } }));

  /* ---------- theme and settings ---------- */

  function applyTheme(theme) {
    doc.documentElement.dataset.theme = theme === 'light' ? 'light' : 'dark';
  }

  // The language script loads after the page's own script; a language that arrives before it
  // waits for it.
  let wantLang = null;
  function applyLanguage(l) {
    if (typeof l !== 'string') return;
    // The Bengali faces start loading together with the dictionary, so the first Bangla text
    // does not show as empty boxes while they arrive.
    if (l === 'bn' && wantLang !== 'bn' && doc.fonts && typeof doc.fonts.load === 'function') {
      for (const w of ['400', '600', '700']) doc.fonts.load(w + ' 1em "Noto Sans Bengali"', 'অ').catch(() => {});
    }
    wantLang = l;
    if (root.VXI18n && typeof root.VXI18n.apply === 'function') root.VXI18n.apply(l);
  }
  doc.addEventListener('DOMContentLoaded', () => { if (wantLang) applyLanguage(wantLang); });

  // Theme and language from the settings at load and from every later settings event; `then`
  // also gets each record. Resolves with the first record, or null when it could not be read.
  function follow(then) {
    const adopt = (s) => {
      if (!s || typeof s !== 'object' || Array.isArray(s)) return false;
      applyTheme(s.theme);
      applyLanguage(s.language);
      if (then) then(s);
      return true;
    };
    root.addEventListener('vx-settings', (e) => { if (e && e.detail) adopt(e.detail); });
    return call('getSettings').then((s) => (adopt(s) ? s : null), () => null);
  }

  /* ---------- toast ---------- */

  function toaster(el, ms) {
    let timer = 0;
    return function toast(text, error) {
      el.textContent = text;
      el.classList.toggle('error', !!error);
      el.classList.add('show');
      root.clearTimeout(timer);
      timer = root.setTimeout(() => el.classList.remove('show'), ms);
    };
  }

  const reducedMotion = () => {
    try { return !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches); } catch (e) { return false; }
  };

  // The site name of an address: its host without one leading "www.", or null when it has none.
  function siteOf(url) {
    try {
      const host = new URL(String(url)).hostname;
      if (!host) return null;
      return host.startsWith('www.') ? host.slice(4) : host;
    } catch (e) {
      return null;
    }
  }

  root.VXPage = Object.freeze({
    get hosted() { return hosted; },
    standIn, call, t, fmt, num, digits, time, date, lang, locale, paint, applyTheme, applyLanguage, follow, toaster, reducedMotion, siteOf,
  });
})(window);
