/* The new tab page's rules, kept apart from its drawing so that the script tests (and any other
 * page) can use them without a document: what typed text is an address, where each engine
 * searches safely, which shortcuts are shown, which prayer is next, which verse is today's, and
 * how the protection summary reads. Nothing here touches the page or throws. */
(function (root) {
  'use strict';

  const MAX_LINKS = 12;
  const MAX_NAME = 40;

  // Every engine is asked for its strictest safe search.
  const ENGINES = Object.freeze({
    google: Object.freeze({ name: 'Google', base: 'https://www.google.com/search', safe: ['safe', 'active'], letter: 'G', color: '#4285f4' }),
    bing: Object.freeze({ name: 'Bing', base: 'https://www.bing.com/search', safe: ['adlt', 'strict'], letter: 'b', color: '#00809d' }),
    duckduckgo: Object.freeze({ name: 'DuckDuckGo', base: 'https://duckduckgo.com/', safe: ['kp', '1'], letter: 'D', color: '#de5833' }),
    brave: Object.freeze({ name: 'Brave', base: 'https://search.brave.com/search', safe: ['safesearch', 'strict'], letter: 'B', color: '#fb542b' }),
  });
  const ENGINE_KEYS = Object.freeze(Object.keys(ENGINES));

  const engineKey = (k) => (typeof k === 'string' && Object.prototype.hasOwnProperty.call(ENGINES, k) ? k : 'google');

  function searchUrl(engine, q) {
    const e = ENGINES[engineKey(engine)];
    return e.base + '?q=' + encodeURIComponent(String(q)) + '&' + e.safe[0] + '=' + e.safe[1];
  }

  /* The address typed text stands for, or null when it is a search. A scheme other than http
   * and https never opens (script, data: and file: addresses are searched for instead); a host
   * with a port ("example.com:8080", "localhost:3000") only looks like a scheme. */
  const TAIL = '(?::\\d{1,5})?(?:[/?#].*)?$';
  const DOTTED = new RegExp('^(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\\.)+(?:[a-z]{2,63}|xn--[a-z0-9-]+)\\.?' + TAIL, 'i');
  const DOTTED_PORT = /^(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+(?:[a-z]{2,63}|xn--[a-z0-9-]+)\.?:\d{1,5}(?:[/?#].*)?$/i;
  const LOCALHOST = new RegExp('^localhost' + TAIL, 'i');
  const IPV4 = new RegExp('^\\d{1,3}(?:\\.\\d{1,3}){3}' + TAIL);
  const SCHEME = /^[a-z][a-z0-9+.-]*:/i;

  function addressOf(input) {
    const s = String(input == null ? '' : input).trim();
    if (!s || /\s/.test(s)) return null;
    if (/^https?:\/\//i.test(s)) return s;
    if (SCHEME.test(s) && !DOTTED_PORT.test(s) && !/^localhost:/i.test(s)) return null;
    if (LOCALHOST.test(s) || IPV4.test(s)) return 'http://' + s;
    if (DOTTED.test(s)) return 'https://' + s;
    return null;
  }

  const stripWww = (host) => String(host || '').replace(/^www\./i, '');

  function hostOf(url) {
    try { return new URL(url).hostname; } catch (e) { return ''; }
  }

  // A colour for a site's letter tile: a hue from the host's characters, h = h × 31 + code.
  function hostHue(host) {
    let h = 0;
    const s = String(host || '');
    for (let i = 0; i < s.length; i++) h = (Math.imul(h, 31) + s.charCodeAt(i)) >>> 0;
    return h % 360;
  }

  function tileName(link) {
    const title = link && typeof link.title === 'string' ? link.title.trim() : '';
    if (title) return title;
    return stripWww(hostOf(link && link.url)) || String((link && link.url) || '');
  }

  function tileLetter(link) {
    const name = tileName(link);
    const first = Array.from(name)[0] || '?';
    return first.toUpperCase();
  }

  // Shown when nothing is saved.
  const DEFAULT_LINKS = Object.freeze([
    Object.freeze({ title: 'Quran.com', url: 'https://quran.com' }),
    Object.freeze({ title: 'Sunnah.com', url: 'https://sunnah.com' }),
    Object.freeze({ title: 'YouTube', url: 'https://www.youtube.com' }),
    Object.freeze({ title: 'Wikipedia', url: 'https://www.wikipedia.org' }),
    Object.freeze({ title: 'Gmail', url: 'https://mail.google.com' }),
  ]);
  const EXAMPLE_SITE = 'quran.com';

  const isWebUrl = (u) => typeof u === 'string' && /^https?:\/\//i.test(u);

  // The saved shortcuts that can be opened (http and https only), at most twelve; the defaults
  // when none is saved.
  function shortcuts(quickLinks) {
    const saved = Array.isArray(quickLinks) ? quickLinks.filter((l) => l && typeof l === 'object' && isWebUrl(l.url)) : [];
    const list = saved.length ? saved : DEFAULT_LINKS;
    return list.slice(0, MAX_LINKS).map((l) => ({ title: typeof l.title === 'string' ? l.title : '', url: l.url }));
  }

  /* A new shortcut from the dialog's fields: {link} or {error}. The address is written back
   * as parsed, with one trailing slash taken off. */
  function newShortcut(name, url) {
    const address = addressOf(url);
    if (!address) return { error: 'example' };
    let parsed;
    try { parsed = new URL(address); } catch (e) { return { error: 'invalid' }; }
    if (!/^https?:$/.test(parsed.protocol) || !parsed.hostname) return { error: 'invalid' };
    const href = parsed.href.endsWith('/') ? parsed.href.slice(0, -1) : parsed.href;
    const title = Array.from(String(name || '').trim()).slice(0, MAX_NAME).join('') || stripWww(parsed.hostname);
    return { link: { title, url: href } };
  }

  /* ---------- time ---------- */

  const pad2 = (n) => String(n).padStart(2, '0');

  // H:MM on a 24-hour clock (hours padded), or h:MM with AM or PM.
  function clockText(date, hour12) {
    const h = date.getHours();
    const mm = pad2(date.getMinutes());
    if (!hour12) return { time: pad2(h) + ':' + mm, ampm: '' };
    return { time: ((h + 11) % 12 + 1) + ':' + mm, ampm: h < 12 ? 'AM' : 'PM' };
  }

  function greeting(hour) {
    if (hour < 5) return 'Peaceful night';
    if (hour < 12) return 'Good morning';
    if (hour < 17) return 'Good afternoon';
    if (hour < 21) return 'Good evening';
    return 'Good night';
  }

  // h:mm:ss, or m:ss under an hour.
  function countdown(ms) {
    const s = Math.max(0, Math.ceil(ms / 1000));
    const h = Math.floor(s / 3600);
    const m = Math.floor((s % 3600) / 60);
    return h ? h + ':' + pad2(m) + ':' + pad2(s % 60) : m + ':' + pad2(s % 60);
  }

  const PRAYERS = ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha'];
  const at = (times, k) => (times && times[k] && typeof times[k].getTime === 'function' ? times[k].getTime() : NaN);

  /* The next prayer from yesterday's, today's and tomorrow's times: {key, at, from, day} where
   * `day` is 'yesterday', 'today' or 'tomorrow' and `from` is when the time before it began.
   * Yesterday's Isha counts while it is still ahead before today's Fajr (a summer Isha after
   * midnight). Null without today's times. */
  function nextPrayer(now, yesterday, today, tomorrow) {
    const t = typeof now === 'number' ? now : now.getTime();
    if (!today) return null;
    const yIsha = at(yesterday, 'isha');
    const fajr = at(today, 'fajr');
    const passed = PRAYERS.filter((k) => at(today, k) <= t);
    let from;
    if (passed.length) from = at(today, passed[passed.length - 1]);
    else if (yIsha <= t) from = yIsha;
    else from = at(yesterday, 'maghrib');
    if (yIsha > t && t < fajr) return { key: 'isha', at: yIsha, from: at(yesterday, 'maghrib'), day: 'yesterday' };
    for (const k of PRAYERS) if (at(today, k) > t) return { key: k, at: at(today, k), from, day: 'today' };
    const next = at(tomorrow, 'fajr');
    return isFinite(next) ? { key: 'fajr', at: next, from, day: 'tomorrow' } : null;
  }

  // The share of the time from `from` to `at` already gone, 0 to 1.
  function progress(next, now) {
    if (!next || !isFinite(next.from) || !(next.at > next.from)) return 0;
    return Math.min(1, Math.max(0, (now - next.from) / (next.at - next.from)));
  }

  /* ---------- verse of the day ---------- */

  // The Arabic is the built-in Uthmani text; the English follows Saheeh International, with
  // 17:32 from The Clear Quran, whose wording is plainer for children.
  const VERSES = Object.freeze([
    Object.freeze({ ref: '24:30', ar: 'قُل لِّلۡمُؤۡمِنِينَ يَغُضُّواْ مِنۡ أَبۡصَٰرِهِمۡ وَيَحۡفَظُواْ فُرُوجَهُمۡۚ ذَٰلِكَ أَزۡكَىٰ لَهُمۡۚ إِنَّ ٱللَّهَ خَبِيرُۢ بِمَا يَصۡنَعُونَ',
      en: 'Tell the believing men to lower their gaze and guard their chastity. That is purer for them. Indeed, Allah is Acquainted with what they do.' }),
    Object.freeze({ ref: '13:28', ar: 'ٱلَّذِينَ ءَامَنُواْ وَتَطۡمَئِنُّ قُلُوبُهُم بِذِكۡرِ ٱللَّهِۗ أَلَا بِذِكۡرِ ٱللَّهِ تَطۡمَئِنُّ ٱلۡقُلُوبُ',
      en: 'Those who have believed and whose hearts are assured by the remembrance of Allah. Unquestionably, by the remembrance of Allah hearts are assured.' }),
    Object.freeze({ ref: '94:5', ar: 'فَإِنَّ مَعَ ٱلۡعُسۡرِ يُسۡرًا', en: 'For indeed, with hardship comes ease.' }),
    Object.freeze({ ref: '2:153', ar: 'يَـٰٓأَيُّهَا ٱلَّذِينَ ءَامَنُواْ ٱسۡتَعِينُواْ بِٱلصَّبۡرِ وَٱلصَّلَوٰةِۚ إِنَّ ٱللَّهَ مَعَ ٱلصَّـٰبِرِينَ',
      en: 'O you who have believed, seek help through patience and prayer. Indeed, Allah is with the patient.' }),
    Object.freeze({ ref: '29:45', ar: 'ٱتۡلُ مَآ أُوحِيَ إِلَيۡكَ مِنَ ٱلۡكِتَٰبِ وَأَقِمِ ٱلصَّلَوٰةَۖ إِنَّ ٱلصَّلَوٰةَ تَنۡهَىٰ عَنِ ٱلۡفَحۡشَآءِ وَٱلۡمُنكَرِۗ وَلَذِكۡرُ ٱللَّهِ أَكۡبَرُۗ وَٱللَّهُ يَعۡلَمُ مَا تَصۡنَعُونَ',
      en: 'Recite what has been revealed to you of the Book and establish prayer. Indeed, prayer prohibits immorality and wrongdoing, and the remembrance of Allah is greater. And Allah knows that which you do.' }),
    Object.freeze({ ref: '17:32', ar: 'وَلَا تَقۡرَبُواْ ٱلزِّنَىٰٓۖ إِنَّهُۥ كَانَ فَٰحِشَةٗ وَسَآءَ سَبِيلٗا',
      en: 'Do not go near adultery. It is truly a shameful deed and an evil way.' }),
  ]);

  // Today's verse: the days since 1970-01-01 of the local date, counted in UTC, modulo six.
  function verseIndex(date) {
    const days = Math.floor(Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) / 86400000);
    return ((days % VERSES.length) + VERSES.length) % VERSES.length;
  }

  /* ---------- protection summary ---------- */

  const PARTS = ['partChest', 'partBelly', 'partArms', 'partLegs', 'partButtocks', 'partFeet'];

  // {state: 'off' | 'paused' | 'on', until, words}: `words` are the summary's English pieces.
  function protection(s, now) {
    const set = s && typeof s === 'object' ? s : {};
    if (set.enabled === false) return { state: 'off', words: [] };
    const until = Number(set.pausedUntil);
    if (until > now) return { state: 'paused', until, words: [] };
    if (set.hideAll === true) return { state: 'on', words: ['Everything hidden'] };
    const words = [];
    if (set.hideWomenBody === true) words.push('Women');
    else if (set.hideWomenFaces === true) words.push('Faces');
    if (set.hideParts !== false && PARTS.some((k) => set[k] === true)) words.push('Parts');
    if (set.hideMen === true) words.push('Men');
    return { state: 'on', words: words.length ? words : ['Explicit'] };
  }

  const count = (v) => (typeof v === 'number' && isFinite(v) && v > 0 ? v : 0);

  // The privacy figures of the statistics, today's or all of them.
  const TILES = Object.freeze([
    ['adsBlocked', 'Ads and trackers stopped'],
    ['hidden', 'Pictures hidden'],
    ['blocked', 'Harmful sites blocked'],
    ['linksCleaned', 'Links cleaned of tracking'],
    ['httpsUpgraded', 'Pages switched to encrypted'],
    ['fakeStopped', 'Fake-site warnings'],
  ]);

  function figures(stats, which) {
    const s = stats && typeof stats === 'object' ? stats : {};
    const src = which === 'today' ? (s.today && typeof s.today === 'object' ? s.today : {}) : s;
    const out = {};
    for (const [k] of TILES) out[k] = count(src[k]);
    return out;
  }

  /* ---------- first-run presets ---------- */

  // Presets only strengthen protection, so none of them waits for a PIN.
  const PRESETS = Object.freeze({
    child: Object.freeze({ filterLevel: 'high', hideWomenBody: true, partsMen: true, partFeet: true, failClosed: true, allowReveal: false,
      safeSearch: true, blockBypass: true, familyDns: 'cloudflare', hideShorts: true, filterWords: true }),
    teen: Object.freeze({ filterLevel: 'high', hideWomenBody: true, failClosed: true, allowReveal: false, safeSearch: true,
      blockBypass: true, familyDns: 'cloudflare', hideShorts: true, filterWords: true }),
    family: Object.freeze({}),
  });

  // Why two typed PINs cannot be saved, or '' when they can.
  function pinProblem(pin, again) {
    if (!/^\d{4,8}$/.test(String(pin))) return 'The PIN must be 4 to 8 digits (numbers only).';
    if (String(pin) !== String(again)) return 'The two PINs are different. Please type them again.';
    return '';
  }

  root.VXNewTab = Object.freeze({
    MAX_LINKS, MAX_NAME, ENGINES, ENGINE_KEYS, DEFAULT_LINKS, EXAMPLE_SITE, VERSES, TILES, PRESETS, PRAYERS,
    engineKey, searchUrl, addressOf, hostOf, stripWww, hostHue, tileName, tileLetter, shortcuts, newShortcut,
    clockText, greeting, countdown, nextPrayer, progress, verseIndex, protection, figures, pinProblem,
  });
})(typeof window !== 'undefined' ? window : globalThis);
