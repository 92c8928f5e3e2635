/* The new tab page's worship aids: the qibla, the Hijri date of the Umm al-Qura calendar, the
 * Ramadan card with its suhoor and iftar countdown, the Islamic-calendar card and the dhikr
 * counter. The calculations are plain functions that take what they read as arguments (the
 * script tests and other pages call them directly); `update` and `init` draw the cards of the
 * page when its elements exist and do nothing when they do not. Nothing here throws into the
 * page: an unreadable place, date or stored counter reads as absent. */
(function (root) {
  'use strict';

  const KAABA = Object.freeze({ lat: 21.4225, lng: 39.8262 });
  const RAMADAN_MONTH = 9;
  const DHIKR_KEY = 'vx-dhikr';
  const DHIKR_TARGETS = Object.freeze([33, 99, 100, 0]);
  const POINTS = ['N', 'NNE', 'NE', 'ENE', 'E', 'ESE', 'SE', 'SSE', 'S', 'SSW', 'SW', 'WSW', 'W', 'WNW', 'NW', 'NNW'];
  // Fixed Hijri dates (month-day). Local moon sighting can move the real day by one.
  const EVENTS = Object.freeze({
    '1-1': 'Islamic New Year',
    '1-10': 'Ashura',
    '3-12': 'Mawlid an-Nabi',
    '7-27': "Isra' and Mi'raj",
    '8-15': "Mid-Sha'ban",
    '9-1': 'Ramadan begins',
    '9-27': 'Likely Laylat al-Qadr',
    '10-1': 'Eid al-Fitr',
    '12-9': 'Day of Arafah',
    '12-10': 'Eid al-Adha',
  });
  const WHITE_DAY = 'White day (fasting encouraged)';
  const QIBLA_NOTE = 'Measured from north. Turn the arrow to face the Kaaba.';

  const RAD = Math.PI / 180;
  const BN_DIGITS = '০১২৩৪৫৬৭৮৯';

  /* The reader's language, from the page's language script when it is there: sentences are
   * looked up whole (with {n} standing for a number), and numbers and dates are written in the
   * reader's own digits and locale. Without the script everything stays English. */
  const bangla = () => !!(root.VXI18n && root.VXI18n.lang === 'bn');
  const tr = (s) => (root.VXI18n && typeof root.VXI18n.t === 'function' ? root.VXI18n.t(s) : s);
  const num = (v) => (bangla() ? String(v).replace(/[0-9]/g, (d) => BN_DIGITS[d]) : String(v));
  const fill = (template, n) => tr(template).replace('{n}', num(n));
  const pad2 = (n) => String(n).padStart(2, '0');
  const isDate = (d) => !!d && typeof d.getTime === 'function' && isFinite(d.getTime());
  const ms = (v) => (isDate(v) ? v.getTime() : typeof v === 'number' && isFinite(v) ? v : NaN);

  function asDate(v) {
    if (v === undefined || v === null) return new Date();
    const t = ms(v);
    return isFinite(t) ? new Date(t) : null;
  }

  // Noon of the local calendar day `offset` days after `d`: noon stays inside the same day
  // across daylight-saving changes, which midnight does not.
  function noonOf(d, offset) {
    return new Date(d.getFullYear(), d.getMonth(), d.getDate() + (offset || 0), 12);
  }

  /* The place of the `prayer` setting, or null when it is not saved: both values present, not
   * empty, finite numbers (text holding a number counts) and on Earth. */
  function coordinate(v) {
    if (typeof v === 'number') return isFinite(v) ? v : null;
    if (typeof v !== 'string' || !v.trim()) return null;
    const n = Number(v.trim());
    return isFinite(n) ? n : null;
  }

  function savedPlace(prayer) {
    const p = prayer && typeof prayer === 'object' ? prayer : {};
    const lat = coordinate(p.lat);
    const lng = coordinate(p.lng);
    if (lat === null || lng === null || Math.abs(lat) > 90 || Math.abs(lng) > 180) return null;
    return { lat, lng };
  }

  /* ---------- qibla ---------- */

  // Initial great-circle bearing to the Kaaba, clockwise from true north; null without a place
  // or at the Kaaba itself, where every direction is the qibla.
  function qiblaBearing(lat, lng) {
    const p = savedPlace({ lat, lng });
    if (!p) return null;
    if (Math.abs(p.lat - KAABA.lat) < 0.01 && Math.abs(p.lng - KAABA.lng) < 0.01) return null;
    const f1 = p.lat * RAD;
    const f2 = KAABA.lat * RAD;
    const dl = (KAABA.lng - p.lng) * RAD;
    const y = Math.sin(dl) * Math.cos(f2);
    const x = Math.cos(f1) * Math.sin(f2) - Math.sin(f1) * Math.cos(f2) * Math.cos(dl);
    return (Math.atan2(y, x) / RAD + 360) % 360;
  }

  function compassPoint(deg) {
    const d = Number(deg);
    if (typeof deg === 'boolean' || deg === null || deg === '' || !isFinite(d)) return '';
    const b = ((d % 360) + 360) % 360;
    return POINTS[Math.round(b / 22.5) % 16];
  }

  /* ---------- Hijri date ---------- */

  // One formatter for the page's life; null when the engine has no Umm al-Qura calendar (an
  // engine without it quietly formats Gregorian dates, which must never pass for Hijri ones).
  let hijriFormat;
  function hijriFormatter() {
    if (hijriFormat !== undefined) return hijriFormat;
    hijriFormat = null;
    try {
      const f = new Intl.DateTimeFormat('en-u-ca-islamic-umalqura', { day: 'numeric', month: 'numeric', year: 'numeric' });
      if (f.resolvedOptions().calendar === 'islamic-umalqura') hijriFormat = f;
    } catch (e) { /* no Intl or no such calendar */ }
    return hijriFormat;
  }

  // {year, month, day} of the local calendar day of `date` (now when missing), or null.
  function hijriParts(date) {
    const f = hijriFormatter();
    const d = asDate(date);
    if (!f || !d) return null;
    try {
      const out = {};
      for (const part of f.formatToParts(d)) {
        if (part.type === 'year' || part.type === 'month' || part.type === 'day') out[part.type] = Number(part.value);
      }
      const ok = Number.isInteger(out.year) && out.month >= 1 && out.month <= 12 && out.day >= 1 && out.day <= 30;
      return ok ? { year: out.year, month: out.month, day: out.day } : null;
    } catch (e) {
      return null;
    }
  }

  /* ---------- Ramadan ---------- */

  // Whole days from today to the first day of Ramadan: 0 during Ramadan, null without the calendar.
  function daysUntilRamadan(now) {
    const d = asDate(now);
    const today = d && hijriParts(noonOf(d));
    if (!today) return null;
    if (today.month === RAMADAN_MONTH) return 0;
    // Every Hijri month has at least 29 days, so no day before this one can be in Ramadan;
    // starting here saves hundreds of calendar look-ups on each drawing of the card.
    const months = (RAMADAN_MONTH - today.month + 12) % 12;
    const first = Math.max(1, 30 - today.day + 29 * (months - 1));
    for (let i = first; i <= 400; i++) {
      const h = hijriParts(noonOf(d, i));
      if (h && h.month === RAMADAN_MONTH) return i;
    }
    return null;
  }

  /* The next fasting mark from today's and tomorrow's prayer times: {kind, label, at}. Before
   * today's Fajr suhoor ends then; before today's Maghrib iftar comes; after it the next suhoor
   * is tomorrow's Fajr, unless tomorrow is no longer Ramadan (the evening before Eid). */
  function nextRamadanEvent(now, today, tomorrow, tomorrowInRamadan) {
    const t = ms(asDate(now));
    const at = (times, k) => (times && typeof times === 'object' ? ms(times[k]) : NaN);
    const mark = (kind, label, v) => ({ kind, label, at: new Date(v) });
    const fajr = at(today, 'fajr');
    const maghrib = at(today, 'maghrib');
    if (!isFinite(t) || !isFinite(fajr) || !isFinite(maghrib)) return null;
    if (t < fajr) return mark('suhoor', 'Suhoor ends in', fajr);
    if (t < maghrib) return mark('iftar', 'Iftar in', maghrib);
    if (tomorrowInRamadan === false) return null;
    const next = at(tomorrow, 'fajr');
    return isFinite(next) ? mark('suhoor', 'Suhoor ends in', next) : null;
  }

  /* ---------- Islamic calendar ---------- */

  function islamicEventOn(hijri) {
    if (!hijri || typeof hijri !== 'object') return null;
    const m = Number(hijri.month);
    const d = Number(hijri.day);
    const named = EVENTS[m + '-' + d];
    if (named) return named;
    // The 13th of Dhul-Hijjah is a day of Tashreeq, on which fasting is forbidden.
    if (d >= 13 && d <= 15 && !(m === 12 && d === 13)) return WHITE_DAY;
    return null;
  }

  // The next `count` days with an event, today first: [{name, date, days, hijri}]. The three
  // white days of a month are listed once, on the first of them.
  function nextIslamicEvents(now, count) {
    const d = asDate(now);
    const want = count === undefined ? 3 : Math.floor(Number(count));
    const out = [];
    if (!d || !(want > 0) || !hijriParts(noonOf(d))) return out;
    let prevWhite = false;
    for (let i = 0; i <= 400 && out.length < want; i++) {
      const day = noonOf(d, i);
      const h = hijriParts(day);
      const name = islamicEventOn(h);
      const white = name === WHITE_DAY;
      if (name && !(white && prevWhite)) out.push({ name, date: day, days: i, hijri: h });
      prevWhite = white;
    }
    return out;
  }

  /* ---------- dhikr ---------- */

  function dhikrState(v) {
    const s = v && typeof v === 'object' ? v : {};
    if (typeof s.count !== 'number' || !isFinite(s.count) || DHIKR_TARGETS.indexOf(s.target) < 0) return { count: 0, target: 33 };
    return { count: Math.max(0, Math.floor(s.count)), target: s.target };
  }

  // One tap: the count goes up by one; reaching the target starts a new round and completes
  // this one. A count already past its target (an old stored state) completes on the next tap.
  function dhikrTap(state) {
    const s = dhikrState(state);
    const count = s.count + 1;
    if (s.target > 0 && count >= s.target) return { count: 0, target: s.target, completed: true };
    return { count, target: s.target, completed: false };
  }

  /* ---------- cards ---------- */

  const page = { settings: {}, dhikr: null, started: false, tick: null, minute: null };

  function doc() { return root.document || null; }
  function el(id) { const d = doc(); return d ? d.getElementById(id) : null; }
  function setText(id, text) { const e = el(id); if (e) e.textContent = text; }
  function show(node, on) { if (node) node.hidden = !on; }

  function formatCountdown(left) {
    const s = Math.max(0, Math.ceil(left / 1000));
    const h = Math.floor(s / 3600);
    const m = Math.floor((s % 3600) / 60);
    return h ? h + ':' + pad2(m) + ':' + pad2(s % 60) : m + ':' + pad2(s % 60);
  }

  function drawQibla() {
    const card = el('qiblaCard');
    const p = savedPlace(page.settings.prayer);
    show(card, !!p);
    if (!p) return;
    const arrow = el('qiblaArrow');
    const bearing = qiblaBearing(p.lat, p.lng);
    if (bearing === null) {
      if (arrow) arrow.style.transform = 'rotate(0deg)';
      setText('qiblaDeg', 'You are at the Kaaba');
      setText('qiblaNote', '');
      return;
    }
    const deg = Math.round(bearing) % 360;
    if (arrow) arrow.style.transform = 'rotate(' + deg + 'deg)';
    setText('qiblaDeg', num(deg) + '° ' + compassPoint(bearing));
    setText('qiblaNote', QIBLA_NOTE);
  }

  // Only the heading's last text span changes, so its icon stays.
  function setTitle(text) {
    const title = el('ramadanTitle');
    if (!title) return;
    const spans = title.getElementsByTagName('span');
    let span = spans.length ? spans[spans.length - 1] : null;
    if (!span) {
      span = doc().createElement('span');
      title.appendChild(span);
    }
    span.textContent = text;
  }

  function stopTick() {
    if (page.tick !== null) { clearInterval(page.tick); page.tick = null; }
  }

  function prayerTimes(day, place) {
    const P = root.VXPrayer;
    if (!P || typeof P.times !== 'function') return null;
    const s = page.settings.prayer || {};
    try { return P.times(day, place.lat, place.lng, { method: s.method, asr: s.asr }); } catch (e) { return null; }
  }

  function drawRamadan() {
    stopTick();
    const card = el('ramadanCard');
    const now = new Date();
    const today = hijriParts(noonOf(now));
    const days = today ? daysUntilRamadan(now) : null;
    show(card, days !== null);
    if (days === null) return;
    if (days > 0) {
      setTitle('Ramadan');
      setText('ramadanSub', days === 1 ? tr('Starts tomorrow') : fill('Starts in {n} days', days));
      setText('ramadanBig', num(days));
      setText('ramadanNext', '');
      return;
    }
    setTitle(fill('Ramadan · day {n}', today.day));
    setText('ramadanSub', 'May Allah accept your fasting.');
    setText('ramadanBig', '');
    const place = savedPlace(page.settings.prayer);
    if (!place) { setText('ramadanNext', 'Set your location for iftar and suhoor times.'); return; }
    const todayTimes = prayerTimes(noonOf(now), place);
    if (!todayTimes) { setText('ramadanNext', ''); return; }
    const tomorrow = hijriParts(noonOf(now, 1));
    const event = nextRamadanEvent(now, todayTimes, prayerTimes(noonOf(now, 1), place), !tomorrow || tomorrow.month === RAMADAN_MONTH);
    if (!event) { setText('ramadanNext', 'Eid Mubarak! Ramadan ends tonight.'); return; }
    setText('ramadanNext', tr(event.label) + ' · ' + num(pad2(event.at.getHours()) + ':' + pad2(event.at.getMinutes())));
    const count = () => {
      const left = event.at.getTime() - Date.now();
      if (left <= 0) { drawRamadan(); return; }
      setText('ramadanBig', num(formatCountdown(left)));
    };
    count();
    if (page.tick === null && event.at.getTime() > Date.now()) page.tick = setInterval(count, 1000);
  }

  function relativeDay(n) {
    if (n === 0) return tr('today');
    if (n === 1) return tr('tomorrow');
    return fill('in {n} days', n);
  }

  function drawCalendar() {
    const card = el('calendarCard');
    const list = el('calendarList');
    const events = nextIslamicEvents(new Date(), 3);
    show(card, events.length > 0);
    if (!list) return;
    while (list.firstChild) list.removeChild(list.firstChild);
    const d = doc();
    for (const e of events) {
      const item = d.createElement('li');
      const name = d.createElement('span');
      name.className = 'cal-name';
      name.textContent = tr(e.name);
      const when = d.createElement('span');
      when.className = 'cal-when';
      let date = '';
      try { date = e.date.toLocaleDateString(bangla() ? 'bn-BD' : undefined, { weekday: 'short', day: 'numeric', month: 'short' }); } catch (err) { date = e.date.toDateString(); }
      when.textContent = date + ' · ' + relativeDay(e.days);
      item.appendChild(name);
      item.appendChild(when);
      list.appendChild(item);
    }
  }

  /* The counter keeps its state in the page's local storage; a browser that refuses storage
   * still counts, it only forgets on reload. */
  function loadDhikr() {
    try {
      const text = root.localStorage.getItem(DHIKR_KEY);
      return dhikrState(text ? JSON.parse(text) : null);
    } catch (e) {
      return dhikrState(null);
    }
  }

  function saveDhikr() {
    try { root.localStorage.setItem(DHIKR_KEY, JSON.stringify({ count: page.dhikr.count, target: page.dhikr.target })); } catch (e) { /* ignored */ }
  }

  function drawDhikr() {
    const s = page.dhikr;
    setText('dhikrCount', num(s.count));
    setText('dhikrHint', s.target ? fill('{n} to go', Math.max(0, s.target - s.count)) : tr('No target'));
    const target = el('dhikrTarget');
    if (!target) return;
    if (target.tagName === 'SELECT') {
      target.value = String(s.target);
    } else {
      for (const b of target.querySelectorAll('[data-target]')) {
        const n = Number(b.getAttribute('data-target'));
        b.setAttribute('aria-pressed', String(n === s.target));
        // A plain number label is written in the reader's digits; richer labels are the page's own.
        if (n > 0 && !b.firstElementChild) b.textContent = num(n);
      }
    }
  }

  // Restarting the completion animation needs the class off for one layout.
  function celebrate(button) {
    if (!button) return;
    button.classList.remove('done');
    void button.offsetWidth;
    button.classList.add('done');
  }

  function chooseTarget(value) {
    const t = Number(value);
    if (DHIKR_TARGETS.indexOf(t) < 0) return;
    page.dhikr = { count: 0, target: t };
    saveDhikr();
    drawDhikr();
  }

  function setUpDhikr() {
    page.dhikr = loadDhikr();
    const tap = el('dhikrTap');
    const reset = el('dhikrReset');
    const target = el('dhikrTarget');
    if (tap) {
      tap.addEventListener('click', () => {
        const next = dhikrTap(page.dhikr);
        page.dhikr = { count: next.count, target: next.target };
        saveDhikr();
        drawDhikr();
        if (next.completed) celebrate(tap);
      });
    }
    if (reset) {
      reset.addEventListener('click', () => {
        page.dhikr = { count: 0, target: page.dhikr.target };
        saveDhikr();
        drawDhikr();
      });
    }
    if (target) {
      if (target.tagName === 'SELECT') {
        target.addEventListener('change', () => chooseTarget(target.value));
      } else {
        target.addEventListener('click', (e) => {
          const b = e.target && e.target.closest ? e.target.closest('[data-target]') : null;
          if (b && target.contains(b)) chooseTarget(b.getAttribute('data-target'));
        });
      }
    }
    drawDhikr();
  }

  // Called by the page with the whole settings record on every change.
  function update(settings) {
    page.settings = settings && typeof settings === 'object' ? settings : {};
    drawQibla();
    drawRamadan();
    drawCalendar();
  }

  // Run once when the document is ready.
  function init() {
    if (page.started || !doc()) return;
    page.started = true;
    setUpDhikr();
    drawCalendar();
    drawRamadan();
    page.minute = setInterval(() => { drawRamadan(); drawCalendar(); }, 60000);
    // A change of language writes the cards again in it.
    if (typeof root.addEventListener === 'function') {
      root.addEventListener('vx-lang', () => { drawQibla(); drawRamadan(); drawCalendar(); drawDhikr(); });
    }
  }

  root.VXWorship = Object.freeze({
    KAABA, RAMADAN_MONTH, DHIKR_TARGETS, qiblaBearing, compassPoint, hijriParts, daysUntilRamadan, nextRamadanEvent,
    dhikrTap, islamicEventOn, nextIslamicEvents, savedPlace, update, init,
  });
})(typeof window !== 'undefined' ? window : globalThis);
