/* The library: the browser's history and bookmarks as the host keeps them. The page keeps no
 * data of its own; every list is asked for again at each redraw and every change is a call to
 * the host (which holds the removals behind the parent's PIN when one is set). The fragment
 * chooses the view, so the frame can switch it without a reload. */
(function (root) {
  'use strict';
  const doc = root.document;
  const P = root.VXPage;
  const $ = (id) => doc.getElementById(id);
  const { t, fmt } = P;

  const SEARCH_MS = 150;
  const ARM_MS = 3500;
  const DAY_MS = 86400000;

  /* ---------- outside the browser ---------- */

  P.standIn(standInHost());

  function standInHost() {
    const now = Date.now();
    let history = [
      { url: 'https://quran.com/18', title: 'Surah Al-Kahf', at: now - 600000 },
      { url: 'https://en.wikipedia.org/wiki/Andalusia', title: 'Andalusia - Wikipedia', at: now - 3600000 },
      { url: 'https://www.khanacademy.org/math', title: '', at: now - DAY_MS },
      { url: 'https://sunnah.com/bukhari', title: 'Sahih al-Bukhari', at: now - 3 * DAY_MS },
    ];
    let bookmarks = [
      { url: 'https://sunnah.com/', title: 'Sunnah.com', at: now - 9 * DAY_MS },
      { url: 'https://quran.com/', title: 'The Noble Qur\'an', at: now - 2 * DAY_MS },
    ];
    return (cmd, args) => {
      const a = args || {};
      switch (cmd) {
        case 'getSettings': return { theme: 'dark', language: 'en' };
        case 'getHistory': {
          const q = String(a.q || '').toLowerCase();
          return history.filter((e) => !q || (e.title + ' ' + e.url).toLowerCase().includes(q));
        }
        case 'getBookmarks': return bookmarks.slice();
        case 'forgetHistory': history = typeof a.url === 'string' ? history.filter((e) => e.url !== a.url) : []; return true;
        case 'removeBookmark': bookmarks = bookmarks.filter((e) => e.url !== a.url); return true;
        case 'importBookmarks': return { ok: false };
        default: return null;
      }
    };
  }

  /* ---------- rules ---------- */

  // "bookmarks" only for exactly that fragment; anything else shows the history.
  const viewOf = (hash) => (hash === '#bookmarks' ? 'bookmarks' : 'history');

  // What a stored entry can show. An entry that is not an object or has no address string is
  // left out: a damaged store shows the entries that can still be read.
  function readEntry(e) {
    if (!e || typeof e !== 'object' || typeof e.url !== 'string' || !e.url) return null;
    return {
      url: e.url,
      title: typeof e.title === 'string' ? e.title : '',
      at: typeof e.at === 'number' && Number.isFinite(e.at) ? e.at : null,
    };
  }

  const siteName = (url) => {
    const s = P.siteOf(url);
    return s == null ? url : s;
  };

  // Only web addresses become links or ask for an icon: an entry of any other kind (an old
  // "file:" visit, or anything a damaged file holds) must not run or open from this page.
  const isWeb = (url) => /^https?:\/\//i.test(url);

  const startOfDay = (ms) => { const d = new Date(ms); d.setHours(0, 0, 0, 0); return d.getTime(); };

  // Labels the days of a list against one "now". The day bounds are worked out once: local-time
  // arithmetic on every row made a long history take seconds to draw.
  function dayLabeler(now) {
    const today = startOfDay(now);
    // The day before today, found by its calendar date so that a daylight-saving change
    // (a 23- or 25-hour day) does not move it.
    const y = new Date(today);
    y.setDate(y.getDate() - 1);
    const yesterday = y.getTime();
    const tomorrow = new Date(today);
    tomorrow.setDate(tomorrow.getDate() + 1);
    return (at) => {
      if (at == null) return t('Date unknown');
      if (at >= today && at < tomorrow.getTime()) return t('Today');
      if (at >= yesterday && at < today) return t('Yesterday');
      return P.date(at, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }) || new Date(at).toDateString();
    };
  }
  const dayLabel = (at, now) => dayLabeler(now)(at);

  // Bookmarks whose title and address contain the search text, newest first.
  function filterBookmarks(list, q) {
    const needle = q.toLowerCase();
    return list.filter((e) => !needle || (e.title + ' ' + e.url).toLowerCase().includes(needle)).reverse();
  }

  function importMessage(reply, name) {
    if (!reply || typeof reply !== 'object' || reply.ok !== true) return fmt('No {name} bookmarks were found on this PC.', { name });
    const found = Number(reply.found) || 0;
    const added = Number(reply.added) || 0;
    if (added === 0 && found > 0) return fmt('All {found} {name} bookmarks are already here.', { found, name });
    if (added === 0) return fmt('{name} has no bookmarks to bring over.', { name });
    return fmt(added === 1 ? 'Added {added} bookmark from {name}.' : 'Added {added} bookmarks from {name}.', { added, name });
  }

  /* ---------- drawing ---------- */

  let view = viewOf(root.location.hash);
  let renderNo = 0;
  const toast = P.toaster($('toast'), 1600);
  const query = () => $('q').value.trim();

  function loadIcon(box) {
    const img = doc.createElement('img');
    img.alt = '';
    img.decoding = 'async';
    img.addEventListener('load', () => { if (img.naturalWidth > 1) box.classList.add('has-img'); });
    img.src = box.dataset.icon;
    box.append(img);
  }

  // Site icons are asked for only as their rows come near the screen: an image element for
  // each of 1500 history rows made every search keystroke slow, even with lazy loading.
  const iconWatch = typeof root.IntersectionObserver === 'function'
    ? new root.IntersectionObserver((seen) => {
      for (const e of seen) {
        if (!e.isIntersecting) continue;
        iconWatch.unobserve(e.target);
        loadIcon(e.target);
      }
    }, { rootMargin: '400px 0px' })
    : null;

  function icon(url, site) {
    const box = doc.createElement('span');
    box.className = 'icon';
    box.setAttribute('aria-hidden', 'true');
    const letter = doc.createElement('span');
    letter.className = 'letter';
    letter.textContent = site ? Array.from(site)[0].toUpperCase() : '?';
    box.append(letter);
    if (isWeb(url) && site) {
      box.dataset.icon = '/favicon/' + encodeURIComponent(site);
      if (!iconWatch) loadIcon(box);
    }
    return box;
  }

  function row(e, withTime) {
    const li = doc.createElement('li');
    li.className = 'entry';
    li.setAttribute('data-no-i18n', '');
    const site = siteName(e.url);
    const name = e.title || site;
    if (withTime) {
      const time = doc.createElement('span');
      time.className = 'time';
      time.textContent = e.at == null ? '' : P.time(e.at, { hour: '2-digit', minute: '2-digit' });
      li.append(time);
    }
    li.append(icon(e.url, site));
    const link = doc.createElement(isWeb(e.url) ? 'a' : 'span');
    link.className = 'entry-link';
    if (isWeb(e.url)) link.href = e.url;
    link.title = e.url;
    const title = doc.createElement('b');
    title.textContent = name;
    const under = doc.createElement('span');
    under.className = 'site';
    under.textContent = site;
    link.append(title, under);
    const remove = doc.createElement('button');
    remove.type = 'button';
    remove.className = 'remove';
    remove.textContent = '×';
    remove.title = t('Remove');
    remove.setAttribute('aria-label', fmt('Remove {name}', { name }));
    remove.addEventListener('click', () => removeEntry(e, li));
    li.append(link, remove);
    return li;
  }

  function showEmpty(listed, failed) {
    const empty = $('empty');
    if (listed) { empty.hidden = true; return; }
    empty.hidden = false;
    empty.classList.toggle('error', !!failed);
    if (failed) empty.textContent = t('Could not read the list. Please try again.');
    else if (query()) empty.textContent = t('Nothing matches your search.');
    else if (view === 'history') empty.textContent = t('No history yet. Pages you visit appear here (private tabs are never recorded).');
    else empty.textContent = t('No bookmarks yet. Press Ctrl+D or the ☆ in the address bar to save a page.');
  }

  function drawHead() {
    const history = view === 'history';
    for (const a of doc.querySelectorAll('.tabs a')) {
      const on = a.dataset.view === view;
      a.classList.toggle('current', on);
      if (on) a.setAttribute('aria-current', 'page'); else a.removeAttribute('aria-current');
    }
    const search = $('q');
    search.placeholder = t(history ? 'Search history' : 'Search bookmarks');
    search.setAttribute('aria-label', search.placeholder);
    $('clearAll').hidden = !history;
    $('importBox').hidden = history;
    doc.title = t(history ? 'History' : 'Bookmarks');
    $('heading').textContent = doc.title;
  }

  // The first rows are drawn at once and the rest in slices between frames, so that a long
  // history never holds up typing in the search field. A newer redraw stops an older one.
  const FIRST_ROWS = 120;
  const SLICE_ROWS = 300;
  const later = (fn) => (typeof root.requestAnimationFrame === 'function' ? root.requestAnimationFrame(() => root.setTimeout(fn, 0))
    : root.setTimeout(fn, 16));

  function redraw() {
    renderNo += 1;
    const mine = renderNo;
    drawHead();
    const list = $('list');
    list.setAttribute('aria-busy', 'true');
    const q = query();
    const ask = view === 'history' ? P.call('getHistory', { q }) : P.call('getBookmarks');
    return ask.then((reply) => {
      if (mine !== renderNo) return;
      const read = (Array.isArray(reply) ? reply : []).map(readEntry).filter(Boolean);
      const history = view === 'history';
      const entries = history ? read : filterBookmarks(read, q);
      const add = history ? historyAdder(list) : bookmarkAdder(list);
      if (iconWatch) iconWatch.disconnect();
      list.replaceChildren();
      showEmpty(entries.length > 0);
      const slice = (from, count) => {
        if (mine !== renderNo) return;
        const to = Math.min(entries.length, from + count);
        for (let i = from; i < to; i += 1) {
          const box = add(entries[i]).querySelector('.icon[data-icon]');
          if (box && iconWatch) iconWatch.observe(box);
        }
        if (to < entries.length) later(() => slice(to, SLICE_ROWS));
        else list.setAttribute('aria-busy', 'false');
      };
      slice(0, FIRST_ROWS);
    }, () => {
      if (mine !== renderNo) return;
      list.replaceChildren();
      list.setAttribute('aria-busy', 'false');
      showEmpty(false, true);
    });
  }

  // Adds history rows one at a time: a heading and a card whenever the day changes.
  function historyAdder(list) {
    const labelOf = dayLabeler(Date.now());
    let label = null;
    let card = null;
    return (e) => {
      const l = labelOf(e.at);
      if (l !== label || !card) {
        label = l;
        const section = doc.createElement('section');
        section.className = 'day';
        const h = doc.createElement('h2');
        h.textContent = l;
        h.setAttribute('data-no-i18n', '');
        card = doc.createElement('ul');
        card.className = 'card entries';
        section.append(h, card);
        list.append(section);
      }
      const li = row(e, true);
      card.append(li);
      return li;
    };
  }

  function bookmarkAdder(list) {
    let card = null;
    return (e) => {
      if (!card) {
        card = doc.createElement('ul');
        card.className = 'card entries';
        list.append(card);
      }
      const li = row(e, false);
      card.append(li);
      return li;
    };
  }

  /* ---------- changes ---------- */

  function removeEntry(e, li) {
    if (view === 'history') {
      return P.call('forgetHistory', { url: e.url }).then(() => {
        toast(t('Removed from history'));
        return redraw();
      }, () => { toast(t('Could not remove it'), true); return redraw(); });
    }
    // Focus moves on to the next entry, so a keyboard user can keep going.
    const next = li.nextElementSibling || li.previousElementSibling;
    const card = li.parentElement;
    li.remove();
    if (next) { const b = next.querySelector('.remove'); if (b) b.focus(); } else $('q').focus();
    if (card && !card.children.length) { card.remove(); showEmpty(false); }
    return P.call('removeBookmark', { url: e.url }).then(() => {
      toast(t('Bookmark removed'));
    }, () => { toast(t('Could not remove it'), true); return redraw(); });
  }

  function armClear() {
    const button = $('clearAll');
    let timer = 0;
    button.setAttribute('data-no-i18n', '');
    const text = () => { button.textContent = t(timer ? 'Click again to clear everything' : 'Clear all history'); };
    P.paint(text);
    button.addEventListener('click', () => {
      if (!timer) {
        timer = root.setTimeout(() => { timer = 0; button.classList.remove('armed'); text(); }, ARM_MS);
        button.classList.add('armed');
        text();
        return;
      }
      root.clearTimeout(timer);
      timer = 0;
      button.classList.remove('armed');
      text();
      P.call('forgetHistory', { url: null }).then(() => {
        toast(t('History cleared'));
        redraw();
      }, () => toast(t('Could not clear the history'), true));
    });
  }

  function importFrom(button) {
    const browser = button.dataset.browser;
    const name = browser === 'edge' ? 'Edge' : 'Chrome';
    button.disabled = true;
    return P.call('importBookmarks', { browser }).then((r) => r, () => null).then((reply) => {
      button.disabled = false;
      toast(importMessage(reply, name));
      if (reply && reply.ok === true && Number(reply.added) > 0) redraw();
    });
  }

  /* ---------- start ---------- */

  let searchTimer = 0;
  $('q').addEventListener('input', () => {
    root.clearTimeout(searchTimer);
    searchTimer = root.setTimeout(redraw, SEARCH_MS);
  });
  $('q').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { root.clearTimeout(searchTimer); redraw(); }
  });
  doc.querySelectorAll('[data-browser]').forEach((b) => b.addEventListener('click', () => importFrom(b)));
  armClear();
  root.addEventListener('hashchange', () => { view = viewOf(root.location.hash); redraw(); });
  root.addEventListener('vx-lang', () => redraw());

  const ready = P.follow().then(() => redraw());

  root.VXLibrary = { ready, redraw, viewOf, readEntry, dayLabel, filterBookmarks, importMessage, siteName, isWeb,
    get view() { return view; } };
})(window);
