/* The page a tab shows instead of a site the protection stopped, and the page that asks before
 * opening a site without encryption or a likely imitation of a well-known one. Everything it
 * shows comes from its own address (u: the stopped address, c: the reason, r: the real site of
 * an imitation); it keeps nothing, asks the host only for the theme and language, and calls the
 * host only when the user chooses to open a questioned site. The host decides that call itself
 * (and asks for the parent's PIN where it must), so nothing here is trusted to allow anything. */
(function (root) {
  'use strict';
  const doc = root.document;
  const $ = (id) => doc.getElementById(id);
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const NEW_TAB = '/pages/newtab.html';

  /* ---------- what each reason shows ---------- */

  const TONES = {
    rose: ['#e11d48', '#fb7185'],
    amber: ['#d97706', '#fbbf24'],
    violet: ['#7c3aed', '#a78bfa'],
    blue: ['#2563eb', '#60a5fa'],
    teal: ['#0d9488', '#2dd4bf'],
    slate: ['#475569', '#94a3b8'],
    orange: ['#ea580c', '#fb923c'],
  };

  const row = (label, heading, sign, tone, question, plain, guide, message) =>
    Object.freeze({ label, heading, sign, tone, question, plain, guide, message });

  const DEFAULT_ROW = row('', 'This site is blocked', 'shield', 'rose', false, false, 'general',
    'Mirevo blocked this page to help keep your browsing clean.');

  const CATEGORIES = new Map([
    ['adult', row('Adult content', 'This site is blocked', 'eye', 'rose', false, false, 'chastity',
      'This website contains adult content. Mirevo blocked it to help you guard your gaze and your heart.')],
    ['gambling', row('Gambling', 'This site is blocked', 'dice', 'amber', false, false, 'gambling',
      'This website is associated with gambling (maysir), which Islam forbids. Your time and wealth deserve better.')],
    ['dating', row('Dating', 'This site is blocked', 'heart', 'rose', false, false, 'dating',
      'This is a dating website. Islam keeps love for marriage, so Mirevo closed it to help you guard your heart.')],
    ['custom', row('Your block list', 'This site is blocked', 'list', 'slate', false, false, 'general',
      'You added this website to your personal block list.')],
    ['keyword', row('Filtered keyword', 'This page is blocked', 'text', 'rose', false, false, 'chastity',
      'This page was blocked because its address or content matched a filtered keyword.')],
    ['bypass', row('Proxy or VPN', 'This site is blocked', 'mask', 'violet', false, false, 'general',
      'This is a web proxy, VPN or unblocking site. These are used to get around the protection Mirevo keeps on, ' +
      'so it is blocked. Use the normal address instead.')],
    ['search', row('Search', 'This search is blocked', 'search', 'blue', false, false, 'chastity',
      'This search contains words that lead to harmful content. Mirevo blocked it to help you guard your gaze and your heart.')],
    ['notallowed', row('Approved sites only', 'This site is not on the approved list', 'check', 'teal', false, true, 'general',
      'Approved-sites-only mode is on, so only the websites a parent has chosen can be opened. ' +
      'Ask a parent to add this site in Settings if you need it.')],
    ['dns', row('Unsafe site', 'This site is unsafe', 'alert', 'orange', false, false, 'general',
      'Family DNS flagged this site as unsafe (adult content, malware or a scam). Mirevo blocked it to keep you and this PC safe.')],
    ['fake', row('Possible fake site', 'This may not be the real site', 'alert', 'orange', true, true, 'general',
      'This address looks like a well-known site, but it is a different one.')],
    ['insecure', row('Not encrypted', 'This site is not private', 'unlock', 'amber', true, true, 'general',
      'This website does not offer an encrypted connection, so what you do on it is not hidden from the network you are using.')],
  ]);

  // Line drawings on a 24-unit square, stroked in the current colour; `dot` marks are filled.
  const ICONS = {
    eye: '<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/>' +
      '<path d="M4 4l16 16"/>',
    dice: '<rect x="4" y="4" width="16" height="16" rx="3.5"/><g class="dot"><circle cx="8.5" cy="8.5" r="1.4"/>' +
      '<circle cx="15.5" cy="8.5" r="1.4"/><circle cx="12" cy="12" r="1.4"/><circle cx="8.5" cy="15.5" r="1.4"/>' +
      '<circle cx="15.5" cy="15.5" r="1.4"/></g>',
    heart: '<path d="M12 19.5s-7.5-4.4-7.5-10A4.3 4.3 0 0 1 12 7.2a4.3 4.3 0 0 1 7.5 2.3c0 5.6-7.5 10-7.5 10z"/>' +
      '<path d="M4 4l16 16"/>',
    list: '<path d="M9.5 7h10M9.5 12h10M9.5 17h10"/><g class="dot"><circle cx="5" cy="7" r="1.3"/><circle cx="5" cy="12" r="1.3"/>' +
      '<circle cx="5" cy="17" r="1.3"/></g>',
    text: '<path d="M6.5 19 12 5l5.5 14M8.6 14h6.8"/><path d="M4 4l16 16"/>',
    mask: '<path d="M2.5 8.5c3.2-1.8 6.3-1.8 9.5.3 3.2-2.1 6.3-2.1 9.5-.3 0 5-2.1 8.7-5.4 8.7-2 0-3.3-1.3-4.1-3' +
      '-.8 1.7-2.1 3-4.1 3-3.3 0-5.4-3.7-5.4-8.7z"/><path d="M6 11.3c.8-.7 2.2-.7 3 0M15 11.3c.8-.7 2.2-.7 3 0"/>',
    alert: '<path d="M12 4 2.8 19.5h18.4z"/><path d="M12 10v4.3"/><g class="dot"><circle cx="12" cy="16.9" r="1.1"/></g>',
    search: '<circle cx="10.5" cy="10.5" r="6.5"/><path d="m15.3 15.3 5.2 5.2M8.2 8.2l4.6 4.6M12.8 8.2l-4.6 4.6"/>',
    check: '<rect x="9" y="2.8" width="6" height="3.6" rx="1"/><path d="M9 4.6H7.2A2 2 0 0 0 5.2 6.6v12.6a2 2 0 0 0 2 2h9.6' +
      'a2 2 0 0 0 2-2V6.6a2 2 0 0 0-2-2H15"/><path d="m8.8 13.6 2.3 2.3 4.3-4.6"/>',
    unlock: '<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8.5 10.5V7.5a3.5 3.5 0 0 1 6.8-1.2"/>' +
      '<path d="M12 14.3v2.4"/>',
    shield: '<path d="m6.5 12.5 3.8 3.8 7.2-8"/>',
    // Icons of the steps.
    shieldStep: '<path d="M12 3 5 6v5.5c0 4.3 3 8.1 7 9.5 4-1.4 7-5.2 7-9.5V6z"/><path d="m9 12 2.2 2.2L15.5 10"/>',
    gaze: '<path d="M3 10c2.5 3.4 5.5 5 9 5s6.5-1.6 9-5"/><path d="M12 15v3M7.2 13.8 5.8 16.3M16.8 13.8l1.4 2.5"/>',
    drop: '<path d="M12 3.5c3.6 4.4 6 7.6 6 10.7a6 6 0 0 1-12 0c0-3.1 2.4-6.3 6-10.7z"/><path d="M9.2 14.6a2.9 2.9 0 0 0 2.3 2.6"/>',
    book: '<path d="M3.5 5.8c2.9-.9 5.7-.6 8.5 1.2 2.8-1.8 5.6-2.1 8.5-1.2v12.6c-2.9-.9-5.7-.6-8.5 1.2-2.8-1.8-5.6-2.1-8.5-1.2z"/>' +
      '<path d="M12 7v12.6"/>',
    rings: '<circle cx="9" cy="14.5" r="5"/><circle cx="15" cy="14.5" r="5"/><path d="m7.5 7.8 1.5-2.6 1.5 2.6"/>',
    family: '<circle cx="7.5" cy="6.8" r="2.4"/><circle cx="16.5" cy="6.8" r="2.4"/><circle cx="12" cy="12.6" r="1.8"/>' +
      '<path d="M3.2 19.5v-2.6a4.3 4.3 0 0 1 4.3-4.3h.6M20.8 19.5v-2.6a4.3 4.3 0 0 0-4.3-4.3h-.6M8.8 19.5v-.7a3.2 3.2 0 0 1 6.4 0v.7"/>',
    moon: '<path d="M19.5 14.5A7.5 7.5 0 0 1 9.5 4.5a7.5 7.5 0 1 0 10 10z"/><path d="M17 4.5v3M15.5 6h3"/>',
    hands: '<path d="M10 20.5V8a3 3 0 0 0-6 0v4l-1.2-1.4a1.1 1.1 0 0 0-1.7 1.4L4 16v4.5"/><path d="M6 5.6v3.2M8 5.6v3.2"/>' +
      '<path d="M14 20.5V8a3 3 0 0 1 6 0v4l1.2-1.4a1.1 1.1 0 0 1 1.7 1.4L20 16v4.5"/><path d="M16 5.6v3.2M18 5.6v3.2"/>',
    leave: '<path d="M14 4h3.5A1.5 1.5 0 0 1 19 5.5v13a1.5 1.5 0 0 1-1.5 1.5H14"/><path d="m9.5 8-4 4 4 4M5.5 12H15"/>',
    gift: '<rect x="3.5" y="8.5" width="17" height="4" rx="1"/><path d="M5 12.5V20h14v-7.5M12 8.5V20"/>' +
      '<path d="M12 8.5C10.8 5.4 9 4.3 7.7 4.8c-1.4.5-1.1 3.7 4.3 3.7zM12 8.5c1.2-3.1 3-4.2 4.3-3.7 1.4.5 1.1 3.7-4.3 3.7z"/>',
    coins: '<ellipse cx="12" cy="6.5" rx="7" ry="2.6"/><path d="M5 6.5v5c0 1.4 3.1 2.6 7 2.6s7-1.2 7-2.6v-5"/>' +
      '<path d="M5 11.5v5c0 1.4 3.1 2.6 7 2.6s7-1.2 7-2.6v-5"/>',
    chat: '<path d="M5 5h14a1.5 1.5 0 0 1 1.5 1.5v8.8a1.5 1.5 0 0 1-1.5 1.5h-8.5L6 20.3v-3.5H5a1.5 1.5 0 0 1-1.5-1.5V6.5A1.5 1.5 0 0 1 5 5z"/>' +
      '<g class="dot"><circle cx="8.5" cy="11" r="1.1"/><circle cx="12" cy="11" r="1.1"/><circle cx="15.5" cy="11" r="1.1"/></g>',
    spark: '<path d="M11 3.5c.7 4.3 2.3 5.9 6.5 6.5-4.2.6-5.8 2.2-6.5 6.5-.7-4.3-2.3-5.9-6.5-6.5 4.2-.6 5.8-2.2 6.5-6.5z"/>' +
      '<path d="M18 15.5v5M15.5 18h5"/>',
    back: '<path d="M19 12H5M11 18l-6-6 6-6"/>',
  };

  /* ---------- the reminders ---------- */

  // English meanings after published translations: Sahih International, and The Clear Quran for
  // 17:32 and 40:19, whose wording is plainer for children.
  const VERSES = {
    '24:30': 'Tell the believing men to lower their gaze and guard their chastity. That is purer for them. ' +
      'Indeed, Allah is Acquainted with what they do.',
    '17:32': 'Do not go near adultery. It is truly a shameful deed and an evil way.',
    '40:19': 'Allah knows the sneaky glances and whatever the hearts conceal.',
    '7:201': 'Indeed, those who fear Allah, when an impulse from Satan touches them, remember Him, and at once they have insight.',
    '39:53': 'Say: O My servants who have transgressed against themselves, do not despair of the mercy of Allah. ' +
      'Indeed, Allah forgives all sins. It is He who is the Forgiving, the Merciful.',
    '30:21': 'And of His signs is that He created for you from yourselves mates that you may find tranquillity in them; ' +
      'and He placed between you affection and mercy. Indeed in that are signs for a people who give thought.',
    '25:74': 'Our Lord, grant us from among our spouses and offspring comfort to our eyes, and make us an example for the righteous.',
    '5:90': 'O you who have believed, intoxicants, gambling, stone altars and divining arrows are but defilement ' +
      'from the work of Satan, so avoid it that you may be successful.',
    '65:3': 'And He will provide for him from where he does not expect. And whoever relies upon Allah, then He is sufficient ' +
      'for him. Indeed, Allah will accomplish His purpose. Allah has already set for everything a decreed extent.',
    '13:28': 'Those who have believed and whose hearts are assured by the remembrance of Allah. ' +
      'Unquestionably, by the remembrance of Allah hearts are assured.',
    '94:5': 'For indeed, with hardship comes ease.',
    '2:153': 'O you who have believed, seek help through patience and prayer. Indeed, Allah is with the patient.',
  };

  const GUIDES = {
    chastity: {
      verses: ['24:30', '17:32', '40:19', '7:201', '39:53'],
      saying: { text: 'Whoever can guarantee me what is between his jaws and what is between his legs (his tongue and his ' +
        'chastity), I guarantee him Paradise.',
        ref: 'Sahih al-Bukhari 6474' },
      steps: [
        ['gaze', 'Lower your gaze and close this tab', 'The first glance is forgiven. Do not follow it with a second.'],
        ['shieldStep', 'Seek refuge in Allah', 'Say: A‘ūdhu billāhi mina sh-shayṭāni r-rajīm.'],
        ['drop', 'Change what you are doing', 'Make wudu, pray two rak‘ahs, or step outside for a moment.'],
        ['book', 'Fill the moment with something better', 'Read a page of the Qur’an, or call someone you love.'],
      ],
      dua: true,
    },
    dating: {
      verses: ['17:32', '30:21', '25:74', '24:30', '39:53'],
      saying: { text: 'O young people, whoever among you is able to marry should marry, for it helps him lower his gaze ' +
        'and guard his chastity; and whoever is not able should fast, for fasting is a shield for him.',
      ref: 'Sahih al-Bukhari 5066' },
      steps: [
        ['rings', 'Keep love for marriage', 'Islam honours love inside nikah, with family and witnesses, not in secret.'],
        ['family', 'Want to marry? Take the halal road', 'Speak to your parents or a trusted elder, and let them help you look.'],
        ['moon', 'Not able to marry yet? Fast', 'The Prophet ﷺ called fasting a shield for the one who cannot marry.'],
        ['hands', 'Ask Allah for a righteous spouse', 'Make the du‘a of Qur’an 25:74, and trust His timing.'],
      ],
      dua: true,
    },
    gambling: {
      verses: ['5:90', '65:3', '13:28', '39:53'],
      saying: { text: 'Whoever says to his companion, ‘Come, let us gamble,’ should give something in charity.',
        ref: 'Sahih al-Bukhari 4860' },
      steps: [
        ['leave', 'Walk away from it now', 'The Qur’an names gambling (maysir) as the work of Satan. One bet is never the last.'],
        ['gift', 'Give a little in charity instead', 'That is what the Prophet ﷺ told the one who was invited to gamble.'],
        ['coins', 'Trust Allah for your provision', 'Halal earnings, even when small, carry barakah. Winnings do not.'],
        ['chat', 'If it has a hold on you, tell someone', 'A family member or an imam can help. There is no shame in asking.'],
      ],
      dua: false,
    },
    general: {
      verses: ['13:28', '94:5', '2:153', '39:53'],
      saying: { text: 'Leave what makes you doubt for what does not make you doubt.', ref: 'Jami‘ at-Tirmidhi 2518' },
      steps: [
        ['spark', 'Say Bismillah and take a breath', 'A short pause is often all it takes.'],
        ['back', 'Go back to what you came for', 'Your time is a trust. Spend it on what benefits you.'],
        ['book', 'Remember Allah', 'A little dhikr or a page of the Qur’an settles the heart.'],
      ],
      dua: false,
    },
  };

  const DHIKR_GOAL = 33;
  const RING = 2 * Math.PI * 54;

  /* ---------- pure rules ---------- */

  const asciiLower = (s) => String(s).replace(/[A-Z]/g, (ch) => ch.toLowerCase());

  function rowFor(c) {
    const key = asciiLower(c || '');
    return CATEGORIES.get(key) || DEFAULT_ROW;
  }

  // The host as the user should read it: the parsed host name without one leading "www.", or
  // for text that is no URL, what sits between a scheme and the first path, query or fragment.
  function hostOf(u) {
    const text = String(u || '');
    let host;
    try {
      host = new URL(text).hostname;
      if (host.startsWith('www.')) host = host.slice(4);
    } catch (e) {
      host = text.replace(/^[A-Za-z]+:\/\//, '');
      const cut = host.search(/[/?#]/);
      if (cut >= 0) host = host.slice(0, cut);
    }
    return Array.from(host).slice(0, 120).join('');
  }

  // The real site of an imitation, only when it is plainly a domain; anything else is ignored
  // so that a strange value can never become a link.
  function realDomain(r) {
    const d = String(r || '').toLowerCase();
    return /^[a-z0-9.-]{3,60}$/.test(d) ? d : '';
  }

  function titleFor(c, host) {
    const who = host || 'Site';
    if (c === 'insecure') return { who, tail: 'is not encrypted — Mirevo' };
    if (c === 'fake') return { who, tail: 'may not be the real site — Mirevo' };
    return { who, tail: 'blocked — Mirevo' };
  }

  function dhikrLabel(n) {
    if (n <= 0) return 'Tap to say it';
    if (n >= DHIKR_GOAL) return '33 · May Allah accept it';
    return n + ' / ' + DHIKR_GOAL;
  }

  const nextCount = (n) => (n >= DHIKR_GOAL ? 1 : n + 1);

  function shuffled(list, random) {
    return list.map((ref) => ({ ref, key: random() })).sort((a, b) => a.key - b.key).map((x) => x.ref);
  }

  // The Arabic of surah:verse from the built-in text, or '' when it is not there.
  function arabicOf(quran, ref) {
    const [s, v] = ref.split(':').map(Number);
    const surahs = quran && Array.isArray(quran.surahs) ? quran.surahs : null;
    const surah = surahs && surahs[s - 1];
    const ayah = surah && Array.isArray(surah.ayahs) ? surah.ayahs[v - 1] : null;
    return typeof ayah === 'string' ? ayah : '';
  }

  /* ---------- the host ---------- */

  // Outside the browser (a file or a local server while developing) there is no bridge: answer
  // as a dark-themed browser that agrees to everything, so the page can still be looked at.
  if (!root.VX || typeof root.VX.call !== 'function') {
    root.VX = { call: (cmd) => Promise.resolve(cmd === 'getSettings' ? { theme: 'dark' } : true) };
  }
  function call(cmd, args) {
    try { return Promise.resolve(root.VX.call(cmd, args)); } catch (e) { return Promise.reject(e); }
  }

  const t = (s) => (root.VXI18n && typeof root.VXI18n.t === 'function' ? root.VXI18n.t(s) : s);
  // Numbers in the reader's own digits: Bangla text reads oddly with Latin ones in between.
  const BN_DIGITS = '০১২৩৪৫৬৭৮৯';
  const digits = (s) => (root.VXI18n && root.VXI18n.lang === 'bn' ? String(s).replace(/[0-9]/g, (d) => BN_DIGITS[d]) : String(s));

  const nav = {
    go(url) { root.location.assign(url); },
    wait: (fn, ms) => root.setTimeout(fn, ms),
  };

  const reducedMotion = () => {
    try { return !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches); } catch (e) { return false; }
  };

  /* ---------- start ---------- */

  const params = new URLSearchParams(root.location.search);
  const u = params.get('u') || '';
  const c = asciiLower(params.get('c') || '');
  const r = params.get('r') || '';
  const info = rowFor(c);
  const category = CATEGORIES.has(c) ? c : '';
  const guide = GUIDES[info.guide];
  const host = hostOf(u);
  const real = category === 'fake' ? realDomain(r) : '';

  function svgInto(svg, name) {
    svg.innerHTML = ICONS[name] || '';
  }

  function icon(name) {
    const svg = doc.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('class', 'icon');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    svgInto(svg, name);
    return svg;
  }

  const [acc, acc2] = TONES[info.tone];
  doc.documentElement.style.setProperty('--acc', acc);
  doc.documentElement.style.setProperty('--acc2', acc2);
  doc.documentElement.dataset.category = category || 'default';
  svgInto($('sign'), info.sign);
  $('heading').textContent = info.heading;
  $('messageText').textContent = info.message;
  $('host').title = u;
  if (info.label) {
    $('kicker').textContent = info.label;
    $('kicker').hidden = false;
  }

  // Texts this script owns are written in English and again in the page's language whenever it
  // changes, so that switching back and forth never leaves a stale translation behind.
  const painters = [];
  function paint(fn) { painters.push(fn); fn(); }

  paint(() => {
    const title = titleFor(category, host);
    doc.title = (host ? title.who : t(title.who)) + ' ' + t(title.tail);
    $('hostText').textContent = host || t('this site');
  });

  if (info.question) {
    $(category === 'fake' ? 'factsFake' : 'factsInsecure').hidden = false;
    $('hint').hidden = true;
    const open = $('openAnyway');
    open.hidden = false;
    open.addEventListener('click', () => {
      open.disabled = true;
      // The host answers true once it has taken the choice (and loads the site itself). Any
      // other answer means it was not taken (the PIN was not given, the bridge timed out), so
      // the user may try again.
      call('allowInsecure', { url: u, why: category }).then((ok) => {
        if (ok !== true) open.disabled = false;
      }, () => { open.disabled = false; });
    });
    if (category === 'fake') {
      open.setAttribute('data-no-i18n', '');
      paint(() => { open.textContent = t('I know this site: open it'); });
      if (real) {
        const note = $('realNote');
        const link = $('realSite');
        note.hidden = false;
        link.href = 'https://' + real;
        link.hidden = false;
        link.classList.add('primary');
        $('back').classList.remove('primary');
        paint(() => {
          const domain = doc.createElement('b');
          domain.textContent = real;
          note.replaceChildren(' ' + t('The real one is') + ' ', domain, '.');
          link.textContent = t('Go to the real') + ' ' + real;
        });
      }
    }
  }

  /* Verse: the guide's references in a random order, one at a time. The Arabic comes from the
   * built-in Qur'an text once it has loaded; until then (or if it never does) the verse shows in
   * English alone. */
  const verses = shuffled(guide.verses, Math.random);
  let verseAt = 0;
  let quran = null;

  // Only what changed is written: the verse box is a live region, and the Arabic arriving late
  // should not make a screen reader read the same meaning twice.
  const setText = (el, text) => { if (el.textContent !== text) el.textContent = text; };

  function paintVerse() {
    const ref = verses[verseAt];
    setText($('verseText'), '“' + t(VERSES[ref]) + '”');
    setText($('verseRef'), t('Qur’an') + ' ' + digits(ref));
    const ar = arabicOf(quran, ref);
    setText($('verseAr'), ar);
    $('verseAr').hidden = !ar;
  }

  function nextVerse() {
    verseAt = (verseAt + 1) % verses.length;
    const box = $('verse');
    if (reducedMotion()) { paintVerse(); return; }
    box.classList.remove('verse-in');
    box.classList.add('verse-out');
    nav.wait(() => {
      paintVerse();
      box.classList.remove('verse-out');
      void box.offsetWidth; // restart the slide-in
      box.classList.add('verse-in');
    }, 180);
  }

  function loadQuran() {
    if (typeof root.fetch !== 'function') return;
    root.fetch('/data/quran-ar.json')
      .then((res) => (res.ok ? res.json() : Promise.reject(new Error('HTTP ' + res.status))))
      .then((data) => { quran = data; paintVerse(); }, () => { /* the verses stay in English */ });
  }

  /* Dhikr: the calligraphy phrase of seeking forgiveness, counted to 33 on a ring. */
  let dhikrN = 0;
  let dhikrPhrase = null;

  function paintDhikr() {
    const done = dhikrN >= DHIKR_GOAL;
    $('dhikrFill').style.strokeDasharray = RING.toFixed(3);
    $('dhikrFill').style.strokeDashoffset = (RING * (1 - Math.min(dhikrN, DHIKR_GOAL) / DHIKR_GOAL)).toFixed(3);
    $('dhikrEn').textContent = t(dhikrPhrase.en);
    $('dhikrCount').textContent = digits(t(dhikrLabel(dhikrN)));
    $('dhikrBox').classList.toggle('done', done);
  }

  function setUpDhikr() {
    const list = root.VXCalligraphy && Array.isArray(root.VXCalligraphy.list) ? root.VXCalligraphy.list : [];
    dhikrPhrase = list.find((p) => p && typeof p.tr === 'string' && p.tr.includes('Astaghfirull')) || null;
    if (!dhikrPhrase) return;
    $('dhikrAr').textContent = dhikrPhrase.ar;
    $('dhikrAr').style.fontFamily = '"' + dhikrPhrase.font + '", var(--font-naskh)';
    $('dhikrTr').textContent = dhikrPhrase.tr;
    $('dhikrBox').hidden = false;
    const button = $('dhikr');
    button.addEventListener('click', () => {
      dhikrN = nextCount(dhikrN);
      paintDhikr();
      button.classList.remove('beat');
      void button.offsetWidth;
      button.classList.add('beat');
    });
    button.addEventListener('animationend', () => button.classList.remove('beat'));
    paint(paintDhikr);
  }

  if (info.plain) {
    $('verse').hidden = true;
    $('dua').hidden = true;
  } else {
    paint(paintVerse);
    loadQuran();
    $('nextVerse').hidden = false;
    $('nextVerse').addEventListener('click', nextVerse);

    const saying = $('saying');
    saying.hidden = false;
    paint(() => {
      $('sayingText').textContent = '“' + t(guide.saying.text) + '”';
      $('sayingText').dataset.said = t('The Prophet ﷺ said:');
      $('sayingRef').textContent = t(guide.saying.ref);
    });

    const stepList = $('stepList');
    const stepItems = guide.steps.map(([name]) => {
      const li = doc.createElement('li');
      li.className = 'step';
      li.append(icon(name));
      const words = doc.createElement('div');
      const head = doc.createElement('b');
      const text = doc.createElement('span');
      words.append(head, text);
      li.append(words);
      stepList.append(li);
      return { head, text };
    });
    paint(() => guide.steps.forEach(([, head, text], i) => {
      stepItems[i].head.textContent = t(head);
      stepItems[i].text.textContent = t(text);
    }));
    $('steps').hidden = false;

    $('dua').hidden = !guide.dua;
    setUpDhikr();
  }

  /* Go back: to the page before the stopped one; when there is none (or going back does not
   * leave this page, as when the tab was opened straight onto it), to a new tab instead. */
  $('back').addEventListener('click', () => {
    if (root.history.length > 1) {
      const here = root.location.href;
      root.history.back();
      nav.wait(() => { if (root.location.href === here) nav.go(NEW_TAB); }, 400);
    } else {
      nav.go(NEW_TAB);
    }
  });

  /* ---------- theme and language ---------- */

  function applyTheme(theme) {
    doc.documentElement.dataset.theme = theme === 'light' ? 'light' : 'dark';
  }

  // The language script loads after this one; a language that arrives before it waits for it.
  let wantLang = null;
  function applyLanguage(lang) {
    if (typeof lang !== 'string') return;
    wantLang = lang;
    if (root.VXI18n && typeof root.VXI18n.apply === 'function') root.VXI18n.apply(lang);
  }
  doc.addEventListener('DOMContentLoaded', () => { if (wantLang) applyLanguage(wantLang); });

  function applySettings(s) {
    if (!s || typeof s !== 'object') return;
    applyTheme(s.theme);
    applyLanguage(s.language);
  }

  call('getSettings').then(applySettings, () => { /* stays dark and in English */ });
  root.addEventListener('vx-settings', (e) => { if (e && e.detail) applySettings(e.detail); });
  root.addEventListener('vx-lang', () => painters.forEach((fn) => fn()));

  root.VXBlocked = {
    CATEGORIES, DEFAULT_ROW, TONES, GUIDES, VERSES, ICONS,
    rowFor, hostOf, realDomain, titleFor, dhikrLabel, nextCount, shuffled, arabicOf,
    nav,
    get dhikrCount() { return dhikrN; },
    get verseOrder() { return verses.slice(); },
  };
})(window);
