/* The new tab page's cards of the day: prayer times with the next prayer's countdown (and
 * its chip under the clock), the verse of the day, the privacy report, the worship cards drawn
 * by VXWorship (qibla, Ramadan, dhikr, Islamic calendar), the pills that show one group of
 * cards, the cards' entrance and the pointer spotlight. */
(function (root) {
  'use strict';
  const doc = root.document;
  const R = root.VXNewTab;
  const page = root.VXNewTabPage;
  const $ = (id) => doc.getElementById(id);
  if (!R || !page) return;
  const { t, say, digits, save, reducedMotion, storageSet, isObject, compact, timeText } = page;
  const state = page.state;

  const COUNT_UP_MS = 700;
  const KEYS = Object.freeze({ privacy: 'vx-nt-privacy', group: 'vx-nt-group' });
  const GROUPS = ['all', 'prayer', 'quran', 'qibla', 'ramadan', 'dhikr', 'calendar', 'privacy'];
  const cardState = {
    next: null,
    period: page.storageGet(KEYS.privacy) === 'all' ? 'all' : 'today',
    group: GROUPS.includes(page.storageGet(KEYS.group)) ? page.storageGet(KEYS.group) : 'all',
  };

  /* ---------- prayer card ---------- */

  const noonOf = (d, offset) => new Date(d.getFullYear(), d.getMonth(), d.getDate() + offset, 12);

  function placeOf(P) {
    const p = isObject(state.settings.prayer) ? state.settings.prayer : {};
    return { p, place: P.place(p.lat, p.lng) };
  }

  function drawPrayer() {
    cardState.next = null;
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
    cardState.next = next;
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
    const n = cardState.next;
    chip.hidden = !n || $('prayerCard').hidden;
    if (chip.hidden) return;
    $('nextChipLabel').textContent = $('prayerNextLabel').textContent;
    $('nextChipTime').textContent = $('prayerCountdown').textContent;
  }

  // Runs every second from the clock.
  function countPrayer() {
    const n = cardState.next;
    if (n) {
      const now = Date.now();
      if (n.at - now <= 0) { drawPrayer(); return; }
      $('prayerCountdown').textContent = digits(R.countdown(n.at - now));
      $('prayerBar').style.width = (R.progress(n, now) * 100).toFixed(2) + '%';
    }
    drawNextChip();
  }

  /* Where the page is, asked once from the engine's geolocation; saves the place rounded to
   * four decimals. Answers 'ok', 'denied', 'failed' or 'unavailable', and with 'failed' the
   * engine's own reason when it gives one (the browser says so when the computer has no
   * location service, which no generic line could tell). */
  function locate() {
    const geo = root.navigator && root.navigator.geolocation;
    if (!geo || typeof geo.getCurrentPosition !== 'function') return Promise.resolve({ result: 'unavailable', reason: '' });
    return new Promise((resolve) => {
      try {
        geo.getCurrentPosition((pos) => {
          const round = (v) => Math.round(v * 1e4) / 1e4;
          const lat = round(pos.coords.latitude);
          const lng = round(pos.coords.longitude);
          const before = isObject(state.settings.prayer) ? state.settings.prayer : {};
          // A city name belonged to the place before; it would mislabel this one.
          save({ prayer: Object.assign({}, before, { lat, lng, city: '' }) });
          page.redraw();
          resolve({ result: 'ok', reason: '' });
        }, (err) => resolve(err && err.code === 1 ? { result: 'denied', reason: '' } : { result: 'failed', reason: positionReason(err) }),
        { enableHighAccuracy: false, timeout: 15000, maximumAge: 600000 });
      } catch (e) {
        resolve({ result: 'unavailable', reason: '' });
      }
    });
  }

  // The reason a position could not be had, as the engine words it; only an unavailable position
  // carries one worth showing (a time-out's text says no more than the page's own line).
  function positionReason(err) {
    const POSITION_UNAVAILABLE = 2;
    if (!err || err.code !== POSITION_UNAVAILABLE || typeof err.message !== 'string') return '';
    return err.message.replace(/\s+/g, ' ').trim().slice(0, 300);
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
      if (r.result === 'ok') say($('locateMsg'), '');
      else say($('locateMsg'), r.reason ? [r.reason, 'You can enter your location in settings instead.'] : LOCATE_SAYS[r.result]);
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
    const f = R.figures(state.stats, cardState.period);
    for (const [key, tile] of tiles) {
      tile.name.textContent = t(tile.name.dataset.label);
      countTo(tile, f[key]);
    }
    $('privToday').setAttribute('aria-pressed', String(cardState.period === 'today'));
    $('privAll').setAttribute('aria-pressed', String(cardState.period === 'all'));
    say($('privacySub'), cardState.period === 'today' ? 'What Mirevo stopped for you today' : 'What Mirevo has stopped for you so far');
    say($('privacyFoot'), state.settings.enabled === false
      ? 'The image filter is off; site, ad and tracker protection still work.'
      : 'Everything here was worked out on this PC. Nothing is sent anywhere.');
  }

  for (const b of [$('privToday'), $('privAll')]) {
    b.addEventListener('click', () => {
      cardState.period = b.dataset.period;
      storageSet(KEYS.privacy, cardState.period);
      drawPrivacy();
    });
  }

  /* ---------- pills and cards ---------- */

  const cards = () => Array.from($('cards').children);
  const pills = () => Array.from($('pills').querySelectorAll('.pill'));

  function moveGlide() {
    const pill = pills().find((p) => p.getAttribute('aria-pressed') === 'true');
    const glide = $('pillGlide');
    if (!pill) return;
    glide.style.width = pill.offsetWidth + 'px';
    glide.style.height = pill.offsetHeight + 'px';
    glide.style.transform = 'translate(' + pill.offsetLeft + 'px, ' + pill.offsetTop + 'px)';
  }

  // A pill whose cards are all hidden (no location, no Hijri calendar, switched off) goes too;
  // while it is gone the page shows every card.
  function syncGroups() {
    if (!$('cards') || !$('pills')) return; // the page is being torn down
    const shown = new Set(cards().filter((c) => !c.hidden).map((c) => c.dataset.group));
    for (const p of pills()) p.hidden = p.dataset.group !== 'all' && !shown.has(p.dataset.group);
    const group = cardState.group === 'all' || shown.has(cardState.group) ? cardState.group : 'all';
    for (const p of pills()) p.setAttribute('aria-pressed', String(p.dataset.group === group));
    for (const c of cards()) c.classList.toggle('filtered-out', group !== 'all' && c.dataset.group !== group);
    $('cards').classList.toggle('single', group !== 'all');
    moveGlide();
  }

  for (const p of pills()) {
    p.addEventListener('click', () => {
      cardState.group = p.dataset.group;
      storageSet(KEYS.group, cardState.group);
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

  function worship(name, arg) {
    if (!root.VXWorship) return;
    try { root.VXWorship[name](arg); } catch (e) { /* the worship cards keep their last drawing */ }
  }

  function drawAll() {
    drawPrayer();
    drawVerse();
    drawPrivacy();
    worship('update', page.state.settings);
    syncGroups();
  }

  // The highlight follows its pill when the pills change size (fonts arriving, a language).
  if (typeof root.ResizeObserver === 'function') {
    const ro = new root.ResizeObserver(moveGlide);
    pills().forEach((p) => ro.observe(p));
    ro.observe($('pills'));
  }
  root.addEventListener('resize', moveGlide);
  buildPrivacy();
  new root.MutationObserver(syncGroups).observe($('cards'), { attributes: true, attributeFilter: ['hidden'], subtree: true });

  page.locate = locate;
  page.part({
    draw: drawAll,
    lang: () => { drawPrayer(); drawVerse(); drawPrivacy(); moveGlide(); },
    tick: countPrayer,
    day: () => { drawVerse(); drawPrayer(); },
    stats: drawPrivacy,
    visible: drawPrayer,
    start: () => { worship('init'); setUpEntrance(); },
  });
})(window);
