/* The new tab page: the safe search box, shortcut tiles, the clock with its greeting and dates,
 * a line of calligraphy, and the cards of the day (prayer times, verse, qibla, Ramadan, dhikr,
 * Islamic calendar, privacy report). It talks to the host only through VX.call and the
 * vx-settings event; every call is wrapped so that a host that fails or never answers leaves
 * a working page (the defaults, the local change, a chip without figures). The rules it draws
 * with live in newtab-rules.js; the first-run welcome in newtab-welcome.js. */
(function (root) {
  'use strict';
  const doc = root.document;
  const R = root.VXNewTab;
  const $ = (id) => doc.getElementById(id);

  const DEFAULTS = Object.freeze({ searchEngine: 'google', showPrayer: true, showAyah: true, quickLinks: [], prayer: {} });
  const STATS_EVERY_MS = 30000;
  const NOTICE_MS = 3000;
  const COUNT_UP_MS = 700;
  const NEWTAB = Object.freeze({ privacy: 'vx-nt-privacy', group: 'vx-nt-group', calligraphy: 'vx-nt-cal' });
  const GROUPS = ['all', 'prayer', 'quran', 'qibla', 'ramadan', 'dhikr', 'calendar', 'privacy'];
  const TYPING = ['Search safely or type a URL', 'Tafsir of Surah Al-Kahf', 'Halal recipes for iftar', 'Learn something beneficial today',
    'Seerah of the Prophet ﷺ', 'Islamic stories for kids', 'Nearest masjid'];
  const WORD_NOTICE = 'That word is not allowed. Guard your tongue as you guard your gaze.';

  /* ---------- the host ---------- */

  // Opened outside the browser (a file or a local server while developing) there is no bridge:
  // an in-memory stand-in answers with sample data so the whole page can be looked at.
  if (!root.VX || typeof root.VX.call !== 'function') {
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

  // Writes an English text in the page's language and remembers it, so a language switch can
  // write it again.
  function say(el, english) {
    if (!el) return;
    if (english) el.dataset.say = english; else delete el.dataset.say;
    el.textContent = english ? t(english) : '';
  }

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
    period: storageGet(NEWTAB.privacy) === 'all' ? 'all' : 'today',
    group: GROUPS.includes(storageGet(NEWTAB.group)) ? storageGet(NEWTAB.group) : 'all',
    links: [],
    linksKey: null,
    next: null,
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

  /* ---------- search ---------- */

  const input = $('searchInput');

  function engineBadge(key, big) {
    const e = R.ENGINES[key];
    const wrap = doc.createElement('span');
    wrap.className = 'engine-badge' + (big ? ' big' : '');
    const letter = doc.createElement('span');
    letter.className = 'engine-letter';
    letter.textContent = e.letter;
    letter.style.color = e.color;
    const img = doc.createElement('img');
    img.alt = '';
    img.className = 'engine-img';
    img.addEventListener('load', () => { if (img.naturalWidth >= 2) wrap.classList.add('has-img'); else img.remove(); });
    img.addEventListener('error', () => img.remove());
    img.src = '/icons/engines/' + key + '.png';
    wrap.append(letter, img);
    return wrap;
  }

  const menu = $('engineMenu');
  const engineBtn = $('engineBtn');

  function buildMenu() {
    for (const key of R.ENGINE_KEYS) {
      const item = doc.createElement('button');
      item.type = 'button';
      item.className = 'engine-item';
      item.setAttribute('role', 'menuitemradio');
      item.tabIndex = -1;
      item.dataset.engine = key;
      const words = doc.createElement('span');
      words.className = 'engine-words';
      const name = doc.createElement('b');
      name.textContent = R.ENGINES[key].name;
      const safe = doc.createElement('small');
      safe.textContent = 'Safe search on';
      words.append(name, safe);
      item.append(engineBadge(key), words);
      item.addEventListener('click', () => chooseEngine(key));
      menu.append(item);
    }
  }

  function drawEngine() {
    const key = R.engineKey(state.settings.searchEngine);
    const e = R.ENGINES[key];
    if (engineBtn.dataset.engine !== key) {
      engineBtn.dataset.engine = key;
      $('engineIcon').replaceChildren(engineBadge(key, true));
    }
    engineBtn.setAttribute('aria-label', t('Search engine') + ': ' + e.name);
    engineBtn.title = e.name;
    for (const item of menu.children) item.setAttribute('aria-checked', String(item.dataset.engine === key));
    $('searchNote').textContent = t('SafeSearch enforced on') + ' ' + e.name;
  }

  const menuItems = () => Array.from(menu.children);

  function openMenu() {
    menu.hidden = false;
    engineBtn.setAttribute('aria-expanded', 'true');
    const checked = menuItems().find((i) => i.getAttribute('aria-checked') === 'true') || menuItems()[0];
    checked.focus();
  }

  function closeMenu(focusButton) {
    if (menu.hidden) return;
    menu.hidden = true;
    engineBtn.setAttribute('aria-expanded', 'false');
    if (focusButton) engineBtn.focus();
  }

  function chooseEngine(key) {
    closeMenu(true);
    if (R.engineKey(state.settings.searchEngine) === key) return;
    save({ searchEngine: key });
    drawEngine();
  }

  engineBtn.addEventListener('click', () => { if (menu.hidden) openMenu(); else closeMenu(false); });
  engineBtn.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') { e.preventDefault(); openMenu(); }
  });
  menu.addEventListener('keydown', (e) => {
    const items = menuItems();
    const i = items.indexOf(doc.activeElement);
    let to = -1;
    if (e.key === 'ArrowDown') to = (i + 1) % items.length;
    else if (e.key === 'ArrowUp') to = (i - 1 + items.length) % items.length;
    else if (e.key === 'Home') to = 0;
    else if (e.key === 'End') to = items.length - 1;
    else if (e.key === 'Escape') { e.preventDefault(); closeMenu(true); return; }
    else if (e.key === 'Tab') { closeMenu(false); return; }
    if (to >= 0) { e.preventDefault(); items[to].focus(); }
  });
  doc.addEventListener('click', (e) => {
    if (!menu.hidden && !menu.contains(e.target) && !engineBtn.contains(e.target)) closeMenu(false);
  });

  $('searchForm').addEventListener('submit', (e) => {
    e.preventDefault();
    const text = input.value.trim();
    if (!text) return;
    const W = root.VXWords;
    if (state.settings.filterWords !== false && W && typeof W.bad === 'function' && W.bad(text, false).length) {
      input.value = W.clean(input.value, false);
      input.dispatchEvent(new root.Event('input', { bubbles: true }));
      notice(WORD_NOTICE);
      return;
    }
    nav.go(R.addressOf(text) || R.searchUrl(state.settings.searchEngine, text));
  });

  const isField = (el) => !!el && (el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName));
  doc.addEventListener('keydown', (e) => {
    if (e.key !== '/' || e.ctrlKey || e.metaKey || e.altKey || isField(e.target)) return;
    if (!$('welcome').hidden || !$('linkDialog').hidden) return;
    e.preventDefault();
    input.focus();
  });

  input.addEventListener('input', () => input.parentElement.classList.toggle('has-text', input.value !== ''));

  /* A faint phrase typed out behind the caret while the box is empty; it only ever runs with
   * motion allowed, and never while the box has text or the page is hidden. */
  function startTyping() {
    if (reducedMotion()) return;
    const ghost = $('searchGhost');
    const field = input.parentElement;
    const wait = (ms) => new Promise((r) => root.setTimeout(r, ms));
    const busy = () => input.value !== '' || doc.hidden;
    let i = 0;
    (async () => {
      await wait(700);
      for (;;) {
        while (busy()) await wait(400);
        field.classList.add('ghosting');
        ghost.classList.remove('lift');
        ghost.textContent = '';
        let cut = false;
        for (const ch of Array.from(t(TYPING[i % TYPING.length]))) {
          if (busy()) { cut = true; break; }
          ghost.textContent += ch;
          await wait(45 + Math.random() * 70 + (ch === ' ' ? 60 : 0));
        }
        if (!cut) {
          await wait(2200);
          ghost.classList.add('lift');
          await wait(420);
          i++;
        }
        ghost.textContent = '';
        ghost.classList.remove('lift');
        if (!cut) await wait(480);
      }
    })();
  }

  /* ---------- shortcuts ---------- */

  function tileIcon(link) {
    const host = R.stripWww(R.hostOf(link.url)).toLowerCase();
    const box = doc.createElement('span');
    box.className = 'tile-icon';
    box.style.setProperty('--tile-bg', 'hsl(' + R.hostHue(host) + ' 52% 42%)');
    const letter = doc.createElement('span');
    letter.className = 'tile-letter';
    letter.textContent = R.tileLetter(link);
    box.append(letter);
    if (host) {
      const img = doc.createElement('img');
      img.alt = '';
      img.className = 'tile-img';
      // Narrower than 2 pixels is a placeholder, not an icon.
      img.addEventListener('load', () => { if (img.naturalWidth >= 2) box.classList.add('has-img'); else img.remove(); });
      img.addEventListener('error', () => img.remove());
      img.src = '/favicon/' + encodeURIComponent(host);
      box.append(img);
    }
    return box;
  }

  function tileItem(link, index) {
    const name = R.tileName(link);
    const li = doc.createElement('li');
    li.className = 'tile';
    const a = doc.createElement('a');
    a.className = 'tile-link';
    a.href = link.url;
    a.title = name + '\n' + link.url;
    const label = doc.createElement('span');
    label.className = 'tile-name';
    label.textContent = name;
    a.append(tileIcon(link), label);
    const remove = doc.createElement('button');
    remove.type = 'button';
    remove.className = 'tile-remove';
    remove.textContent = '×';
    remove.dataset.name = name;
    remove.setAttribute('aria-label', t('Remove') + ' ' + name);
    remove.title = t('Remove') + ' ' + name;
    remove.addEventListener('click', () => removeLink(index));
    li.append(a, remove);
    return li;
  }

  function drawTiles(force, fresh) {
    const links = R.shortcuts(state.settings.quickLinks);
    const key = JSON.stringify(links);
    if (!force && key === state.linksKey) return;
    state.links = links;
    state.linksKey = key;
    const list = $('tiles');
    list.replaceChildren(...links.map(tileItem));
    if (fresh !== undefined && list.children[fresh]) list.children[fresh].classList.add('new');
    if (links.length < R.MAX_LINKS) {
      const li = doc.createElement('li');
      li.className = 'tile tile-add';
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'tile-link';
      b.id = 'addTile';
      const icon = doc.createElement('span');
      icon.className = 'tile-icon plus';
      icon.setAttribute('aria-hidden', 'true');
      icon.textContent = '+';
      const label = doc.createElement('span');
      label.className = 'tile-name';
      label.textContent = 'Add shortcut';
      b.append(icon, label);
      b.addEventListener('click', openLinkDialog);
      li.append(b);
      list.append(li);
    }
    // Lets the family DNS check look the shortcut sites up before they are opened.
    call('prewarm', { urls: links.map((l) => l.url) }).catch(() => {});
  }

  function removeLink(index) {
    const links = state.links.filter((_, i) => i !== index);
    save({ quickLinks: links });
    drawTiles(true);
    const items = $('tiles').querySelectorAll('.tile-link');
    const next = items[Math.min(index, items.length - 1)];
    if (next) next.focus();
  }

  /* Add-shortcut dialog. */
  const dialog = $('linkDialog');
  let dialogReturn = null;

  function openLinkDialog() {
    dialogReturn = doc.activeElement;
    $('linkName').value = '';
    $('linkUrl').value = '';
    $('linkError').textContent = '';
    dialog.hidden = false;
    $('linkName').focus();
  }

  function closeLinkDialog() {
    dialog.hidden = true;
    if (dialogReturn && dialogReturn.isConnected) dialogReturn.focus(); else input.focus();
  }

  $('linkForm').addEventListener('submit', (e) => {
    e.preventDefault();
    const made = R.newShortcut($('linkName').value, $('linkUrl').value);
    if (made.error) {
      $('linkError').textContent = made.error === 'example'
        ? t('Enter a valid address, like') + ' ' + R.EXAMPLE_SITE : t('That address is not valid.');
      $('linkUrl').focus();
      return;
    }
    const links = state.links.concat([made.link]).slice(0, R.MAX_LINKS);
    save({ quickLinks: links });
    drawTiles(true, links.length - 1);
    dialog.hidden = true;
    const added = $('tiles').querySelectorAll('.tile-link')[links.length - 1];
    if (added) added.focus();
  });
  $('linkCancel').addEventListener('click', closeLinkDialog);
  dialog.addEventListener('click', (e) => { if (e.target === dialog) closeLinkDialog(); });
  dialog.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') { e.preventDefault(); closeLinkDialog(); return; }
    trapTab(e, dialog);
  });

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

  /* ---------- prayer card ---------- */

  const noonOf = (d, offset) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + offset, 12);

  function timeText(ms) {
    try { return new Date(ms).toLocaleTimeString(locale(), { hour: 'numeric', minute: '2-digit' }); } catch (e) { return ''; }
  }

  function placeOf(P) {
    const p = isObject(state.settings.prayer) ? state.settings.prayer : {};
    return { p, place: P.place(p.lat, p.lng) };
  }

  function drawPrayer() {
    state.next = null;
    const card = $('prayerCard');
    const P = root.VXPrayer;
    const on = state.settings.showPrayer !== false && !!P;
    card.hidden = !on;
    if (!on) { drawNextChip(); return; }
    const { p, place } = placeOf(P);
    const method = P.methodOf(p.method);
    $('prayerEmpty').hidden = !!place;
    $('prayerTimes').hidden = !place;
    if (!place) {
      $('prayerSub').textContent = t(method.name);
      $('prayerSub').title = '';
      drawNextChip();
      return;
    }
    const city = typeof p.city === 'string' ? p.city.trim() : '';
    const where = city || digits(place.lat.toFixed(2)) + '°, ' + digits(place.lng.toFixed(2)) + '°';
    $('prayerSub').textContent = where + ' · ' + (p.asr === 'hanafi' ? t('Hanafi Asr') : t(method.name.split(',')[0]));
    $('prayerSub').title = t(method.name);
    const now = new Date();
    const opts = { method: p.method, asr: p.asr };
    const times = [-1, 0, 1].map((o) => P.times(noonOf(now, o), place.lat, place.lng, opts));
    const next = times[1] ? R.nextPrayer(now.getTime(), times[0], times[1], times[2]) : null;
    state.next = next;
    const list = $('prayerList');
    list.replaceChildren();
    if (times[1]) {
      for (const k of P.ORDER) {
        const li = doc.createElement('li');
        const ms = times[1][k].getTime();
        li.className = 'prayer-row' + (ms <= now.getTime() ? ' past' : '') +
          (next && next.day === 'today' && next.key === k ? ' next' : '') + (k === 'sunrise' ? ' sunrise' : '');
        const name = doc.createElement('span');
        name.className = 'prayer-name';
        name.textContent = t(P.NAMES[k]);
        const ar = doc.createElement('span');
        ar.className = 'prayer-ar';
        ar.lang = 'ar';
        ar.textContent = P.NAMES_AR[k];
        const time = doc.createElement('time');
        time.className = 'prayer-time';
        time.dateTime = new Date(ms).toISOString();
        time.textContent = timeText(ms);
        li.append(name, ar, time);
        list.append(li);
      }
    }
    if (next) {
      const label = t(P.NAMES[next.key]) + (next.day === 'tomorrow' ? ' ' + t('(tomorrow)') : '') + ' ' + t('in');
      $('prayerNextLabel').textContent = label;
    }
    $('prayerNextLabel').parentElement.hidden = !next;
    $('prayerBar').parentElement.hidden = !next;
    countPrayer();
  }

  function drawNextChip() {
    const chip = $('nextChip');
    const n = state.next;
    chip.hidden = !n || $('prayerCard').hidden;
    if (chip.hidden) return;
    $('nextChipLabel').textContent = $('prayerNextLabel').textContent;
    $('nextChipTime').textContent = $('prayerCountdown').textContent;
  }

  // Runs every second from the clock.
  function countPrayer() {
    const n = state.next;
    if (n) {
      const now = Date.now();
      if (n.at - now <= 0) { drawPrayer(); return; }
      $('prayerCountdown').textContent = digits(R.countdown(n.at - now));
      $('prayerBar').style.width = (R.progress(n, now) * 100).toFixed(2) + '%';
    }
    drawNextChip();
  }

  /* Where the page is, asked once from the engine's geolocation; saves the place rounded to
   * four decimals. Answers 'ok', 'denied', 'failed' or 'unavailable'. */
  function locate() {
    const geo = root.navigator && root.navigator.geolocation;
    if (!geo || typeof geo.getCurrentPosition !== 'function') return Promise.resolve('unavailable');
    return new Promise((resolve) => {
      try {
        geo.getCurrentPosition((pos) => {
          const round = (v) => Math.round(v * 1e4) / 1e4;
          const lat = round(pos.coords.latitude);
          const lng = round(pos.coords.longitude);
          const before = isObject(state.settings.prayer) ? state.settings.prayer : {};
          // A city name belonged to the place before; it would mislabel this one.
          save({ prayer: Object.assign({}, before, { lat, lng, city: '' }) });
          redraw();
          resolve('ok');
        }, (err) => resolve(err && err.code === 1 ? 'denied' : 'failed'),
        { enableHighAccuracy: false, timeout: 15000, maximumAge: 600000 });
      } catch (e) {
        resolve('unavailable');
      }
    });
  }

  const LOCATE_SAYS = {
    denied: 'Permission denied — enter your location in settings instead.',
    failed: 'Could not detect your location. Try again or enter it in settings.',
    unavailable: 'Location is not available. Enter it in settings.',
  };

  $('locateBtn').addEventListener('click', () => {
    const btn = $('locateBtn');
    btn.disabled = true;
    say($('locateMsg'), 'Detecting your location…');
    locate().then((r) => {
      btn.disabled = false;
      say($('locateMsg'), r === 'ok' ? '' : LOCATE_SAYS[r]);
    });
  });

  /* ---------- verse of the day ---------- */

  function drawVerse() {
    const card = $('verseCard');
    card.hidden = state.settings.showAyah === false;
    const v = R.VERSES[R.verseIndex(new Date())];
    $('verseAr').textContent = v.ar;
    $('verseEn').textContent = '“' + t(v.en) + '”';
    $('verseRef').textContent = t("Qur'an") + ' ' + digits(v.ref);
    $('verseRef').href = '/pages/quran.html';
    $('verseRef').dataset.ref = v.ref;
  }

  /* ---------- status chip ---------- */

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

  /* ---------- privacy report ---------- */

  const tiles = new Map();
  function buildPrivacy() {
    const list = $('privTiles');
    for (const [key, label] of R.TILES) {
      const li = doc.createElement('li');
      li.className = 'priv-tile zero';
      li.dataset.key = key;
      const value = doc.createElement('b');
      value.className = 'priv-value';
      value.textContent = digits(0);
      const name = doc.createElement('span');
      name.className = 'priv-label';
      name.dataset.label = label;
      li.append(value, name);
      list.append(li);
      tiles.set(key, { li, value, name, shown: 0, frame: 0 });
    }
  }

  const easeOutCubic = (x) => 1 - Math.pow(1 - x, 3);

  function countTo(tile, target) {
    if (tile.frame) root.cancelAnimationFrame(tile.frame);
    tile.frame = 0;
    const from = tile.shown;
    tile.li.classList.toggle('zero', target === 0);
    if (from === target || reducedMotion() || typeof root.requestAnimationFrame !== 'function') {
      tile.shown = target;
      tile.value.textContent = compact(target);
      return;
    }
    const start = Date.now();
    const step = () => {
      const x = Math.min(1, (Date.now() - start) / COUNT_UP_MS);
      tile.shown = Math.round(from + (target - from) * easeOutCubic(x));
      tile.value.textContent = compact(tile.shown);
      tile.frame = x < 1 ? root.requestAnimationFrame(step) : 0;
      if (x >= 1) tile.shown = target;
    };
    step();
  }

  function drawPrivacy() {
    const f = R.figures(state.stats, state.period);
    for (const [key, tile] of tiles) {
      tile.name.textContent = t(tile.name.dataset.label);
      countTo(tile, f[key]);
    }
    $('privToday').setAttribute('aria-pressed', String(state.period === 'today'));
    $('privAll').setAttribute('aria-pressed', String(state.period === 'all'));
    say($('privacySub'), state.period === 'today' ? 'What Mirevo stopped for you today' : 'What Mirevo has stopped for you so far');
    say($('privacyFoot'), state.settings.enabled === false
      ? 'The image filter is off; site, ad and tracker protection still work.'
      : 'Everything here was worked out on this PC. Nothing is sent anywhere.');
  }

  for (const b of [$('privToday'), $('privAll')]) {
    b.addEventListener('click', () => {
      state.period = b.dataset.period;
      storageSet(NEWTAB.privacy, state.period);
      drawPrivacy();
    });
  }

  function fetchStats() {
    return call('getStats').then((s) => {
      if (isObject(s)) { state.stats = s; drawStatus(); drawPrivacy(); }
    }, () => { /* the chip stays without figures */ });
  }

  /* ---------- pills and cards ---------- */

  const cards = () => Array.from($('cards').children);
  const pills = () => Array.from($('pills').querySelectorAll('.pill'));

  function moveGlide() {
    const pill = pills().find((p) => p.getAttribute('aria-pressed') === 'true');
    const glide = $('pillGlide');
    if (!pill) return;
    glide.style.width = pill.offsetWidth + 'px';
    glide.style.transform = 'translateX(' + pill.offsetLeft + 'px)';
  }

  // A pill whose cards are all hidden (no location, no Hijri calendar, switched off) goes too;
  // while it is gone the page shows every card.
  function syncGroups() {
    const shown = new Set(cards().filter((c) => !c.hidden).map((c) => c.dataset.group));
    for (const p of pills()) p.hidden = p.dataset.group !== 'all' && !shown.has(p.dataset.group);
    const group = state.group === 'all' || shown.has(state.group) ? state.group : 'all';
    for (const p of pills()) p.setAttribute('aria-pressed', String(p.dataset.group === group));
    for (const c of cards()) c.classList.toggle('filtered-out', group !== 'all' && c.dataset.group !== group);
    $('cards').classList.toggle('single', group !== 'all');
    moveGlide();
  }

  for (const p of pills()) {
    p.addEventListener('click', () => {
      state.group = p.dataset.group;
      storageSet(NEWTAB.group, state.group);
      syncGroups();
      for (const c of cards()) if (!c.classList.contains('filtered-out')) c.classList.add('in');
    });
  }

  /* Cards rise into view as they scroll in, a batch one after another; whatever is still
   * above the fold after 2.5 s is shown anyway. */
  function setUpEntrance() {
    const all = cards();
    if (reducedMotion() || typeof root.IntersectionObserver !== 'function') {
      all.forEach((c) => c.classList.add('in'));
      return;
    }
    doc.documentElement.classList.add('rise');
    let stagger = 0;
    let resetTimer = null;
    const io = new root.IntersectionObserver((entries) => {
      for (const e of entries) {
        if (!e.isIntersecting) continue;
        io.unobserve(e.target);
        const delay = stagger++ * 70;
        root.setTimeout(() => e.target.classList.add('in'), delay);
        root.clearTimeout(resetTimer);
        resetTimer = root.setTimeout(() => { stagger = 0; }, 120);
      }
    }, { threshold: 0.08 });
    all.forEach((c) => io.observe(c));
    root.setTimeout(() => {
      for (const c of all) if (c.getBoundingClientRect().top < root.innerHeight) c.classList.add('in');
    }, 2500);
  }

  // The hovered tile or card carries the pointer position for its spotlight.
  doc.addEventListener('pointermove', (e) => {
    const el = e.target && e.target.closest ? e.target.closest('.tile, .card') : null;
    if (!el) return;
    const r = el.getBoundingClientRect();
    el.style.setProperty('--mx', (e.clientX - r.left) + 'px');
    el.style.setProperty('--my', (e.clientY - r.top) + 'px');
  });

  /* ---------- calligraphy and the mark ---------- */

  let phrase = null;
  function drawCalligraphy() {
    const C = root.VXCalligraphy;
    if (!C) { $('calli').hidden = true; return; }
    phrase = C.next(NEWTAB.calligraphy);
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

  /* ---------- drawing everything ---------- */

  function redraw() {
    const s = state.settings;
    applyTheme(s.theme);
    applyLanguage(s.language);
    drawEngine();
    drawTiles(false);
    drawPrayer();
    drawVerse();
    drawStatus();
    drawPrivacy();
    if (root.VXWorship) { try { root.VXWorship.update(s); } catch (e) { /* the cards keep their last drawing */ } }
    syncGroups();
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
    drawEngine();
    drawTiles(true);
    drawPrayer();
    drawVerse();
    drawStatus();
    drawPrivacy();
    if (phrase) $('calliEn').textContent = t(phrase.en);
    for (const el of doc.querySelectorAll('[data-say]')) el.textContent = t(el.dataset.say);
    for (const b of doc.querySelectorAll('.tile-remove')) {
      b.setAttribute('aria-label', t('Remove') + ' ' + b.dataset.name);
      b.title = t('Remove') + ' ' + b.dataset.name;
    }
    moveGlide();
  });

  root.addEventListener('vx-settings', (e) => {
    if (!e || !isObject(e.detail)) return;
    state.settings = Object.assign({}, DEFAULTS, state.settings, e.detail);
    redraw();
  });

  /* The clock runs just after each second boundary; a new calendar day redraws the dates,
   * the verse and the prayer card. */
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
      if (!first) { drawVerse(); drawPrayer(); }
    }
    countPrayer();
    drawStatus();
    root.setTimeout(tick, 1000 - (Date.now() % 1000) + 5);
  }

  doc.addEventListener('visibilitychange', () => {
    if (doc.hidden) return;
    fetchStats();
    drawPrayer();
  });
  // The highlight follows its pill when the pills change size (fonts arriving, a language).
  if (typeof root.ResizeObserver === 'function') {
    const ro = new root.ResizeObserver(moveGlide);
    pills().forEach((p) => ro.observe(p));
    ro.observe($('pills'));
  }
  root.addEventListener('resize', moveGlide);

  /* ---------- start ---------- */

  buildMenu();
  buildPrivacy();
  new root.MutationObserver(syncGroups).observe($('cards'), { attributes: true, attributeFilter: ['hidden'], subtree: true });

  // The welcome's script loads after this one: start once the whole page is there.
  const domReady = doc.readyState === 'loading'
    ? new Promise((resolve) => doc.addEventListener('DOMContentLoaded', resolve, { once: true })) : Promise.resolve();
  const ready = Promise.all([call('getSettings').then((s) => s, () => null), domReady]).then(([s]) => {
    state.settings = Object.assign({}, DEFAULTS, isObject(s) ? s : {});
    redraw();
    if (root.VXWorship) { try { root.VXWorship.init(); } catch (e) { /* no worship cards */ } }
    drawCalligraphy();
    drawMark();
    tick();
    fetchStats();
    root.setInterval(fetchStats, STATS_EVERY_MS);
    setUpEntrance();
    startTyping();
    state.started = true;
    if (state.settings.editionChosen === false && root.VXWelcome) root.VXWelcome.open();
    else input.focus();
  });

  root.VXNewTabPage = {
    state, ready, nav, call, save, redraw, applyTheme, applyLanguage, locate, notice, trapTab, say,
    fetchStats, drawPrayer,
  };
})(window);
