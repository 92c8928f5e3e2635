/* The Qur'an reader. The Arabic text is built into the browser (data/quran-ar.json), so every
 * surah reads offline; the translation (English, or Bangla when the interface is in Bangla) and
 * the verse-by-verse recitation come from a public Qur'an service when the machine is online,
 * and the page says so when they cannot. Nothing from the service is trusted as markup: its
 * texts go in as text, and only recitation addresses over https are played. */
(function (root) {
  'use strict';
  const doc = root.document;
  const $ = (id) => doc.getElementById(id);

  const SERVICE = 'https://api.alquran.cloud/v1';
  const BUILT_IN = '/data/quran-ar.json';
  const LAST_KEY = 'vx-quran-last';
  const SURAHS = 114;
  const ARABIC_EDITION = 'quran-uthmani';
  const TRANSLATION = { en: 'en.sahih', bn: 'bn.bengali' };
  const RECITATION = 'ar.alafasy';
  // A service that never answers must not leave the page loading for ever.
  const SERVICE_TIMEOUT_MS = 20000;
  // The host answers at once; a page opened without one should not wait long to start reading.
  const SETTINGS_WAIT_MS = 1500;

  const TEXT = {
    loading: 'Loading…',
    offline: 'No internet connection: showing the Arabic text. The translation and recitation will appear when you are online.',
    noSurah: 'Could not load this surah. Check your internet connection and try again.',
    noList: 'Could not reach the Quran service. Check your internet connection and reload this page.',
    noPlay: 'Could not play the recitation.',
  };

  /* ---------- pure rules ---------- */

  // The surah to open: the one read last, 1 when nothing readable is stored, kept within 1–114.
  function lastSurah(stored) {
    const n = parseInt(stored, 10);
    if (!Number.isFinite(n)) return 1;
    return Math.min(SURAHS, Math.max(1, n));
  }

  function editionsPath(n, lang) {
    return '/surah/' + n + '/editions/' + [ARABIC_EDITION, TRANSLATION[lang === 'bn' ? 'bn' : 'en'], RECITATION].join(',');
  }

  // The `data` of a service reply, or null for anything but code 200 with data.
  function replyData(reply) {
    return reply && typeof reply === 'object' && reply.code === 200 && reply.data != null ? reply.data : null;
  }

  // The three editions of one surah, each a list of verse records, or null.
  function editionsOf(data) {
    if (!Array.isArray(data) || data.length < 3) return null;
    const lists = data.slice(0, 3).map((e) => (e && Array.isArray(e.ayahs) ? e.ayahs : null));
    return lists.every(Boolean) ? lists : null;
  }

  // The built-in text when it is what it claims to be: an object with 114 surahs of verses.
  function builtInText(obj) {
    if (!obj || typeof obj !== 'object' || !Array.isArray(obj.surahs) || obj.surahs.length !== SURAHS) return null;
    return obj.surahs.every((s) => s && Array.isArray(s.ayahs)) ? obj : null;
  }

  const str = (v) => (typeof v === 'string' ? v : '');

  function listFromBuiltIn(q) {
    return q.surahs.map((s, i) => ({
      n: i + 1, name: str(s.name), en: str(s.en), meaning: str(s.meaning), type: str(s.type), count: s.ayahs.length,
    }));
  }

  function listFromService(data) {
    if (!Array.isArray(data)) return null;
    const list = data.filter((s) => s && Number.isInteger(s.number) && s.number >= 1 && s.number <= SURAHS).map((s) => ({
      n: s.number, name: str(s.name), en: str(s.englishName), meaning: str(s.englishNameTranslation),
      type: str(s.revelationType), count: Number.isInteger(s.numberOfAyahs) ? s.numberOfAyahs : 0,
    }));
    return list.length ? list : null;
  }

  // A list of verses from the Arabic (built in, else the service's), with each verse's
  // translation and recitation taken from the editions when those line up verse for verse.
  function versesOf(arabic, editions) {
    if (!Array.isArray(arabic) || !arabic.length) return null;
    const line = (list) => (Array.isArray(list) && list.length === arabic.length ? list : null);
    const tr = editions ? line(editions[1]) : null;
    const au = editions ? line(editions[2]) : null;
    return arabic.map((ar, i) => {
      const audio = au && au[i] && typeof au[i].audio === 'string' && au[i].audio.startsWith('https://') ? au[i].audio : '';
      return { num: i + 1, ar: str(ar), tr: tr && tr[i] ? str(tr[i].text) : '', audio };
    });
  }

  const nextWithAudio = (verses, from) => {
    for (let i = from; i < verses.length; i++) if (verses[i].audio) return i;
    return -1;
  };

  /* ---------- the host ---------- */

  // Outside the browser (a file or a local server while developing) there is no bridge.
  if (!root.VX || typeof root.VX.call !== 'function') {
    root.VX = { call: (cmd) => Promise.resolve(cmd === 'getSettings' ? { theme: 'dark', language: 'en' } : null) };
  }
  function call(cmd, args) {
    try { return Promise.resolve(root.VX.call(cmd, args)); } catch (e) { return Promise.reject(e); }
  }

  const t = (s) => (root.VXI18n && typeof root.VXI18n.t === 'function' ? root.VXI18n.t(s) : s);
  const BN_DIGITS = '০১২৩৪৫৬৭৮৯';
  const digits = (s) => (state.lang === 'bn' ? String(s).replace(/[0-9]/g, (d) => BN_DIGITS[d]) : String(s));

  const reducedMotion = () => {
    try { return !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches); } catch (e) { return false; }
  };

  function getJson(url, opts) {
    if (typeof root.fetch !== 'function') return Promise.reject(new Error('no fetch'));
    const ctl = typeof root.AbortController === 'function' ? new root.AbortController() : null;
    const timer = ctl ? root.setTimeout(() => ctl.abort(), SERVICE_TIMEOUT_MS) : null;
    const init = Object.assign({}, opts, ctl ? { signal: ctl.signal } : {});
    return root.fetch(url, init)
      .then((res) => (res.ok ? res.json() : Promise.reject(new Error('HTTP ' + res.status))))
      .finally(() => { if (timer !== null) root.clearTimeout(timer); });
  }

  /* ---------- state ---------- */

  const state = {
    lang: 'en',
    quran: undefined,     // the built-in text, null when it cannot be read
    list: null,           // surah list entries
    cache: new Map(),     // "n:lang" -> editions
    verses: [],
    current: 0,
    hasEditions: false,
    playing: -1,
    single: false,
    seq: 0,
    playSeq: 0,
  };

  let builtInPromise = null;
  function loadBuiltIn() {
    if (!builtInPromise) {
      builtInPromise = getJson(BUILT_IN).then(builtInText, () => null).then((q) => { state.quran = q; return q; });
    }
    return builtInPromise;
  }

  function fetchEditions(n, lang) {
    const key = n + ':' + lang;
    if (state.cache.has(key)) return Promise.resolve(state.cache.get(key));
    return getJson(SERVICE + editionsPath(n, lang), { cache: 'force-cache' })
      .then((reply) => editionsOf(replyData(reply)), () => null)
      .then((ed) => { if (ed) state.cache.set(key, ed); return ed; });
  }

  /* ---------- status ---------- */

  function setStatus(text, kind) {
    const el = $('status');
    el.textContent = text || '';
    el.className = 'status' + (kind ? ' ' + kind : '');
  }

  /* ---------- the surah list ---------- */

  function entryText(s) {
    return digits(s.n) + '. ' + s.en + ' — ' + s.meaning + ' (' + digits(s.count) + ')';
  }

  function paintList() {
    const sel = $('surahSelect');
    if (!state.list) return;
    Array.from(sel.options).forEach((o, i) => { o.textContent = entryText(state.list[i]); });
  }

  function fillList(list) {
    const sel = $('surahSelect');
    sel.replaceChildren();
    state.list = list;
    if (!list) {
      const o = doc.createElement('option');
      o.textContent = 'Unavailable';
      sel.append(o);
      sel.disabled = true;
      sel.removeAttribute('data-no-i18n');
      return;
    }
    for (const s of list) {
      const o = doc.createElement('option');
      o.value = String(s.n);
      sel.append(o);
    }
    paintList();
    sel.disabled = false;
  }

  function entryOf(n) {
    return (state.list && state.list.find((s) => s.n === n)) || null;
  }

  /* ---------- drawing ---------- */

  function playLabel(v) {
    const here = state.playing >= 0 && state.verses[state.playing] === v;
    return here ? t('Stop') : t('Play');
  }

  function paintHead() {
    const s = entryOf(state.current);
    if (!s) return;
    $('surahTitle').replaceChildren();
    if (s.name) {
      const ar = doc.createElement('span');
      ar.className = 'surah-ar';
      ar.lang = 'ar';
      ar.dir = 'rtl';
      ar.textContent = s.name;
      $('surahTitle').append(ar, ' · ');
    }
    $('surahTitle').append(s.en || String(s.n));
    const type = s.type === 'Meccan' || s.type === 'Medinan' ? t(s.type) : s.type;
    const count = state.verses.length || s.count;
    $('surahLine').textContent = [t(s.meaning), digits(count) + ' ' + t('ayahs'), type].filter(Boolean).join(' · ');
    const idx = state.list ? state.list.indexOf(s) : -1;
    const prev = idx > 0 ? state.list[idx - 1] : null;
    const next = idx >= 0 && idx < state.list.length - 1 ? state.list[idx + 1] : null;
    $('prevSurah').disabled = !prev;
    $('nextSurah').disabled = !next;
    $('pager').hidden = !prev && !next;
    $('pagerPrev').hidden = !prev;
    $('pagerNext').hidden = !next;
    if (prev) $('pagerPrev').textContent = '← ' + digits(prev.n) + '. ' + prev.en;
    if (next) $('pagerNext').textContent = digits(next.n) + '. ' + next.en + ' →';
  }

  function paintButtons() {
    const items = $('verses').children;
    state.verses.forEach((v, i) => {
      const b = items[i] && items[i].querySelector('.play');
      if (!b) return;
      b.textContent = playLabel(v);
      b.setAttribute('aria-label', playLabel(v) + ' · ' + digits(state.current + ':' + v.num));
    });
    $('playAllText').textContent = state.playing >= 0 ? t('Stop') : t('Play surah');
    $('playAll').classList.toggle('stop', state.playing >= 0);
  }

  function verseItem(v) {
    const li = doc.createElement('li');
    li.className = 'verse';
    li.id = 'ayah-' + v.num;
    const head = doc.createElement('div');
    head.className = 'verse-head';
    const ref = doc.createElement('span');
    ref.className = 'verse-ref';
    ref.setAttribute('data-no-i18n', '');
    ref.textContent = digits(state.current + ':' + v.num);
    head.append(ref);
    const ar = doc.createElement('p');
    ar.className = 'verse-ar';
    ar.lang = 'ar';
    ar.dir = 'rtl';
    ar.textContent = v.ar;
    li.append(head, ar);
    addExtras(li, v);
    return li;
  }

  // The online parts of a verse: its Play button and its translation.
  function addExtras(li, v) {
    const head = li.querySelector('.verse-head');
    if (v.audio && !head.querySelector('.play')) {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'btn play';
      b.setAttribute('data-no-i18n', '');
      b.addEventListener('click', () => {
        const i = state.verses.indexOf(v);
        if (state.playing === i) stop(); else play(i, true);
      });
      head.append(b);
    }
    if (v.tr && !li.querySelector('.verse-tr')) {
      const p = doc.createElement('p');
      p.className = 'verse-tr';
      p.lang = state.lang;
      p.setAttribute('data-no-i18n', '');
      p.textContent = v.tr;
      li.append(p);
    }
  }

  function drawSurah(n, verses) {
    state.verses = verses;
    const basmala = $('basmala');
    const opening = state.quran && state.quran.surahs[0].ayahs[0];
    // Every surah but the first (whose first verse it is) and the ninth opens with it.
    basmala.hidden = !(opening && n !== 1 && n !== 9);
    basmala.textContent = basmala.hidden ? '' : opening;
    const list = $('verses');
    list.replaceChildren(...verses.map(verseItem));
    paintHead();
    paintButtons();
    $('surah').setAttribute('aria-busy', 'false');
    root.scrollTo(0, 0);
  }

  function enrich(editions) {
    const fresh = versesOf(state.verses.map((v) => v.ar), editions);
    if (!fresh) return;
    const items = $('verses').children;
    fresh.forEach((v, i) => {
      state.verses[i].tr = v.tr;
      state.verses[i].audio = v.audio;
      if (items[i]) addExtras(items[i], state.verses[i]);
    });
    paintButtons();
  }

  function finish(editions) {
    state.hasEditions = !!editions;
    setStatus(editions ? '' : TEXT.offline, editions ? '' : 'note');
    $('playAll').disabled = nextWithAudio(state.verses, 0) < 0;
  }

  /* ---------- loading a surah ---------- */

  function loadSurah(n) {
    const seq = ++state.seq;
    stop();
    state.current = n;
    setStatus(TEXT.loading);
    $('playAll').disabled = true;
    $('surah').setAttribute('aria-busy', 'true');
    const sel = $('surahSelect');
    if (sel.value !== String(n)) sel.value = String(n);
    const built = state.quran ? state.quran.surahs[n - 1] : null;
    // The built-in Arabic shows at once; the translation and recitation join it when they come.
    if (built) drawSurah(n, versesOf(built.ayahs, null));
    else { $('verses').replaceChildren(); $('basmala').hidden = true; paintHead(); }
    return fetchEditions(n, state.lang).then((editions) => {
      if (seq !== state.seq) return;
      if (built) {
        if (editions) enrich(editions);
      } else {
        const verses = editions ? versesOf(editions[0].map((a) => str(a && a.text)), editions) : null;
        if (!verses) {
          $('surah').setAttribute('aria-busy', 'false');
          setStatus(TEXT.noSurah, 'error');
          return;
        }
        drawSurah(n, verses);
      }
      finish(editions);
      try { root.localStorage.setItem(LAST_KEY, String(n)); } catch (e) { /* private storage */ }
    });
  }

  // Back online: bring the translation and recitation to the surah being read, in place.
  function retryEditions() {
    if (state.hasEditions || !state.current || !state.verses.length) return;
    const seq = state.seq;
    fetchEditions(state.current, state.lang).then((editions) => {
      if (seq !== state.seq || !editions) return;
      enrich(editions);
      finish(editions);
    });
  }

  /* ---------- recitation ---------- */

  const audio = $('audio');

  function highlight(i) {
    const items = $('verses').children;
    for (const li of items) li.classList.remove('playing');
    const li = i >= 0 ? items[i] : null;
    if (!li) return;
    li.classList.add('playing');
    try { li.scrollIntoView({ behavior: reducedMotion() ? 'auto' : 'smooth', block: 'center' }); } catch (e) { /* old engines */ }
  }

  function play(i, single) {
    const v = state.verses[i];
    if (!v || !v.audio) { stop(); return; }
    const token = ++state.playSeq;
    state.playing = i;
    state.single = !!single;
    highlight(i);
    paintButtons();
    if (state.hasEditions) setStatus('');
    audio.src = v.audio;
    let started;
    try { started = audio.play(); } catch (e) { started = Promise.reject(e); }
    Promise.resolve(started).catch(() => {
      if (token === state.playSeq) failPlay();
    });
  }

  function stop() {
    state.playSeq++;
    const was = state.playing;
    state.playing = -1;
    state.single = false;
    try { audio.pause(); } catch (e) { /* nothing playing */ }
    if (was >= 0) highlight(-1);
    paintButtons();
  }

  function failPlay() {
    stop();
    setStatus(TEXT.noPlay, 'error');
  }

  audio.addEventListener('ended', () => {
    if (state.playing < 0) return;
    const next = state.single ? -1 : nextWithAudio(state.verses, state.playing + 1);
    if (next < 0) stop(); else play(next, false);
  });
  audio.addEventListener('error', () => { if (state.playing >= 0) failPlay(); });

  $('playAll').addEventListener('click', () => {
    if (state.playing >= 0) { stop(); return; }
    const first = nextWithAudio(state.verses, 0);
    if (first >= 0) play(first, false);
  });

  /* ---------- choosing ---------- */

  function step(by) {
    if (!state.list) return;
    const idx = state.list.findIndex((s) => s.n === state.current);
    const next = state.list[idx + by];
    if (next) loadSurah(next.n);
  }

  $('surahSelect').addEventListener('change', (e) => {
    const n = parseInt(e.target.value, 10);
    if (n >= 1 && n <= SURAHS) loadSurah(n);
  });
  $('prevSurah').addEventListener('click', () => step(-1));
  $('nextSurah').addEventListener('click', () => step(1));
  $('pagerPrev').addEventListener('click', () => { step(-1); $('verses').focus({ preventScroll: true }); });
  $('pagerNext').addEventListener('click', () => { step(1); $('verses').focus({ preventScroll: true }); });
  root.addEventListener('online', retryEditions);

  /* ---------- theme and language ---------- */

  function applyTheme(theme) {
    doc.documentElement.dataset.theme = theme === 'light' ? 'light' : 'dark';
  }

  // The language script loads after this one; a language that arrives before it waits for it.
  let wantLang = null;
  function applyLanguage(lang) {
    if (typeof lang !== 'string') return;
    // The Bengali faces start loading with the language, so the first Bangla digits of the
    // list and the verse numbers do not show as empty boxes while they arrive.
    if (lang === 'bn' && wantLang !== 'bn' && doc.fonts && typeof doc.fonts.load === 'function') {
      for (const w of ['400', '600']) doc.fonts.load(w + ' 1em "Noto Sans Bengali"', '০').catch(() => {});
    }
    wantLang = lang;
    if (root.VXI18n && typeof root.VXI18n.apply === 'function') root.VXI18n.apply(lang);
    const l = lang === 'bn' ? 'bn' : 'en';
    if (l === state.lang) return;
    state.lang = l;
    // Another translation: what was fetched for the old language is of no use now.
    state.cache.clear();
    if (state.current && state.list) loadSurah(state.current);
  }
  doc.addEventListener('DOMContentLoaded', () => { if (wantLang) applyLanguage(wantLang); });

  function applySettings(s) {
    if (!s || typeof s !== 'object') return;
    applyTheme(s.theme);
    applyLanguage(s.language);
  }

  root.addEventListener('vx-settings', (e) => { if (e && e.detail) applySettings(e.detail); });
  root.addEventListener('vx-lang', () => { paintList(); paintHead(); paintButtons(); });

  /* ---------- start ---------- */

  function start() {
    const asked = call('getSettings').catch(() => null);
    const settings = Promise.race([asked, new Promise((resolve) => root.setTimeout(() => resolve(undefined), SETTINGS_WAIT_MS))]);
    return Promise.all([settings, loadBuiltIn()]).then(([s, q]) => {
      // A host slower than the wait still gets its theme and language applied when it answers.
      if (s === undefined) asked.then(applySettings); else applySettings(s);
      if (q) return listFromBuiltIn(q);
      return getJson(SERVICE + '/surah', { cache: 'force-cache' }).then((r) => listFromService(replyData(r)), () => null);
    }).then((list) => {
      fillList(list);
      if (!list) {
        $('surah').setAttribute('aria-busy', 'false');
        setStatus(TEXT.noList, 'error');
        return null;
      }
      let stored = null;
      try { stored = root.localStorage.getItem(LAST_KEY); } catch (e) { stored = null; }
      const want = lastSurah(stored);
      return loadSurah(entryOf(want) ? want : list[0].n);
    });
  }

  const ready = start();

  root.VXQuran = {
    SERVICE, lastSurah, editionsPath, replyData, editionsOf, builtInText, listFromService, versesOf,
    ready, state, loadSurah, stop,
  };
})(window);
