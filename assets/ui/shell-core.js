/* The browser frame's pure logic: everything the controller decides that does not need the
 * page. Each function takes what it reads as arguments and returns plain values, so the
 * same code runs in the frame and in the script tests. Nothing here posts to the host. */
(function (root) {
  'use strict';

  const DEFAULT_STATE = () => ({ tabs: [], active: null, settings: {}, stats: {}, maximized: false, zoom: 1 });

  // The snapshot always carries whole values per key, so a shallow merge is the whole rule.
  function mergeState(state, snapshot) {
    const next = Object.assign({}, state || DEFAULT_STATE());
    if (snapshot && typeof snapshot === 'object') Object.assign(next, snapshot);
    if (!Array.isArray(next.tabs)) next.tabs = [];
    if (!next.settings || typeof next.settings !== 'object') next.settings = {};
    if (!next.stats || typeof next.stats !== 'object') next.stats = {};
    return next;
  }

  function activeTab(state) {
    return (state.tabs || []).find((t) => t.id === state.active) || null;
  }

  // Unsigned 32-bit h = h * 31 + code over every UTF-16 unit of the text.
  function textHash(text) {
    let h = 0;
    const s = String(text || '');
    for (let i = 0; i < s.length; i++) h = (Math.imul(h, 31) + s.charCodeAt(i)) >>> 0;
    return h;
  }

  function parseUrl(url) {
    try { return new URL(String(url || '')); } catch (e) { return null; }
  }

  function hostOf(url) {
    const u = parseUrl(url);
    return u && u.hostname ? u.hostname : '';
  }

  function isInternal(url, prefix) {
    return !!prefix && typeof url === 'string' && url.startsWith(prefix);
  }

  function isWebUrl(url, prefix) {
    return typeof url === 'string' && /^https?:\/\//i.test(url) && !isInternal(url, prefix);
  }

  // Address as the user reads it: no scheme, no trailing slash; internal pages show nothing.
  function displayAddress(url, prefix) {
    if (!url || isInternal(url, prefix)) return '';
    return String(url).replace(/^https?:\/\//i, '').replace(/\/$/, '');
  }

  function tabTitle(tab, prefix) {
    if (tab.title && String(tab.title).trim()) return String(tab.title);
    return displayAddress(tab.url, prefix) || 'New tab';
  }

  // The letter badge stands in for a site icon. A leading "www." is skipped so that most
  // sites show the letter of their name rather than a row of W's.
  function tabLetter(tab) {
    const host = hostOf(tab.url).replace(/^www\./, '');
    const src = host || String(tab.title || '').trim() || '?';
    return Array.from(src)[0].toUpperCase();
  }

  function tabColor(tab) {
    if (tab.private) return '';
    return 'hsl(' + (textHash(hostOf(tab.url)) % 360) + ' 55% 45%)';
  }

  const DEVICES = [
    { bit: 1, name: 'Camera', color: '#22c55e' },
    { bit: 2, name: 'Microphone', color: '#f59e0b' },
    { bit: 4, name: 'Screen', color: '#a855f7' },
    { bit: 8, name: 'Location', color: '#3b82f6' },
  ];

  function devicesInUse(dev) {
    return DEVICES.filter((d) => (dev | 0) & d.bit).map((d) => d.name);
  }

  function deviceDotColor(dev) {
    const d = DEVICES.find((x) => (dev | 0) & x.bit);
    return d ? d.color : '';
  }

  function protectionOn(settings, now) {
    const s = settings || {};
    return s.enabled !== false && !(typeof s.pausedUntil === 'number' && s.pausedUntil > now);
  }

  function isPaused(settings, now) {
    const s = settings || {};
    return s.enabled !== false && typeof s.pausedUntil === 'number' && s.pausedUntil > now;
  }

  function shieldStatus(settings, tab, now) {
    if ((settings || {}).enabled === false) return 'Protection off';
    if (isPaused(settings, now)) return 'Paused';
    if (tab && tab.siteAllowed) return 'Allowed here';
    return 'Protected';
  }

  function badgeText(n) {
    n = Number(n) || 0;
    if (n <= 0) return '';
    return n > 99 ? '99+' : String(n);
  }

  function compactNumber(n, locale) {
    n = Number(n) || 0;
    if (n <= 99999) return String(n);
    try {
      return new Intl.NumberFormat(locale || 'en', { notation: 'compact', maximumFractionDigits: 1 }).format(n);
    } catch (e) { return String(n); }
  }

  const PART_KEYS = ['partChest', 'partBelly', 'partArms', 'partLegs', 'partButtocks', 'partFeet', 'partsMen'];

  function hiddenSummary(s) {
    s = s || {};
    if (s.hideAll) return ['Everything'];
    const out = [];
    if (s.hideWomenBody) out.push('Women');
    else if (s.hideWomenFaces) out.push('Faces');
    if (s.hideParts !== false && PART_KEYS.some((k) => s[k])) out.push('Parts');
    if (s.hideMen) out.push('Men');
    return out.length ? out : ['Explicit'];
  }

  function levelDescription(s) {
    s = s || {};
    if (s.blockAdult === false) return 'Website blocking is turned off in Settings.';
    if (s.filterLevel === 'low') return 'Blocks adult and escort websites.';
    if (s.filterLevel === 'high') return 'Strict: also blocks any site with a dating word in its name.';
    return 'Blocks adult, gambling and dating websites.';
  }

  /* Window-level shortcuts, tested in this order (Ctrl+H before Ctrl+Shift+H). Each row
   * returns either {key} (forwarded to the host as a page shortcut would be) or {local}. */
  const SHORTCUTS = [
    [(k, c, s) => c && !s && k === 't', { key: 'newTab' }],
    [(k, c, s) => c && s && k === 't', { key: 'reopenTab' }],
    [(k, c) => c && k === 'w', { key: 'closeTab' }],
    [(k, c) => c && k === 'l', { local: 'focusAddress' }],
    [(k, c) => c && k === 'f', { local: 'find' }],
    [(k, c, s) => c && s && k === 'n', { key: 'privateTab' }],
    [(k, c, s) => c && !s && k === 'n', { key: 'newWindow' }],
    [(k, c, s) => c && !s && k === 'h', { key: 'history' }],
    [(k, c, s) => c && s && k === 'o', { key: 'bookmarks' }],
    [(k, c, s) => c && s && k === 'b', { key: 'bookmarksBar' }],
    [(k, c, s) => c && s && k === 'a', { local: 'tabSearch' }],
    [(k, c) => c && k === 'j', { key: 'downloads' }],
    [(k, c) => c && k === 'd', { key: 'bookmark' }],
    [(k, c) => c && k === 'p', { key: 'print' }],
    [(k, c, s) => c && !s && k === 'tab', { key: 'nextTab' }],
    [(k, c, s) => c && s && k === 'tab', { key: 'prevTab' }],
    [(k, c) => c && k === ',', { key: 'settings' }],
    [(k, c, s) => c && s && k === 'h', { local: 'shield' }],
    [(k, c) => (c && k === 'r') || k === 'f5', { key: 'reload' }],
    [(k) => k === 'f11', { key: 'fullscreen' }],
    [(k) => k === 'f12', { key: 'devtools' }],
    [(k) => k === 'f9', { key: 'reader' }],
    [(k, c) => c && k === 'k', { local: 'palette' }],
    [(k, c, s, a) => a && !c && k === 'arrowleft', { key: 'back' }],
    [(k, c, s, a) => a && !c && k === 'arrowright', { key: 'forward' }],
    [(k) => k === 'escape', { local: 'escape' }],
  ];

  function shortcutFor(e) {
    const key = String(e.key || '').toLowerCase();
    const ctrl = !!(e.ctrlKey || e.metaKey);
    const shift = !!e.shiftKey;
    const alt = !!e.altKey;
    if (ctrl && !alt && /^[1-9]$/.test(key)) return { key: 'tab' + key };
    // Ctrl+Shift+digit arrives as a symbol on most layouts; the physical code still names the digit.
    if (ctrl && !alt && /^Digit[1-9]$/.test(e.code || '') && shift) return { key: 'tab' + e.code.slice(5) };
    for (const [test, action] of SHORTCUTS) if (test(key, ctrl, shift, alt)) return action;
    return null;
  }

  /* Inline completion of the address field: only while typing forward at the end, for text
   * that can still be a host, from the first site or history suggestion. */
  function inlineCompletion(typed, deleted, caretAtEnd, list) {
    if (deleted || !caretAtEnd || !typed || /[\s/:]/.test(typed)) return null;
    const first = (list || []).find((i) => i && (i.kind === 'site' || i.kind === 'history'));
    if (!first || typeof first.host !== 'string') return null;
    const host = first.host;
    if (host.length <= typed.length || !host.toLowerCase().startsWith(typed.toLowerCase())) return null;
    return { value: typed + host.slice(typed.length), start: typed.length, end: host.length };
  }

  function suggestHeight(listBottom, stageTop) {
    return Math.max(0, Math.ceil(listBottom + 8 - stageTop));
  }

  // The new tab page's own shortcut list, shown in the palette while none are saved.
  const DEFAULT_LINKS = [
    { title: 'Quran.com', url: 'https://quran.com/' },
    { title: 'Sunnah.com', url: 'https://sunnah.com/' },
    { title: 'YouTube', url: 'https://www.youtube.com/' },
    { title: 'Wikipedia', url: 'https://www.wikipedia.org/' },
    { title: 'Gmail', url: 'https://mail.google.com/' },
  ];

  const PALETTE_COMMANDS = [
    ['New tab', 'newTab', 'Ctrl+T'], ['New window', 'newWindow', 'Ctrl+N'],
    ['New private tab', 'privateTab', 'Ctrl+Shift+N'], ['Move this tab to a new window', 'tabToWindow', ''],
    ['Reopen closed tab', 'reopenTab', 'Ctrl+Shift+T'], ['Quran', 'quran', ''], ['Reader view', 'reader', 'F9'],
    ['Parent report', 'report', ''], ['Protection panel', 'shield', 'Ctrl+Shift+H'], ['History', 'history', 'Ctrl+H'],
    ['Bookmarks', 'bookmarks', 'Ctrl+Shift+O'], ['Bookmark this page', 'bookmark', 'Ctrl+D'],
    ['Downloads', 'downloads', 'Ctrl+J'], ['Find in page', 'find', 'Ctrl+F'], ['Print', 'print', 'Ctrl+P'],
    ['Full screen', 'fullscreen', 'F11'], ['Zoom in', 'zoomIn', ''], ['Zoom out', 'zoomOut', ''],
    ['Reset zoom', 'zoomReset', ''], ['Settings', 'settings', 'Ctrl+,'],
  ];

  function paletteItems(state, prefix) {
    const items = [];
    for (const t of state.tabs || []) {
      items.push({ kind: 'Tab', label: tabTitle(t, prefix), host: hostOf(t.url), hint: t.id === state.active ? 'current' : '',
        run: { cmd: 'activate', id: t.id } });
    }
    for (const [label, cmd, hint] of PALETTE_COMMANDS) {
      items.push({ kind: 'Command', label, host: '', hint, run: cmd === 'tabToWindow' ? { cmd, args: {} } : { cmd } });
    }
    const saved = ((state.settings || {}).quickLinks || []).filter((l) => l && /^https?:\/\//i.test(l.url || ''));
    const links = Array.isArray((state.settings || {}).quickLinks) && saved.length ? saved : DEFAULT_LINKS;
    for (const l of links) {
      const host = hostOf(l.url).replace(/^www\./, '');
      items.push({ kind: 'Shortcut', label: l.title || host || l.url, host, hint: '', run: { cmd: 'navigate', input: l.url } });
    }
    return items;
  }

  function paletteFilter(items, query) {
    const words = String(query || '').toLowerCase().split(/\s+/).filter(Boolean);
    const out = words.length
      ? items.filter((i) => words.every((w) => (i.label + ' ' + i.host + ' ' + i.kind).toLowerCase().includes(w)))
      : items.slice();
    if (words.length) {
      const q = String(query).trim();
      out.splice(59);
      out.push({ kind: 'Search', label: 'Search or open', quoted: q, host: '', hint: '', run: { cmd: 'navigate', input: q } });
      return out;
    }
    return out.slice(0, 60);
  }

  const pad2 = (n) => String(n).padStart(2, '0');

  function dayKey(d) {
    return d.getFullYear() + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate());
  }

  // "HH:MM-HH:MM label" with one or two hour digits and blanks allowed around the dash.
  function parseSchedule(line) {
    const m = /^\s*(\d{1,2}):(\d{2})\s*-\s*(\d{1,2}):(\d{2})(.*)$/.exec(String(line || ''));
    if (!m) return null;
    const [sh, sm, eh, em] = [m[1], m[2], m[3], m[4]].map(Number);
    if (sh > 23 || eh > 23 || sm > 59 || em > 59) return null;
    const label = m[5].trim().slice(0, 40) || 'Scheduled break';
    return { sh, sm, eh, em, label };
  }

  const PRAYER_KEYS = ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha'];
  const PRAYER_NAMES = { fajr: 'Fajr', dhuhr: 'Dhuhr', asr: 'Asr', maghrib: 'Maghrib', isha: 'Isha' };

  /* Prayer starts of yesterday, today and tomorrow, as [{name, key, start, day}], from a
   * times(date, lat, lng, opts) function; none without one or without a location. */
  function prayerStarts(settings, now, timesFn) {
    const p = (settings || {}).prayer || {};
    if (typeof timesFn !== 'function' || typeof p.lat !== 'number' || typeof p.lng !== 'number' ||
        !isFinite(p.lat) || !isFinite(p.lng)) return [];
    const out = [];
    const base = new Date(now);
    for (const off of [-1, 0, 1]) {
      const day = new Date(base.getFullYear(), base.getMonth(), base.getDate() + off, 12);
      let t;
      try { t = timesFn(day, p.lat, p.lng, { method: p.method, asr: p.asr }); } catch (e) { t = null; }
      if (!t) continue;
      for (const k of PRAYER_KEYS) {
        const v = t[k] instanceof Date ? t[k].getTime() : Number(t[k]);
        if (isFinite(v)) out.push({ key: k, name: PRAYER_NAMES[k], start: v, day });
      }
    }
    return out;
  }

  function breakWindows(settings, now, timesFn) {
    const s = settings || {};
    const base = new Date(now);
    const windows = [];
    if (s.salahPause) {
      let mins = Number(s.salahMinutes) || 10;
      mins = Math.min(30, Math.max(5, mins));
      for (const p of prayerStarts(s, now, timesFn)) {
        windows.push({ start: p.start, end: p.start + mins * 60000, kind: 'salah', label: p.name });
      }
    }
    const lines = Array.isArray(s.schedules) ? s.schedules : [];
    for (const off of [-1, 0, 1]) {
      for (const line of lines) {
        const r = parseSchedule(line);
        if (!r) continue;
        const start = new Date(base.getFullYear(), base.getMonth(), base.getDate() + off, r.sh, r.sm).getTime();
        let end = new Date(base.getFullYear(), base.getMonth(), base.getDate() + off, r.eh, r.em).getTime();
        if (end <= start) end = new Date(base.getFullYear(), base.getMonth(), base.getDate() + off + 1, r.eh, r.em).getTime();
        windows.push({ start, end, kind: 'schedule', label: r.label });
      }
    }
    const dayEnd = new Date(base.getFullYear(), base.getMonth(), base.getDate() + 1).getTime();
    return { day: dayKey(base), dayEnd, windows: windows.slice(0, 200) };
  }

  function hijriMonth(date) {
    try {
      const f = new Intl.DateTimeFormat('en-u-ca-islamic-umalqura', { month: 'numeric' });
      if (!/islamic/.test(f.resolvedOptions().calendar)) return 0;
      return Number(f.formatToParts(date).find((p) => p.type === 'month').value) || 0;
    } catch (e) { return 0; }
  }

  /* Prayer and fasting reminders due now. `sent` is the set of keys already sent; the
   * caller adds the returned keys to it. `inRamadan(day)` defaults to the Umm al-Qura test. */
  function prayerAlerts(settings, now, timesFn, sent, inRamadan) {
    const s = settings || {};
    if (!s.prayerAlerts) return [];
    const ramadanOn = s.ramadanAlerts !== false;
    const ramadan = inRamadan || ((d) => hijriMonth(d) === 9);
    const early = Math.min(60, Math.max(0, Math.round(Number(s.prayerEarly) || 0)));
    const due = (left, m) => left > 0 && left <= m * 60000 && left > m * 60000 - 120000;
    const out = [];
    for (const p of prayerStarts(s, now, timesFn)) {
      const left = p.start - now;
      const key = p.name + ':' + p.start;
      const isRamadan = ramadanOn && ramadan(p.day);
      let msg = null;
      if (left >= -120000 && left <= 0) {
        msg = { name: p.name, key, kind: p.key === 'maghrib' && isRamadan ? 'iftar' : 'now' };
      } else if (isRamadan && p.key === 'fajr' && due(left, 30)) {
        msg = { name: p.name, key: key + ':suhoor', kind: 'suhoor', minutes: 30 };
      } else if (early > 0 && due(left, early)) {
        msg = { name: p.name, key: key + ':early', kind: 'early', minutes: early };
      }
      if (msg && !(sent && sent.has(msg.key))) out.push(msg);
    }
    return out;
  }

  // "25 min", or from an hour "1 h 5 min"; whole minutes rounded up.
  function formatLeft(ms) {
    const mins = Math.max(0, Math.ceil(ms / 60000));
    if (mins < 60) return mins + ' min';
    return Math.floor(mins / 60) + ' h ' + (mins % 60) + ' min';
  }

  function findText(n, q) {
    if (!q) return '';
    if (!n) return 'No matches';
    return n + (n === 1 ? ' match' : ' matches');
  }

  const PERM_TEXT = {
    camera: 'wants to use your camera', microphone: 'wants to use your microphone',
    location: 'wants to know your location', notifications: 'wants to send you notifications',
    clipboard: 'wants to read what you copied',
  };

  function permText(kind) {
    return Object.prototype.hasOwnProperty.call(PERM_TEXT, kind) ? PERM_TEXT[kind] : 'asks for a permission';
  }

  function breakTexts(b) {
    const kind = b && b.kind;
    const label = (b && b.label) || '';
    if (kind === 'salah') return { kicker: 'Salah time', title: label, titleSuffix: ' prayer', text: 'Browsing is paused while you pray. It comes back on its own.' };
    if (kind === 'schedule') return { kicker: 'Scheduled break', title: label, titleSuffix: '', text: 'Browsing is paused by your schedule.' };
    if (kind === 'limit') return { kicker: 'Screen time', title: 'Daily limit reached', titleSuffix: '', text: 'Your time on ', textHost: label, textEnd: ' is used up for today.' };
    return { kicker: 'Break', title: label, titleSuffix: '', text: '' };
  }

  /* What the AI persona is doing. `burst` is {count, until}: pictures answered in the
   * current burst and when the burst's busy look ends. */
  function aiView(state, tab, burst, now) {
    const s = state.settings || {};
    const ai = state.ai || {};
    // Each fixed word is its own piece so that the interface language can translate it.
    const summary = hiddenSummary(s).flatMap((w, i) => (i ? [' · ', w] : [w]));
    if (s.enabled === false) return { mode: 'off', parts: ['Sleeping · protection off'] };
    if (isPaused(s, now)) return { mode: 'off', parts: ['Paused'] };
    if (!ai.ready) return { mode: 'boot', parts: ['Waking up…'] };
    if (tab && tab.siteAllowed) return { mode: 'rest', parts: ['Resting on this site'] };
    const busy = Number(ai.busy) || 0;
    if (busy > 0 || (burst && burst.until > now)) {
      const n = Math.max(busy, (burst && burst.count) || 0);
      return { mode: 'busy', parts: [...summary, ' · checked ', String(n), n === 1 ? ' image' : ' images'] };
    }
    return { mode: 'idle', parts: [...summary, ' · watching'] };
  }

  /* The detector lines under the protection panel: the precise detector's download (`download`:
   * {state, mb, error}) and models of the AI page that failed to load (`models`: the last
   * record per model). Each line is {err, parts}; `mb` is set while downloading. */
  const MODEL_NAMES = { nsfw: 'explicit-picture check', person: 'person detector', face: 'face detector',
    faceGate: 'quick face check', nudenet: 'precise body-part detector' };
  function modelNotes(download, models) {
    const out = [];
    const d = download && typeof download === 'object' ? download : null;
    if (d && d.state === 'downloading') out.push({ err: false, mb: Math.max(0, Number(d.mb) || 0), parts: ['Downloading the precise detector…'] });
    else if (d && d.state === 'error') {
      out.push({ err: true, parts: ['The precise detector could not be downloaded: ', String(d.error || 'unknown error'),
        ' — switch it off and on to try again.'] });
    }
    for (const r of Object.values(models && typeof models === 'object' ? models : {})) {
      if (!r || r.state !== 'error' || !Object.prototype.hasOwnProperty.call(MODEL_NAMES, r.model)) continue;
      out.push({ err: true, parts: ['The ' + MODEL_NAMES[r.model] + ' could not load: ', String(r.error || 'unknown error'),
        ' — it is tried again with the next picture.'] });
    }
    return out;
  }

  // Tab drag: `to` counts the other visible tabs whose middle lies left of the pointer.
  function dropIndex(mids, id, x) {
    return mids.filter((m) => m.id !== id && m.mid < x).length;
  }

  function dragsOut(dy, tabCount) {
    return tabCount > 1 && (dy > 46 || dy < -30);
  }

  const GROUP_COLORS = ['#10b981', '#3b82f6', '#f59e0b', '#ef4444', '#a855f7', '#ec4899', '#06b6d4', '#84cc16'];

  function nextGroupColor(color) {
    const i = GROUP_COLORS.indexOf(String(color || '').toLowerCase());
    return GROUP_COLORS[(i + 1) % GROUP_COLORS.length];
  }

  /* The strip's run of items: group chips before the first tab of each run, tabs of folded
   * groups left out. */
  function stripItems(state) {
    const groups = new Map((state.groups || []).map((g) => [g.id, g]));
    const counts = new Map();
    for (const t of state.tabs || []) if (groups.has(t.group)) counts.set(t.group, (counts.get(t.group) || 0) + 1);
    const out = [];
    let prev = 0;
    for (const t of state.tabs || []) {
      const g = groups.get(t.group);
      if (g && t.group !== prev) out.push({ type: 'group', group: g, count: counts.get(g.id) });
      prev = g ? t.group : 0;
      if (g && g.collapsed) continue;
      out.push({ type: 'tab', tab: t, group: g || null });
    }
    return out;
  }

  function placeNavigate(input, settings, words) {
    // Plain web addresses pass untouched; everything else is a search the matcher may veto.
    if (/^https?:\/\/\S+$/i.test(input)) return { ok: true };
    if ((settings || {}).filterWords === false || !words || typeof words.bad !== 'function') return { ok: true };
    let found = [];
    try { found = words.bad(input, false) || []; } catch (e) { found = []; }
    if (!found.length) return { ok: true };
    let cleaned = input;
    try { cleaned = words.clean(input, false); } catch (e) { cleaned = ''; }
    return { ok: false, cleaned };
  }

  root.VXShellCore = {
    DEFAULT_STATE, mergeState, activeTab, textHash, hostOf, isInternal, isWebUrl, displayAddress, tabTitle,
    tabLetter, tabColor, devicesInUse, deviceDotColor, protectionOn, isPaused, shieldStatus, badgeText,
    compactNumber, hiddenSummary, levelDescription, PART_KEYS, shortcutFor, inlineCompletion, suggestHeight,
    DEFAULT_LINKS, paletteItems, paletteFilter, dayKey, parseSchedule, prayerStarts, breakWindows, hijriMonth,
    prayerAlerts, formatLeft, findText, permText, breakTexts, aiView, modelNotes, dropIndex, dragsOut, GROUP_COLORS,
    nextGroupColor, stripItems, placeNavigate,
  };
})(typeof window !== 'undefined' ? window : globalThis);
