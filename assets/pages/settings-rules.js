/* The settings page's rules that need no page: how typed sites and lines are read, which
 * numbers and addresses a field accepts, and which sentence each state shows. Texts are the
 * page's English; the page translates them when it writes them.
 *
 * Lists are cleaned here before they reach the host, but the host never relies on that: it
 * reads every list line by line and ignores what it cannot use. */
(function (root) {
  'use strict';

  /* ---------- sites ---------- */

  const LABEL = /^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$/;
  const TOP = /^(?:[a-z]{2,63}|xn--[a-z0-9-]{1,59})$/;
  const IPV4 = /^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}$/;

  function validHost(h) {
    if (IPV4.test(h)) return true;
    if (h.length < 1 || h.length > 253) return false;
    const labels = h.split('.');
    if (labels.length < 2) return false;
    return labels.every((l) => LABEL.test(l)) && TOP.test(labels[labels.length - 1]);
  }

  // A name typed in the user's own script (bücher.de) is stored in the form the engine reports
  // for it (xn--bcher-kva.de), so that it matches the sites the user meant.
  function asciiHost(h) {
    if (!/[^\x00-\x7f]/.test(h)) return h;
    try { return new URL('http://' + h + '/').hostname; } catch (e) { return h; }
  }

  // One typed site as the host name it stands for: { domain } when it reads as one, { skip }
  // for an empty or comment line, {} when it cannot be read.
  function normaliseDomain(piece) {
    let s = String(piece == null ? '' : piece).trim().toLowerCase();
    if (!s || s.startsWith('#')) return { skip: true };
    s = s.replace(/^[a-z][a-z0-9+.-]*:\/\//, '');
    const at = s.search(/[/?#]/);
    const head = at < 0 ? s : s.slice(0, at);
    const user = head.lastIndexOf('@');
    if (user >= 0) s = s.slice(user + 1);
    const cut = s.search(/[/?#]/);
    if (cut >= 0) s = s.slice(0, cut);
    s = s.replace(/:\d*$/, '');
    s = s.replace(/^\*\./, '');
    s = s.replace(/^\.+|\.+$/g, '');
    s = s.replace(/^www\d*\./, '');
    s = asciiHost(s);
    return validHost(s) ? { domain: s } : {};
  }

  // Sites separated by line feeds, commas or blanks: each valid one once, in order of first
  // appearance, and the number of pieces that could not be read.
  function parseDomainList(text) {
    const list = [];
    let invalid = 0;
    for (const piece of String(text == null ? '' : text).split(/[\n,\s]+/)) {
      const r = normaliseDomain(piece);
      if (r.skip) continue;
      if (!r.domain) { invalid += 1; continue; }
      if (!list.includes(r.domain)) list.push(r.domain);
    }
    return { list, invalid };
  }

  /* ---------- line lists ---------- */

  const PERMS = ['camera', 'microphone', 'location', 'notifications', 'clipboard'];
  const SCHEDULE = /^(\d{1,2}):(\d{2}) ?- ?(\d{1,2}):(\d{2})(?: (.+))?$/;
  const pad2 = (n) => String(n).padStart(2, '0');

  const LINE_RULES = {
    schedule(line) {
      const m = SCHEDULE.exec(line);
      if (!m) return null;
      const [h1, m1, h2, m2] = [m[1], m[2], m[3], m[4]].map(Number);
      if (h1 > 23 || h2 > 23 || m1 > 59 || m2 > 59) return null;
      const label = m[5] ? m[5].trim() : '';
      if (Array.from(label).length > 40) return null;
      return pad2(h1) + ':' + pad2(m1) + '-' + pad2(h2) + ':' + pad2(m2) + (label ? ' ' + label : '');
    },
    limit(line) {
      const m = /^(\S+) (\d{1,4})$/.exec(line);
      if (!m) return null;
      const site = normaliseDomain(m[1]).domain;
      const minutes = Number(m[2]);
      if (!site || minutes < 1 || minutes > 1440) return null;
      return site + ' ' + minutes;
    },
    perm(line) {
      const parts = line.toLowerCase().split(' ');
      if (parts.length !== 3) return null;
      const site = normaliseDomain(parts[0]).domain;
      if (!site || !PERMS.includes(parts[1]) || (parts[2] !== 'allow' && parts[2] !== 'block')) return null;
      return site + ' ' + parts[1] + ' ' + parts[2];
    },
  };

  // Lines of one kind ("schedule", "limit", "perm"): each understood line once, in its stored
  // form, and the number of lines that were not understood.
  function parseLines(text, kind) {
    const rule = LINE_RULES[kind];
    const list = [];
    let bad = 0;
    for (const raw of String(text == null ? '' : text).split('\n')) {
      const line = raw.replace(/\s+/g, ' ').trim();
      if (!line) continue;
      const stored = rule ? rule(line) : null;
      if (stored == null) { bad += 1; continue; }
      if (!list.includes(stored)) list.push(stored);
    }
    return { list, bad };
  }

  /* ---------- fields ---------- */

  // A decimal as people type it: blanks around it, a comma for the point, a typographic minus.
  function readDecimal(text) {
    let s = String(text == null ? '' : text).trim().replace(/[\u2212\u2012\u2013]/g, '-');
    if (/^-?\d+,\d+$/.test(s)) s = s.replace(',', '.');
    if (!/^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i.test(s)) return NaN;
    return Number(s);
  }

  // A whole-number field: rounded, and refused (with the reason) when empty, unreadable or out
  // of range, so that a slip of the keyboard never replaces a good value.
  function readWhole(text, min, max) {
    const s = String(text == null ? '' : text).trim();
    if (!s) return { error: 'empty' };
    const v = readDecimal(s);
    if (!Number.isFinite(v)) return { error: 'unreadable' };
    const n = Math.round(v);
    if (n < min || n > max) return { error: 'range' };
    return { value: n };
  }

  // The prayer place from the two coordinate fields: null coordinates when both are empty, the
  // rounded numbers when both are in range, else the first complaint.
  function readPlace(latText, lngText) {
    const a = String(latText == null ? '' : latText).trim();
    const b = String(lngText == null ? '' : lngText).trim();
    if (!a && !b) return { lat: null, lng: null };
    if (!a || !b) return { error: 'Enter both latitude and longitude.', field: !a ? 'lat' : 'lng' };
    const lat = readDecimal(a);
    const lng = readDecimal(b);
    if (!(lat >= -90 && lat <= 90)) return { error: 'Latitude must be between −90 and 90.', field: 'lat' };
    if (!(lng >= -180 && lng <= 180)) return { error: 'Longitude must be between −180 and 180.', field: 'lng' };
    return { lat: round4(lat), lng: round4(lng) };
  }

  const round4 = (v) => Math.round(v * 10000) / 10000;

  // The proxy the browser can use at start: scheme http, https, socks4 or socks5, a host and an
  // optional port, nothing else. Empty means no proxy.
  function proxyProblem(text) {
    const s = String(text == null ? '' : text).trim();
    if (!s) return '';
    let u = null;
    if (!/[\s",;?]/.test(s)) { try { u = new URL(s); } catch (e) { u = null; } }
    const ok = u && ['http:', 'https:', 'socks4:', 'socks5:'].includes(u.protocol) && u.hostname &&
      !u.username && !u.password && (u.pathname === '' || u.pathname === '/') && !u.search && !u.hash;
    return ok ? '' : 'Write the proxy as scheme://host:port, for example socks5://127.0.0.1:1080.';
  }

  // The update feed is fetched only over an encrypted connection. Empty means the built-in feed.
  function feedProblem(text) {
    const s = String(text == null ? '' : text).trim();
    if (!s) return '';
    let u = null;
    try { u = new URL(s); } catch (e) { u = null; }
    return u && u.protocol === 'https:' && u.hostname && s.length < 2000 ? '' : 'The update feed must be an https:// address.';
  }

  function pinProblem(pin, confirm) {
    if (!/^[0-9]{4,8}$/.test(pin)) return 'PIN must be 4 to 8 digits';
    if (pin !== confirm) return 'The two PINs do not match';
    return '';
  }

  /* ---------- states ---------- */

  function heroState(s, now) {
    if (!(s && s.enabled)) return 'off';
    return typeof s.pausedUntil === 'number' && s.pausedUntil > now ? 'paused' : 'on';
  }

  const HERO = {
    off: { title: 'Protection is off', side: 'Protection off',
      line: 'The image filter is off. Harmful websites stay blocked by the Safe web settings.' },
    paused: { title: 'Protection is paused', side: 'Paused', line: 'Resumes automatically at {time}.' },
    on: { title: 'Mirevo is protecting you', side: 'Protection on', line: 'Images and videos are scanned privately on this device.' },
  };

  const CATEGORY_LINES = {
    low: 'Adult content and escort sites.',
    medium: 'Adult content, gambling and dating sites.',
    high: 'Strict: also any site with a dating word in its name.',
  };
  const categoryLine = (level) => CATEGORY_LINES[level === 'low' || level === 'high' ? level : 'medium'];

  // The engine as the user reads it: the platform's engine name before its version, unless the
  // text already names an engine (or is a test double's).
  function engineLine(engine) {
    const e = typeof engine === 'string' ? engine.trim() : '';
    if (!e) return '—';
    return /^(WebView2|WebKitGTK|mock)/.test(e) ? e : 'WebKitGTK ' + e;
  }

  const NETWORK = {
    on: 'On: site lookups are encrypted.',
    fallback: 'This network blocks the encrypted lookup server, so its own (readable) one is in use.',
    off: 'Encrypted lookups are off: this network can read the names of the sites you open.',
  };
  function networkLine(info) {
    const state = info && info.secureDns;
    const key = state === 'on' ? 'on' : state === 'fallback' ? 'fallback' : 'off';
    return { key, good: key === 'on', text: NETWORK[key], proxy: !!(info && info.proxy === true) };
  }

  // The precise detector's line: { text, vars, error } or null for nothing.
  function modelLine(preciseOn, state) {
    if (!preciseOn) return state && state.state === 'ready' ? { text: 'Downloaded · switched off' } : null;
    if (!state) return { text: 'Preparing download…' };
    if (state.state === 'downloading') return { text: 'Downloading… {mb} of ~73 MB', vars: { mb: Number(state.mb) || 0 } };
    if (state.state === 'ready') return { text: 'Downloaded and active ✓' };
    const why = typeof state.error === 'string' && state.error ? state.error : null;
    return { text: 'Download failed: {error} — switch it off and on to retry.', vars: { error: why }, error: true };
  }

  // The shortcut line of the new tab page.
  function shortcutsLine(quickLinks) {
    const n = Array.isArray(quickLinks) ? quickLinks.length : 0;
    if (!n) return { text: 'Using the default shortcuts. Add or remove them on the new tab page.' };
    return { text: n === 1 ? '{n} custom shortcut. Add or remove them on the new tab page.'
      : '{n} custom shortcuts. Add or remove them on the new tab page.', vars: { n } };
  }

  // The count line under a site list while the user types.
  function countLine(text) {
    const { list, invalid } = parseDomainList(text);
    const head = list.length === 0 ? { text: 'No domains' }
      : { text: list.length === 1 ? '{n} domain' : '{n} domains', vars: { n: list.length } };
    const tail = invalid ? { text: invalid === 1 ? '{n} invalid line will be ignored' : '{n} invalid lines will be ignored',
      vars: { n: invalid } } : null;
    return { head, tail };
  }

  // Deep equality of JSON values, members in any order.
  function same(a, b) {
    if (a === b) return true;
    if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
    if (Array.isArray(a) !== Array.isArray(b)) return false;
    if (Array.isArray(a)) return a.length === b.length && a.every((v, i) => same(v, b[i]));
    const ka = Object.keys(a);
    const kb = Object.keys(b);
    return ka.length === kb.length && ka.every((k) => Object.prototype.hasOwnProperty.call(b, k) && same(a[k], b[k]));
  }

  // Whether the host's record holds every value of the patch (a change the parent's PIN holds
  // comes back unchanged).
  function applied(patch, record) {
    if (!record || typeof record !== 'object') return false;
    return Object.keys(patch).every((k) => same(patch[k], record[k]));
  }

  root.VXSettingsRules = Object.freeze({
    normaliseDomain, parseDomainList, parseLines, readDecimal, readWhole, readPlace, round4, proxyProblem, feedProblem,
    pinProblem, heroState, HERO, categoryLine, engineLine, networkLine, modelLine, shortcutsLine, countLine, same, applied,
    PERMS,
  });
})(typeof window !== 'undefined' ? window : globalThis);
