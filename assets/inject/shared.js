/* Settings shared by the picture screening script: the defaults that the page settings
 * view is laid over, and the decisions every part of the script derives from them (is
 * filtering on in this document, the hide checklist sent with each picture, whether people
 * are looked at, whether every picture is hidden unasked, the blur look).
 *
 * The page script runs this text and the screening script inside one function that
 * receives `self`, an object private to that run; the module hangs itself there so that
 * nothing of it is reachable from the page. Everything here is pure: no DOM, no timers. */
self.MirevoShared = (function () {
  'use strict';

  const DEFAULTS = Object.freeze({
    enabled: true,
    mode: 'porda',
    sensitivity: 'med',
    pordaCover: 'body',
    filterVideos: true,
    cover: 'blur',
    blurAmount: 28,
    failClosed: true,
    allowReveal: true,
    blockAdult: true,
    blockBypass: true,
    hideShorts: true,
    filterLevel: 'medium',
    blockAds: true,
    safeSearch: true,
    customBlock: Object.freeze([]),
    allowlist: Object.freeze([]),
    pausedUntil: 0,
    onboarded: false,
  });

  // The checklist keys come only from the view; they have no default here because their
  // absence means "an older host without a checklist", which makes the engine go by `mode`.
  const CHECKLIST_KEYS = Object.freeze(['hideExplicit', 'hideImmodest', 'hideWomenFaces', 'hideWomenBody', 'hideMen',
    'hideAll', 'hideParts', 'partsMen', 'preciseParts', 'partChest', 'partBelly', 'partArms', 'partLegs', 'partButtocks',
    'partFeet']);

  // A change of any of these asks every picture again: the verdicts depend on them.
  const RESET_KEYS = Object.freeze(['mode', 'sensitivity', 'pordaCover', 'filterVideos', 'failClosed'].concat(CHECKLIST_KEYS));

  const PARTS = Object.freeze([['chest', 'partChest'], ['belly', 'partBelly'], ['arms', 'partArms'], ['legs', 'partLegs'],
    ['buttocks', 'partButtocks'], ['feet', 'partFeet']]);

  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const has = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

  // The defaults overlaid by whatever the host's view holds (the view wins key by key).
  function withDefaults(view) {
    const out = Object.assign({}, DEFAULTS);
    if (isObject(view)) for (const k of Object.keys(view)) out[k] = view[k];
    return out;
  }

  // A settings change: each changed key takes its new value, or the default when the new
  // value is absent (a key that vanished from the view).
  function applyChanges(current, changes) {
    const out = Object.assign({}, current);
    const changed = [];
    if (!isObject(changes)) return { settings: out, changed };
    for (const k of Object.keys(changes)) {
      const c = changes[k];
      if (isObject(c) && has(c, 'newValue') && c.newValue !== undefined) out[k] = c.newValue;
      else if (has(DEFAULTS, k)) out[k] = DEFAULTS[k];
      else delete out[k];
      changed.push(k);
    }
    return { settings: out, changed };
  }

  // Host names compare trimmed, in lower case, without a scheme, path, port, trailing dot or
  // a leading "www.".
  function normalHost(text) {
    let h = String(text == null ? '' : text).trim().toLowerCase();
    h = h.replace(/^[a-z][a-z0-9+.-]*:\/\//, '');
    h = h.replace(/[/?#].*$/, '');
    h = h.replace(/^[^@]*@/, '');
    if (h.startsWith('[')) h = h.replace(/\](:\d*)?$/, ']');
    else h = h.replace(/:\d*$/, '');
    h = h.replace(/\.+$/, '');
    return h.replace(/^www\./, '');
  }

  function hostListed(host, list) {
    const h = normalHost(host);
    if (!h || !Array.isArray(list)) return false;
    for (const entry of list) {
      if (typeof entry !== 'string') continue;
      const e = normalHost(entry);
      if (e && (h === e || h.endsWith('.' + e))) return true;
    }
    return false;
  }

  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v));

  // Filtering runs when the switch is on, no pause is running and the site is not trusted.
  function isActive(s, host, now) {
    if (!s || s.enabled !== true) return false;
    const until = num(s.pausedUntil);
    if (Number.isFinite(until) && until > 0 && until > now) return false;
    return !hostListed(host, s.allowlist);
  }

  // The hide checklist of each picture request, or null for a view without one.
  function checklist(s) {
    if (!s || !has(s, 'hideExplicit')) return null;
    const on = s.hideParts !== false;
    const parts = {};
    for (const [name, key] of PARTS) parts[name] = on && s[key] === true;
    return {
      explicit: s.hideExplicit !== false,
      immodest: s.hideImmodest !== false,
      womenFaces: s.hideWomenFaces === true,
      womenBody: s.hideWomenBody === true,
      men: s.hideMen === true,
      partsMen: on && s.partsMen === true,
      precise: on && s.preciseParts === true,
      parts,
    };
  }

  function hidesAll(s, list) {
    return list ? s.hideAll === true : s.mode === 'max';
  }

  function looksAtPeople(s, list) {
    if (!list) return s.mode === 'porda' || s.mode === 'strict';
    if (list.womenFaces || list.womenBody || list.men) return true;
    return Object.keys(list.parts).some((k) => list.parts[k]);
  }

  // Blur strength in pixels: the setting, 28 when it is not a number or 0, within 8..60.
  function blurPx(s) {
    let px = num(s && s.blurAmount);
    if (!Number.isFinite(px) || px === 0) px = 28;
    return Math.min(60, Math.max(8, px));
  }

  function filterValue(s) {
    const px = blurPx(s);
    return s && s.cover === 'solid' ? `blur(${px}px) brightness(0)` : `blur(${px}px)`;
  }

  // Key of the page verdict cache: what the engine was asked with, and the picture.
  function cacheKey(s, list, address) {
    const head = list ? JSON.stringify(list) : `${s.mode}|${s.pordaCover}`;
    return `${head}|${s.sensitivity}|${address}`;
  }

  return Object.freeze({
    DEFAULTS, CHECKLIST_KEYS, RESET_KEYS,
    withDefaults, applyChanges, normalHost, hostListed, isActive, checklist, hidesAll, looksAtPeople, blurPx,
    filterValue, cacheKey,
  });
})();
