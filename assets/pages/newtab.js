/* The new tab page's core: the host calls, the settings copy, the language, the clock with its
 * greeting and dates, the protection chip, the calligraphy line and the mark, and the order in
 * which the page's parts draw. It talks to the host only through VX.call and the vx-settings
 * event; every call is wrapped so that a host that fails or never answers leaves a working page
 * (the defaults, the local change, a chip without figures).
 *
 * The parts live beside it: the search box (newtab-search.js), the shortcuts
 * (newtab-tiles.js), the cards of the day (newtab-cards.js) and the first-run welcome
 * (newtab-welcome.js); the rules they draw with are in newtab-rules.js. Each part registers
 * itself with `part` and is called when something it shows may have changed. */
(function (root) {
  'use strict';
  const doc = root.document;
  const R = root.VXNewTab;
  const $ = (id) => doc.getElementById(id);

  const DEFAULTS = Object.freeze({ searchEngine: 'google', showPrayer: true, showAyah: true, quickLinks: [], prayer: {} });
  const STATS_EVERY_MS = 30000;
  const NOTICE_MS = 3000;
  const CALLIGRAPHY_KEY = 'vx-nt-cal';

  /* ---------- the host ---------- */

  // Opened outside the browser (a file or a local server while developing) there is no bridge:
  // an in-memory stand-in answers with sample data so the whole page can be looked at.
  const standalone = !root.VX || typeof root.VX.call !== 'function';
  if (standalone) {
    const sample = {
      theme: 'dark', language: 'en', searchEngine: 'google', quickLinks: [], showPrayer: true, showAyah: true, enabled: true,
      hideWomenFaces: true, hideParts: true, partChest: true, filterWords: true, editionChosen: true,
      prayer: { lat: 23.8103, lng: 90.4125, city: 'Dhaka', method: 'karachi', asr: 'hanafi' },
    };
    const stats = { scanned: 15234, hidden: 412, blocked: 57, adsBlocked: 12840, linksCleaned: 306, httpsUpgraded: 88, fakeStopped: 2,
      today: { scanned: 523, hidden: 14, blocked: 3, adsBlocked: 611, linksCleaned: 12, httpsUpgraded: 5, fakeStopped: 0 } };
    root.VX = {
      call(cmd, args) {
        if (cmd === 'getSettings') return Promise.resolve(JSON.parse(JSON.stringify(sample)));
        if (cmd === 'setSettings') { Object.assign(sample, args); return Promise.resolve(JSON.parse(JSON.stringify(sample))); }
        if (cmd === 'getStats') return Promise.resolve(JSON.parse(JSON.stringify(stats)));
        if (cmd === 'setPin') return Promise.resolve({ ok: true });
        return Promise.resolve(null);
      },
    };
  }
  function call(cmd, args) {
    try { return Promise.resolve(root.VX.call(cmd, args)); } catch (e) { return Promise.reject(e); }
  }

  /* ---------- language ---------- */

  const t = (s) => (root.VXI18n && typeof root.VXI18n.t === 'function' ? root.VXI18n.t(s) : s);
  const lang = () => (root.VXI18n && root.VXI18n.lang === 'bn' ? 'bn' : 'en');
  const locale = () => (lang() === 'bn' ? 'bn-BD' : undefined);
  const BN_DIGITS = '০১২৩৪৫৬৭৮৯';
  const digits = (s) => (lang() === 'bn' ? String(s).replace(/[0-9]/g, (d) => BN_DIGITS[d]) : String(s));

  // Writes an English text (or a list of sentences, each translated on its own) in the page's
  // language and remembers it, so a language switch can write it again.
  function say(el, english) {
    if (!el) return;
    const parts = (Array.isArray(english) ? english : [english]).filter((s) => typeof s === 'string' && s);
    if (parts.length) el.dataset.say = parts.join('\n'); else delete el.dataset.say;
    el.textContent = spoken(el.dataset.say);
  }
  const spoken = (said) => (said ? said.split('\n').filter(Boolean).map((s) => t(s)).join(' ') : '');

  const reducedMotion = () => {
    try { return !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches); } catch (e) { return false; }
  };

  function storageGet(key) {
    try { return root.localStorage.getItem(key); } catch (e) { return null; }
  }
  function storageSet(key, value) {
    try { root.localStorage.setItem(key, value); } catch (e) { /* private storage */ }
  }

  const nav = { go(url) { root.location.assign(url); } };

  /* ---------- settings ---------- */

  const state = {
    settings: Object.assign({}, DEFAULTS),
    stats: null,
    started: false,
  };

  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

  // The local copy changes at once; the host's answer (the record after the change) replaces
  // it when it comes. A call that fails keeps the local change.
  function save(patch) {
    Object.assign(state.settings, patch);
    return call('setSettings', patch).then((s) => {
      if (isObject(s)) state.settings = Object.assign({}, DEFAULTS, s);
      return s;
    }, () => null);
  }

  function applyTheme(theme) {
    doc.documentElement.dataset.theme = theme === 'light' ? 'light' : 'dark';
  }

  // The language script loads after this one; a language that arrives before it waits for it.
  let wantLang = null;
  function applyLanguage(l) {
    if (typeof l !== 'string') return;
    wantLang = l;
    if (root.VXI18n && typeof root.VXI18n.apply === 'function') root.VXI18n.apply(l);
  }
  doc.addEventListener('DOMContentLoaded', () => { if (wantLang) applyLanguage(wantLang); });

  /* ---------- notice ---------- */

  let noticeTimer = null;
  function notice(english) {
    const el = $('notice');
    say(el, english);
    el.hidden = false;
    el.classList.remove('show');
    void el.offsetWidth;
    el.classList.add('show');
    root.clearTimeout(noticeTimer);
    noticeTimer = root.setTimeout(() => { el.hidden = true; el.classList.remove('show'); }, NOTICE_MS);
  }

  // Keeps Tab and Shift+Tab inside a modal.
  function trapTab(e, box) {
    if (e.key !== 'Tab') return;
    const list = Array.from(box.querySelectorAll('button, input, a[href], select, [tabindex="0"]'))
      .filter((el) => !el.disabled && !el.closest('[hidden]'));
    if (!list.length) return;
    const first = list[0];
    const last = list[list.length - 1];
    if (e.shiftKey && doc.activeElement === first) { e.preventDefault(); last.focus(); }
    else if (!e.shiftKey && doc.activeElement === last) { e.preventDefault(); first.focus(); }
  }

  /* ---------- clock, greeting and dates ---------- */

  function hour12() {
    try {
      const o = new Intl.DateTimeFormat(locale(), { hour: 'numeric' }).resolvedOptions();
      return o.hourCycle ? o.hourCycle === 'h11' || o.hourCycle === 'h12' : !!o.hour12;
    } catch (e) { return false; }
  }

  let shownTime = '';
  function drawClock(now) {
    const c = R.clockText(now, hour12());
    const text = digits(c.time);
    const box = $('clockDigits');
    if (text !== shownTime) {
      const chars = Array.from(text);
      if (box.children.length !== chars.length) {
        box.replaceChildren(...chars.map((ch) => { const s = doc.createElement('span'); s.textContent = ch; return s; }));
      } else {
        chars.forEach((ch, i) => {
          const s = box.children[i];
          if (s.textContent === ch) return;
          s.textContent = ch;
          s.classList.remove('tick');
          void s.offsetWidth; // restarts the tick
          s.classList.add('tick');
        });
      }
      shownTime = text;
    }
    const ampm = c.ampm ? t(c.ampm) : '';
    if ($('clockAmpm').textContent !== ampm) $('clockAmpm').textContent = ampm;
    const spoken = text + (ampm ? ' ' + ampm : '');
    if ($('clockText').textContent !== spoken) $('clockText').textContent = spoken;
  }

  let shownGreeting = '';
  function drawGreeting(now) {
    const text = t('Assalamu alaikum') + '|' + t(R.greeting(now.getHours()));
    if (text === shownGreeting) return;
    shownGreeting = text;
    const b = doc.createElement('b');
    b.textContent = t('Assalamu alaikum');
    $('greeting').replaceChildren(b, ' — ' + t(R.greeting(now.getHours())));
  }

  // The page's locale with the Umm al-Qura calendar, or null when the engine lacks it (an
  // engine without it quietly formats Gregorian dates, which must never pass for Hijri ones).
  const hijriFormats = new Map();
  function hijriFormat() {
    const key = locale() || '';
    if (hijriFormats.has(key)) return hijriFormats.get(key);
    const opts = { day: 'numeric', month: 'long', year: 'numeric' };
    let f = null;
    for (const make of [
      () => new Intl.DateTimeFormat(new Intl.Locale(new Intl.DateTimeFormat(locale()).resolvedOptions().locale, { calendar: 'islamic-umalqura' }).toString(), opts),
      () => new Intl.DateTimeFormat('en-u-ca-islamic-umalqura', opts),
    ]) {
      try {
        const made = make();
        if (made.resolvedOptions().calendar === 'islamic-umalqura') { f = made; break; }
      } catch (e) { /* try the next */ }
    }
    hijriFormats.set(key, f);
    return f;
  }

  function drawDates(now) {
    let greg = '';
    try { greg = now.toLocaleDateString(locale(), { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }); } catch (e) { greg = now.toDateString(); }
    $('dateGreg').textContent = greg;
    const f = hijriFormat();
    let hijri = '';
    try { hijri = f ? f.format(now) : ''; } catch (e) { hijri = ''; }
    $('dateHijri').textContent = hijri;
    $('dateHijri').hidden = !hijri;
    $('dateSep').hidden = !hijri;
  }

  /* ---------- status chip ---------- */

  // A time of day in the reader's language: the engine's Bangla locale data writes "AM"/"PM",
  // so the day period is put in words of the page's own dictionary.
  function timeText(ms) {
    try {
      const d = new Date(ms);
      const parts = new Intl.DateTimeFormat(locale(), { hour: 'numeric', minute: '2-digit' }).formatToParts(d);
      return parts.map((p) => (p.type === 'dayPeriod' && lang() === 'bn' ? t(d.getHours() < 12 ? 'AM' : 'PM') : p.value)).join('');
    } catch (e) { return ''; }
  }

  function compact(n) {
    try { return new Intl.NumberFormat(locale(), { notation: 'compact', maximumFractionDigits: 1 }).format(n); } catch (e) { return digits(n); }
  }

  let shownStatus = '';
  function drawStatus() {
    const s = state.settings;
    const p = R.protection(s, Date.now());
    let text;
    if (p.state === 'off') text = t('Protection off');
    else if (p.state === 'paused') text = t('Paused until') + ' ' + timeText(p.until);
    else text = t('Protected ·') + ' ' + p.words.map(t).join(' · ');
    const st = state.stats;
    const num = (k) => (st && typeof st[k] === 'number' && st[k] > 0 ? st[k] : 0);
    const figures = st ? compact(num('hidden')) + ' ' + t('hidden') + ' · ' + compact(num('blocked') + num('adsBlocked')) + ' ' + t('blocked') : '';
    const tip = st ? [t('Images scanned') + ': ' + compact(num('scanned')), t('Hidden') + ': ' + compact(num('hidden')),
      t('Sites blocked') + ': ' + compact(num('blocked')), t('Ads blocked') + ': ' + compact(num('adsBlocked')), '— ' + t('open settings')].join('\n')
      : t('Open protection settings');
    const key = [p.state, text, figures, tip].join('|');
    if (key === shownStatus) return;
    shownStatus = key;
    const chip = $('statusChip');
    chip.dataset.state = p.state;
    $('statusText').textContent = text;
    $('statusFigures').textContent = figures;
    $('statusFigures').hidden = !figures;
    chip.title = tip;
  }

  /* ---------- calligraphy and the mark ---------- */

  let phrase = null;
  function drawCalligraphy() {
    const C = root.VXCalligraphy;
    if (!C) { $('calli').hidden = true; return; }
    phrase = C.next(CALLIGRAPHY_KEY);
    $('calliTr').textContent = phrase.tr;
    $('calliEn').textContent = t(phrase.en);
    C.write({
      phrase, text: $('calliText'), box: $('calliBox'), scale: 0.6,
      maxWidth: Math.min(root.innerWidth * 0.86, 640),
      onReady: () => $('calli').classList.add('written'),
    });
  }

  function drawMark() {
    const mark = $('heroMark');
    if (!root.VXBot) return;
    mark.innerHTML = root.VXBot.svg('hero');
    mark.classList.add('bot', 'idle');
    mark.addEventListener('click', () => {
      mark.classList.remove('hop');
      void mark.offsetWidth;
      mark.classList.add('hop');
    });
    mark.addEventListener('animationend', () => mark.classList.remove('hop'));
  }

  /* ---------- the page's parts ---------- */

  // What a part may offer, each called with no argument unless said: draw (the settings
  // changed), lang (the language changed), tick (every second, with the time), day (a new
  // calendar day), stats (new statistics), visible (the page is shown again), start (once,
  // after the first drawing). One part failing leaves the others drawn.
  const parts = [];
  function part(p) { parts.push(p); }
  function each(name, arg) {
    for (const p of parts) {
      if (typeof p[name] !== 'function') continue;
      try { p[name](arg); } catch (e) { if (root.console) root.console.error(e); }
    }
  }

  function fetchStats() {
    return call('getStats').then((s) => {
      if (isObject(s)) { state.stats = s; drawStatus(); each('stats'); }
    }, () => { /* the chip stays without figures */ });
  }

  function redraw() {
    const s = state.settings;
    applyTheme(s.theme);
    applyLanguage(s.language);
    each('draw');
    drawStatus();
  }

  // Texts this script owns are written again in the new language.
  root.addEventListener('vx-lang', () => {
    shownTime = '';
    shownGreeting = '';
    shownStatus = '';
    const now = new Date();
    drawClock(now);
    drawGreeting(now);
    drawDates(now);
    drawStatus();
    if (phrase) $('calliEn').textContent = t(phrase.en);
    for (const el of doc.querySelectorAll('[data-say]')) el.textContent = spoken(el.dataset.say);
    each('lang');
  });

  root.addEventListener('vx-settings', (e) => {
    if (!e || !isObject(e.detail)) return;
    state.settings = Object.assign({}, DEFAULTS, state.settings, e.detail);
    redraw();
  });

  /* The clock runs just after each second boundary; a new calendar day redraws the dates and
   * whatever belongs to the day. */
  let day = '';
  function tick() {
    const now = new Date();
    drawClock(now);
    drawGreeting(now);
    const today = now.toDateString();
    if (today !== day) {
      const first = day === '';
      day = today;
      drawDates(now);
      if (!first) each('day');
    }
    each('tick', now);
    drawStatus();
    root.setTimeout(tick, 1000 - (Date.now() % 1000) + 5);
  }

  doc.addEventListener('visibilitychange', () => {
    if (doc.hidden) return;
    fetchStats();
    each('visible');
  });

  /* ---------- start ---------- */

  const page = {
    state, part, call, save, redraw, applyTheme, applyLanguage, notice, trapTab, say, t, digits, locale,
    compact, timeText, reducedMotion, storageGet, storageSet, isObject, nav, fetchStats,
  };
  root.VXNewTabPage = page;

  // The parts' scripts load after this one: start once the whole page is there.
  const domReady = doc.readyState === 'loading'
    ? new Promise((resolve) => doc.addEventListener('DOMContentLoaded', resolve, { once: true })) : Promise.resolve();
  page.ready = Promise.all([call('getSettings').then((s) => s, () => null), domReady]).then(([s]) => {
    state.settings = Object.assign({}, DEFAULTS, isObject(s) ? s : {});
    // Sample figures must never pass for the real ones.
    $('standaloneNote').hidden = !standalone;
    redraw();
    drawCalligraphy();
    drawMark();
    tick();
    fetchStats();
    root.setInterval(fetchStats, STATS_EVERY_MS);
    each('start');
    state.started = true;
    if (state.settings.editionChosen === false && root.VXWelcome) root.VXWelcome.open();
    else $('searchInput').focus();
  });
})(window);
