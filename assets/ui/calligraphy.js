/* Arabic calligraphy phrases for the start-up splash and the new tab page, the rule for which
 * phrase shows, and the writing animation's set-up. The first launch of each day opens with
 * the Basmala; later launches never repeat the phrase shown just before. */
(function (root) {
  'use strict';

  const list = [
    { ar: 'بِسْمِ ٱللَّٰهِ ٱلرَّحْمَٰنِ ٱلرَّحِيمِ', tr: 'Bismillāhi r-Raḥmāni r-Raḥīm',
      en: 'In the name of Allah, the Most Gracious, the Most Merciful', font: 'VX Naskh', style: 'Naskh', size: 78 },
    { ar: 'الْحَمْدُ لِلَّهِ', tr: 'Alḥamdu lillāh', en: 'All praise is for Allah',
      font: 'VX Ruqaa', style: 'Ruq’ah', size: 112 },
    { ar: 'سُبْحَانَ اللَّهِ', tr: 'Subḥānallāh', en: 'Glory be to Allah', font: 'VX Kufi', style: 'Kufi', size: 100 },
    { ar: 'مَا شَاءَ اللَّهُ', tr: 'Mā shā’ Allāh', en: 'What Allah wills comes to be',
      font: 'VX Nastaliq', style: 'Nasta’liq', size: 74 },
    { ar: 'اللَّهُ أَكْبَرُ', tr: 'Allāhu Akbar', en: 'Allah is the Greatest', font: 'VX Display', style: 'Display', size: 112 },
    { ar: 'لَا إِلَٰهَ إِلَّا ٱللَّٰهُ', tr: 'Lā ilāha illallāh', en: 'There is no god but Allah',
      font: 'VX Naskh', style: 'Naskh', size: 92 },
    { ar: 'أَسْتَغْفِرُ اللَّهَ', tr: 'Astaghfirullāh', en: 'I ask Allah for forgiveness',
      font: 'VX Ruqaa', style: 'Ruq’ah', size: 106 },
    { ar: 'لَا حَوْلَ وَلَا قُوَّةَ إِلَّا بِٱللَّٰهِ', tr: 'Lā ḥawla wa lā quwwata illā billāh',
      en: 'There is no might and no power except by Allah', font: 'VX Naskh', style: 'Naskh', size: 76 },
    { ar: 'حَسْبُنَا اللَّهُ وَنِعْمَ الْوَكِيلُ', tr: 'Ḥasbunallāhu wa ni‘ma l-wakīl',
      en: 'Allah is enough for us, and He is the best to trust', font: 'VX Kufi', style: 'Kufi', size: 72 },
    { ar: 'رَبِّ زِدْنِي عِلْمًا', tr: 'Rabbi zidnī ‘ilmā', en: 'My Lord, increase me in knowledge',
      font: 'VX Nastaliq', style: 'Nasta’liq', size: 70 },
  ];

  const pad2 = (n) => String(n).padStart(2, '0');
  const today = (d) => d.getFullYear() + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate());

  function pickSplash(state, day, random, count) {
    const n = count == null ? list.length : count;
    if (!state || typeof state !== 'object' || state.day !== day) return { index: 0, state: { day, last: 0 } };
    const choices = [];
    for (let i = 1; i < n; i++) if (i !== state.last) choices.push(i);
    const index = choices.length ? choices[Math.min(choices.length - 1, Math.floor(random * choices.length))] : 0;
    return { index, state: { day, last: index } };
  }

  function storage() {
    try { return root.localStorage || null; } catch (e) { return null; }
  }

  function forSplash() {
    const ls = storage();
    if (!ls) return { phrase: list[0], index: 0, first: true };
    try {
      let state = null;
      try { state = JSON.parse(ls.getItem('vx-splash')); } catch (e) { state = null; }
      const r = pickSplash(state, today(new Date()), Math.random(), list.length);
      ls.setItem('vx-splash', JSON.stringify(r.state));
      return { phrase: list[r.index], index: r.index, first: r.index === 0 };
    } catch (e) {
      return { phrase: list[0], index: 0, first: true };
    }
  }

  function next(key) {
    const ls = storage();
    try {
      let i = parseInt(ls.getItem(key), 10);
      if (!Number.isInteger(i) || i < 0) i = 0;
      i %= list.length;
      ls.setItem(key, String(i + 1));
      return list[i];
    } catch (e) {
      return list[0];
    }
  }

  /* Sets the phrase into an SVG text element, waits for its font (at most 1200 ms), fits it
   * to maxWidth and sizes the box, then hands over to onReady for the pen animation. */
  function write(opts) {
    const o = opts || {};
    const p = o.phrase || list[0];
    const text = o.text;
    if (!text) return;
    let size = Math.round(p.size * (o.scale || 1));
    text.textContent = p.ar;
    text.setAttribute('font-family', '"' + p.font + '", "Segoe UI", sans-serif');
    text.style.fontFamily = '"' + p.font + '", "Segoe UI", sans-serif';
    text.style.fontSize = size + 'px';
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      let box = measure(text);
      if (o.maxWidth && box.width > o.maxWidth) {
        size = Math.floor(size * o.maxWidth / box.width);
        text.style.fontSize = size + 'px';
        box = measure(text);
      }
      if (o.box) {
        o.box.style.width = Math.ceil(box.width + 24) + 'px';
        if (o.fitHeight) o.box.style.height = Math.ceil(box.height * 1.2) + 'px';
      }
      if (typeof o.onReady === 'function') o.onReady({ width: box.width, height: box.height, size });
    };
    root.setTimeout(finish, 1200);
    const fonts = root.document && root.document.fonts;
    if (fonts && typeof fonts.load === 'function') {
      fonts.load(size + 'px "' + p.font + '"', p.ar).then(finish, finish);
    } else finish();
  }

  function measure(text) {
    try {
      const b = text.getBBox();
      if (b && b.width) return { width: b.width, height: b.height };
    } catch (e) { /* not laid out yet */ }
    const r = text.getBoundingClientRect ? text.getBoundingClientRect() : { width: 0, height: 0 };
    return { width: r.width, height: r.height };
  }

  root.VXCalligraphy = { list, pickSplash, forSplash, next, write };
})(typeof window !== 'undefined' ? window : globalThis);
