/* The parent report: a read-only summary of what the protection did on this device, drawn
 * from the host's counters, today's use of the limited sites and today's history. Its one
 * action, resetting the totals, is a host command that the parent's PIN guards. */
(function (root) {
  'use strict';
  const doc = root.document;
  const P = root.VXPage;
  const $ = (id) => doc.getElementById(id);
  const { t, fmt } = P;

  const RELOAD_MS = 30000;
  const ARM_MS = 3500;
  const TOP_SITES = 10;

  const CATEGORIES = {
    adult: 'Adult sites',
    gambling: 'Gambling',
    dating: 'Dating',
    bypass: 'Proxy and VPN sites',
    custom: 'Your block list',
    keyword: 'Filtered keywords',
    dns: 'Family DNS',
  };

  /* ---------- outside the browser ---------- */

  // Opened as a plain file there is no host: a small sample shows the layout.
  P.standIn(standInHost());

  function standInHost() {
    const now = Date.now();
    const stats = { blocked: 14, hidden: 86, adsBlocked: 532, scanned: 2210, 'blocked:adult': 9, 'blocked:gambling': 3,
      'blocked:custom': 2 };
    return (cmd) => {
      switch (cmd) {
        case 'getSettings': return { theme: 'dark', language: 'en' };
        case 'getStats': return { ...stats };
        case 'getUsage': return { usage: { 'youtube.com': 1500 }, limits: ['youtube.com 30'], day: '' };
        case 'getHistory': return [
          { url: 'https://www.youtube.com/watch?v=1', title: '', at: now - 60000 },
          { url: 'https://youtube.com/', title: '', at: now - 120000 },
          { url: 'https://quran.com/1', title: '', at: now - 180000 },
        ];
        case 'resetStats': for (const k of Object.keys(stats)) stats[k] = 0; return true;
        default: return null;
      }
    };
  }

  /* ---------- rules ---------- */

  const count = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);
  const categoryLabel = (name) => CATEGORIES[Object.prototype.hasOwnProperty.call(CATEGORIES, name) ? name : ''] || 'Other';

  // The "blocked:" counters above zero, largest first.
  function blockedByType(stats) {
    const rows = [];
    for (const [k, v] of Object.entries(stats || {})) {
      if (!k.startsWith('blocked:') || count(v) === 0) continue;
      rows.push({ label: categoryLabel(k.slice(8)), value: count(v) });
    }
    return rows.sort((a, b) => b.value - a.value);
  }

  // One row per limit line: the site, the minutes used and allowed, and how full the bar is.
  function screenTime(usage, limits) {
    const used = usage && typeof usage === 'object' ? usage : {};
    const rows = [];
    for (const line of Array.isArray(limits) ? limits : []) {
      if (typeof line !== 'string' || !line.trim()) continue;
      const [site, minutesText = ''] = line.trim().split(/\s+/);
      const minutes = Number(minutesText);
      const limit = Number.isFinite(minutes) && minutesText !== '' ? minutes * 60 : 0;
      const seconds = Object.prototype.hasOwnProperty.call(used, site) ? count(used[site]) : 0;
      const percent = limit > 0 ? Math.min(100, Math.max(0, (seconds / limit) * 100)) : 0;
      rows.push({ site, usedMinutes: Math.round(seconds / 60), minutesText, percent, over: limit > 0 && seconds >= limit });
    }
    return rows;
  }

  // Hosts visited since local midnight, most visited first (ties in the order first met).
  function visitsToday(entries, now) {
    const start = new Date(now);
    start.setHours(0, 0, 0, 0);
    const counts = new Map();
    for (const e of Array.isArray(entries) ? entries : []) {
      if (!e || typeof e.url !== 'string' || typeof e.at !== 'number' || !(e.at >= start.getTime())) continue;
      let host;
      try { host = new URL(e.url).hostname; } catch (err) { continue; }
      if (!host) continue;
      if (host.startsWith('www.')) host = host.slice(4);
      counts.set(host, (counts.get(host) || 0) + 1);
    }
    const all = Array.from(counts, ([host, n]) => ({ host, n })).sort((a, b) => b.n - a.n);
    return { total: all.length, top: all.slice(0, TOP_SITES) };
  }

  /* ---------- drawing ---------- */

  const toast = P.toaster($('toast'), 1800);
  let last = null;

  function rowEl(label, value, bar) {
    const li = doc.createElement('li');
    li.className = 'row';
    const l = doc.createElement('span');
    l.className = 'row-label';
    l.textContent = label;
    const v = doc.createElement('span');
    v.className = 'row-value';
    v.textContent = value;
    li.append(l, v);
    if (bar) {
      const track = doc.createElement('span');
      track.className = 'bar' + (bar.over ? ' over' : '');
      track.setAttribute('aria-hidden', 'true');
      const fill = doc.createElement('span');
      fill.style.width = Math.round(bar.percent) + '%';
      track.append(fill);
      li.append(track);
    }
    return li;
  }

  const single = (text) => { const li = rowEl(text, ''); li.classList.add('none'); return li; };

  function draw() {
    if (!last) return;
    const { stats, usage, history } = last;
    $('tBlocked').textContent = P.num(count(stats.blocked));
    $('tHidden').textContent = P.num(count(stats.hidden));
    $('tAds').textContent = P.num(count(stats.adsBlocked));
    $('tScanned').textContent = P.num(count(stats.scanned));

    const types = blockedByType(stats);
    $('types').replaceChildren(...(types.length ? types.map((r) => rowEl(t(r.label), P.num(r.value)))
      : [single(t('Nothing blocked yet'))]));

    const screen = screenTime(usage.usage, usage.limits);
    $('screen').replaceChildren(...(screen.length
      ? screen.map((r) => rowEl(r.site, fmt('{used} of {limit} min', { used: r.usedMinutes, limit: P.digits(r.minutesText) }), r))
      : [single(t('No daily limits set'))]));

    const visits = visitsToday(history, Date.now());
    $('visits').replaceChildren(...(visits.top.length
      ? visits.top.map((v) => rowEl(v.host, fmt(v.n === 1 ? '{n} visit' : '{n} visits', { n: v.n })))
      : [single(t('No visits yet today'))]));
    $('visitsNote').textContent = visits.total
      ? fmt(visits.total === 1 ? '{n} site today. Top ten by visits.' : '{n} sites today. Top ten by visits.', { n: visits.total })
      : '';
  }

  const asObject = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});

  function load() {
    return Promise.all([P.call('getStats'), P.call('getUsage'), P.call('getHistory', { q: '' })]).then(([stats, usage, history]) => {
      last = { stats: asObject(stats), usage: asObject(usage), history: Array.isArray(history) ? history : [] };
      draw();
      return true;
    }, () => {
      toast(t('Could not load the report'), true);
      return false;
    });
  }

  /* ---------- reset ---------- */

  const button = $('reset');
  let armed = 0;
  const paintButton = () => { button.textContent = t(armed ? 'Click again to reset' : 'Reset totals'); };
  function disarm() {
    root.clearTimeout(armed);
    armed = 0;
    button.classList.remove('armed');
    paintButton();
  }
  button.addEventListener('click', () => {
    if (!armed) {
      armed = root.setTimeout(disarm, ARM_MS);
      button.classList.add('armed');
      paintButton();
      return;
    }
    disarm();
    P.call('resetStats').then(() => {
      toast(t('Totals reset'));
      load();
    }, () => toast(t('Could not reset'), true));
  });

  /* ---------- start ---------- */

  P.paint(paintButton);
  root.addEventListener('vx-lang', draw);
  P.follow();
  const ready = load();
  root.setInterval(() => { if (!doc.hidden) load(); }, RELOAD_MS);

  root.VXReport = { ready, load, blockedByType, screenTime, visitsToday, categoryLabel };
})(window);
