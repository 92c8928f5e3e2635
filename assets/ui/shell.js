/* The browser frame's controller. It holds no authority: it draws the last snapshot the host
 * pushed and turns every user action into one command message. The drawer and the overlays
 * live in shell-drawer.js and shell-overlays.js; the pure decisions in shell-core.js. */
(function (root) {
  'use strict';
  const doc = root.document;
  const C = root.VXShellCore;
  const $ = (id) => doc.getElementById(id);
  const SVG_NS = 'http://www.w3.org/2000/svg';

  // The internal origin's root, found from where this page was served rather than written in.
  const PREFIX = new URL('../', doc.baseURI).href;
  const IS_WINDOW = /(^|#)window\b/.test(root.location.hash || '');

  const ctx = {
    core: C,
    prefix: PREFIX,
    state: C.DEFAULT_STATE(),
    drawer: { which: null, view: 'main', tabId: 0, bmQuery: '', tabQuery: '', folded: new Set() },
    model: null,
    models: {},  // the AI page's last report per model (loading, ready, error)
    snapshots: 0,
    now: () => Date.now(),
  };
  root.VXShellContext = ctx;

  /* ---------- talking to the host ---------- */

  function post(cmd, args) {
    const msg = Object.assign({}, args || {}, { cmd });
    const ipc = root.ipc;
    if (ipc && typeof ipc.postMessage === 'function') {
      try { ipc.postMessage(JSON.stringify(msg)); } catch (e) { /* the host went away; nothing to do */ }
    }
  }

  // `post` plus the word guard on what the address bar sends to be searched.
  function send(cmd, args) {
    if (cmd === 'navigate') {
      const input = String((args && args.input) || '');
      const verdict = C.placeNavigate(input, ctx.state.settings, root.VXWords);
      if (!verdict.ok) {
        $('address').value = verdict.cleaned;
        toast('That word is not allowed');
        post('wordBlocked');
        return false;
      }
    }
    post(cmd, args);
    return true;
  }

  const t = (s) => (root.VXI18n && typeof root.VXI18n.t === 'function' ? root.VXI18n.t(s) : s);

  /* ---------- small DOM helpers ---------- */

  function h(tag, attrs, ...kids) {
    const el = doc.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (v == null || v === false) continue;
      if (k.startsWith('on') && typeof v === 'function') el.addEventListener(k.slice(2), v);
      else if (k === 'class') el.className = v;
      else if (k === 'text') el.textContent = v;
      else if (k === 'style' && typeof v === 'object') {
        for (const [prop, val] of Object.entries(v)) {
          if (prop.startsWith('--')) el.style.setProperty(prop, val); else el.style[prop] = val;
        }
      }
      else el.setAttribute(k, v === true ? '' : String(v));
    }
    for (const kid of kids.flat()) {
      if (kid == null || kid === false) continue;
      el.appendChild(typeof kid === 'object' ? kid : doc.createTextNode(String(kid)));
    }
    return el;
  }

  function icon(name, cls) {
    const svg = doc.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('class', 'ic' + (cls ? ' ' + cls : ''));
    svg.setAttribute('aria-hidden', 'true');
    const use = doc.createElementNS(SVG_NS, 'use');
    use.setAttribute('href', '#i-' + name);
    svg.appendChild(use);
    return svg;
  }

  // Writes several pieces as separate text nodes so each fixed piece is translated alone.
  function setParts(el, parts) {
    el.textContent = '';
    for (const p of parts) el.appendChild(typeof p === 'object' ? p : doc.createTextNode(String(p)));
  }

  function leftParts(ms) {
    const s = C.formatLeft(ms);
    const m = /^(\d+) h (\d+) min$/.exec(s);
    return m ? [m[1], ' h ', m[2], ' min'] : [s.split(' ')[0], ' min'];
  }

  Object.assign(ctx, { post, send, t, h, icon, setParts, leftParts, $ });

  /* ---------- geometry ---------- */

  function stageTop() {
    return 42 + 50 + (ctx.state.settings.showBookmarksBar ? 36 : 0);
  }
  ctx.stageTop = stageTop;

  /* ---------- tab strip ---------- */

  const strip = $('tabstrip');
  const tabEls = new Map();
  let lastActiveScrolled = null;
  let drag = null;

  function tabIcon(tab) {
    const box = h('span', { class: 'tab-icon' });
    box.dataset.kind = '';
    return box;
  }

  function updateTabIcon(box, tab) {
    let kind;
    if (tab.loading) kind = 'spin';
    else if (C.isInternal(tab.url, PREFIX)) kind = 'mark';
    else kind = 'site:' + C.hostOf(tab.url) + '|' + (tab.favicon || '') + '|' + (tab.private ? 'p' : '');
    if (box.dataset.kind === kind) return;
    box.dataset.kind = kind;
    box.textContent = '';
    box.className = 'tab-icon';
    if (kind === 'spin') { box.classList.add('spin'); box.appendChild(h('span', { class: 'spinner' })); return; }
    if (kind === 'mark') {
      box.classList.add('mark', 'bot', 'idle');
      box.innerHTML = root.VXBot && typeof root.VXBot.svg === 'function' ? root.VXBot.svg('tab' + tab.id) : '';
      return;
    }
    const letter = h('span', { class: 'letter', 'data-no-i18n': true, text: C.tabLetter(tab) });
    const color = C.tabColor(tab);
    if (color) letter.style.background = color; else letter.classList.add('plain');
    box.appendChild(letter);
    if (tab.favicon) {
      const img = h('img', { alt: '', draggable: 'false', referrerpolicy: 'no-referrer' });
      img.addEventListener('load', () => { if (img.naturalWidth > 1) box.classList.add('has-img'); });
      img.addEventListener('error', () => img.remove());
      img.src = tab.favicon;
      box.appendChild(img);
    }
  }

  function makeTab(id) {
    const el = h('div', { class: 'tab', role: 'tab', 'data-id': id, tabindex: '-1' },
      tabIcon(),
      h('span', { class: 'tab-title', 'data-no-i18n': true }),
      h('span', { class: 'tab-muted', title: 'Muted', 'aria-label': 'Muted' }, icon('muted')),
      h('span', { class: 'tab-count', 'aria-label': 'Hidden pictures' }),
      h('span', { class: 'tab-dev', 'aria-hidden': 'true' }),
      h('button', { class: 'tab-close', type: 'button', tabindex: '-1', title: 'Close tab (Ctrl+W)', 'aria-label': 'Close tab' }, icon('x')));
    el.addEventListener('pointerdown', onTabPointerDown);
    el.addEventListener('auxclick', (e) => { if (e.button === 1) e.preventDefault(); });
    el.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      ctx.openDrawer('menu', { view: 'tab', tabId: id });
    });
    el.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); post('activate', { id }); }
      else if (e.key === 'Delete') { e.preventDefault(); closeTabAnimated(id); }
      else if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') { e.preventDefault(); moveStripFocus(el, e.key === 'ArrowRight' ? 1 : -1); }
      else if (e.key === 'ContextMenu' || (e.shiftKey && e.key === 'F10')) { e.preventDefault(); ctx.openDrawer('menu', { view: 'tab', tabId: id }); }
    });
    el.querySelector('.tab-close').addEventListener('click', (e) => { e.stopPropagation(); closeTabAnimated(id); });
    return el;
  }

  function moveStripFocus(el, dir) {
    const items = Array.from(strip.querySelectorAll('.tab, .group-chip'));
    const i = items.indexOf(el);
    const next = items[(i + dir + items.length) % items.length];
    if (next) next.focus();
  }

  function updateTab(el, tab, group, narrow) {
    const active = tab.id === ctx.state.active;
    const title = tab.title && String(tab.title).trim() ? String(tab.title) : (C.displayAddress(tab.url, PREFIX) || t('New tab'));
    el.classList.toggle('active', active);
    el.classList.toggle('pinned', !!tab.pinned);
    el.classList.toggle('grouped', !!group);
    el.classList.toggle('private', !!tab.private);
    el.classList.toggle('narrow', !!narrow && !tab.pinned);
    el.classList.toggle('loading', !!tab.loading);
    el.style.setProperty('--group', group ? group.color : 'transparent');
    el.setAttribute('aria-selected', active ? 'true' : 'false');
    el.setAttribute('tabindex', active ? '0' : '-1');
    el.setAttribute('title', title);
    el.setAttribute('aria-label', title);
    updateTabIcon(el.querySelector('.tab-icon'), tab);
    const ttl = el.querySelector('.tab-title');
    if (ttl.textContent !== title) ttl.textContent = title;
    el.querySelector('.tab-muted').hidden = !tab.muted;
    const count = el.querySelector('.tab-count');
    count.hidden = !(tab.hidden > 0);
    count.textContent = tab.hidden > 0 ? C.badgeText(tab.hidden) : '';
    const dev = el.querySelector('.tab-dev');
    const color = C.deviceDotColor(tab.dev);
    dev.hidden = !color;
    dev.style.background = color;
    dev.setAttribute('title', C.devicesInUse(tab.dev).map(t).join(' · '));
  }

  function makeChip(gid) {
    const el = h('button', { class: 'group-chip', type: 'button', 'data-group': gid, tabindex: '-1' },
      h('span', { class: 'chip-dot' }), h('span', { class: 'chip-name', 'data-no-i18n': true }));
    el.addEventListener('click', () => {
      const g = (ctx.state.groups || []).find((x) => x.id === gid);
      if (g) post('groupSet', { group: gid, collapsed: !g.collapsed });
    });
    el.addEventListener('contextmenu', (e) => { e.preventDefault(); ctx.openDrawer('menu', { view: 'tabs' }); });
    el.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') { e.preventDefault(); moveStripFocus(el, e.key === 'ArrowRight' ? 1 : -1); }
    });
    return el;
  }

  function updateChip(el, g, count) {
    const name = g.name || '';
    el.classList.toggle('collapsed', !!g.collapsed);
    el.classList.toggle('unnamed', !name);
    el.style.setProperty('--group', g.color || '#10b981');
    el.querySelector('.chip-name').textContent = name || String(count);
    let tip = (name || t('unnamed')) + ' · ' + count;
    if (g.collapsed) tip += ' — ' + t('click to open');
    el.setAttribute('title', tip);
    el.setAttribute('aria-label', t('Tab group') + ': ' + tip);
    el.setAttribute('aria-expanded', g.collapsed ? 'false' : 'true');
  }

  // Room per unpinned tab: the title bar less its buttons, pinned tabs, group chips and a
  // strip of free space kept for dragging the window.
  function stripIsNarrow(items) {
    const bar = $('titlebar').clientWidth;
    if (!bar) return false;
    const fixed = $('winBtns').offsetWidth + $('tabSearchBtn').offsetWidth + $('newTabBtn').offsetWidth + 40 + 36;
    let used = 0;
    let shown = 0;
    for (const i of items) {
      if (i.type === 'group') used += 90;
      else if (i.tab.pinned) used += 44;
      else shown += 1;
    }
    return shown > 0 && (bar - fixed - used) / shown < 90;
  }

  function renderStrip() {
    const items = C.stripItems(ctx.state);
    const narrow = stripIsNarrow(items);
    const keep = new Set();
    let pos = 0;
    for (const it of items) {
      const key = it.type === 'group' ? 'g' + it.group.id : 't' + it.tab.id;
      keep.add(key);
      let el = tabEls.get(key);
      if (!el) { el = it.type === 'group' ? makeChip(it.group.id) : makeTab(it.tab.id); tabEls.set(key, el); }
      if (it.type === 'group') updateChip(el, it.group, it.count);
      else updateTab(el, it.tab, it.group, narrow);
      if (strip.children[pos] !== el) strip.insertBefore(el, strip.children[pos] || null);
      pos++;
    }
    for (const [key, el] of tabEls) if (!keep.has(key)) { el.remove(); tabEls.delete(key); }
    strip.classList.toggle('scrolls', strip.scrollWidth > strip.clientWidth + 1);
    if (ctx.state.active !== lastActiveScrolled) {
      lastActiveScrolled = ctx.state.active;
      const a = tabEls.get('t' + ctx.state.active);
      if (a && strip.scrollWidth > strip.clientWidth && typeof a.scrollIntoView === 'function') {
        a.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      }
    }
  }

  function closeTabAnimated(id) {
    const el = tabEls.get('t' + id);
    if (el) el.classList.add('closing');
    root.setTimeout(() => post('closeTab', { id }), 140);
  }
  ctx.closeTab = closeTabAnimated;

  function onTabPointerDown(e) {
    const el = e.currentTarget;
    const id = Number(el.dataset.id);
    if (e.button === 1) { e.preventDefault(); closeTabAnimated(id); return; }
    if (e.button !== 0 || e.target.closest('.tab-close')) return;
    if (id !== ctx.state.active) post('activate', { id });
    drag = { id, el, x0: e.clientX, y0: e.clientY, dragging: false, pointer: e.pointerId };
    try { el.setPointerCapture(e.pointerId); } catch (err) { /* synthetic events in tests */ }
  }

  function onDragMove(e) {
    if (!drag) return;
    const dx = e.clientX - drag.x0;
    const dy = e.clientY - drag.y0;
    if (!drag.dragging && Math.abs(dx) >= 8) {
      drag.dragging = true;
      drag.el.classList.add('dragging');
      strip.classList.add('dragging');
    }
    if (!drag.dragging) return;
    if (C.dragsOut(dy, (ctx.state.tabs || []).length)) {
      const id = drag.id;
      endDrag();
      post('tabToWindow', { id, drag: true });
      return;
    }
    drag.el.style.transform = 'translateX(' + dx + 'px)';
  }

  function onDragUp(e) {
    if (!drag) return;
    if (drag.dragging) {
      const mids = Array.from(strip.querySelectorAll('.tab')).map((x) => {
        const r = x.getBoundingClientRect();
        return { id: Number(x.dataset.id), mid: r.left + r.width / 2 };
      });
      const id = drag.id;
      const to = C.dropIndex(mids, id, e.clientX);
      endDrag();
      post('tabMove', { id, to });
      return;
    }
    endDrag();
  }

  function endDrag() {
    if (!drag) return;
    drag.el.classList.remove('dragging');
    drag.el.style.transform = '';
    strip.classList.remove('dragging');
    drag = null;
  }

  strip.addEventListener('pointermove', onDragMove);
  strip.addEventListener('pointerup', onDragUp);
  strip.addEventListener('pointercancel', endDrag);
  strip.addEventListener('wheel', (e) => {
    if (Math.abs(e.deltaY) > Math.abs(e.deltaX)) { strip.scrollLeft += e.deltaY; e.preventDefault(); }
  }, { passive: false });

  /* ---------- title bar and window controls ---------- */

  let press = null;
  function titlePressable(target) {
    return !target.closest('button, .tab, .group-chip, input, a, [role="tab"]');
  }
  function wireCaption(area) {
    area.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || !titlePressable(e.target)) return;
      press = { x: e.clientX, y: e.clientY, sent: false };
    });
    area.addEventListener('pointermove', (e) => {
      if (!press || press.sent || !(e.buttons & 1)) return;
      if (Math.abs(e.clientX - press.x) + Math.abs(e.clientY - press.y) >= 4) {
        press.sent = true;
        post('win', { action: 'drag' });
      }
    });
    area.addEventListener('pointerup', () => { press = null; });
    area.addEventListener('dblclick', (e) => {
      if (titlePressable(e.target)) post('win', { action: 'max' });
    });
  }
  wireCaption($('titlebar'));
  ctx.wireCaption = wireCaption;

  doc.querySelectorAll('[data-win]').forEach((b) => b.addEventListener('click', () => post('win', { action: b.dataset.win })));
  doc.querySelectorAll('.edge').forEach((edge) => edge.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    post('win', { action: 'resize', dir: edge.dataset.dir });
  }));

  $('newTabBtn').addEventListener('click', () => post('newTab'));
  $('tabSearchBtn').addEventListener('click', () => ctx.openDrawer('menu', { view: 'tabs', focusSearch: true, toggle: true }));

  /* ---------- toolbar ---------- */

  const address = $('address');
  let editingAddress = false;
  // `asked`: a question is with the host (since `askedAt`); `wanted`: the field changed after
  // the last question; `queued`: a question waits for the next frame.
  const sug = { seq: 0, list: [], sel: -1, typed: '', deleted: false, reported: 0,
    asked: false, askedAt: 0, wanted: false, queued: false, retry: 0 };

  $('backBtn').addEventListener('click', () => post('back'));
  $('fwdBtn').addEventListener('click', () => post('forward'));
  $('homeBtn').addEventListener('click', () => post('home'));
  $('reloadBtn').addEventListener('click', () => {
    const tab = C.activeTab(ctx.state);
    post(tab && tab.loading ? 'stop' : 'reload');
  });
  $('starBtn').addEventListener('click', () => post('bookmark'));
  $('extBtn').addEventListener('click', () => send('navigate', { input: PREFIX + 'pages/settings.html#privacy' }));
  $('shieldBtn').addEventListener('click', () => setDrawer('shield'));
  $('menuBtn').addEventListener('click', () => setDrawer('menu'));

  address.addEventListener('focus', () => {
    editingAddress = true;
    const tab = C.activeTab(ctx.state);
    if (tab && C.isWebUrl(tab.url, PREFIX)) address.value = tab.url;
    root.setTimeout(() => { if (doc.activeElement === address) address.select(); }, 0);
  });
  address.addEventListener('blur', () => {
    editingAddress = false;
    closeSuggest();
    renderAddress();
  });
  address.addEventListener('input', (e) => {
    sug.typed = address.value;
    sug.deleted = /^delete/.test(e.inputType || '');
    if (!address.value) { closeSuggest(); return; }
    askSuggest();
  });
  address.addEventListener('keydown', (e) => {
    const open = !$('suggest').hidden;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      if (!open) return;
      e.preventDefault();
      const n = sug.list.length;
      let i = sug.sel + (e.key === 'ArrowDown' ? 1 : -1);
      if (i >= n) i = -1;
      if (i < -1) i = n - 1;
      selectRow(i);
    } else if (e.key === 'Enter') {
      const row = sug.sel >= 0 ? sug.list[sug.sel] : null;
      if (open && row && (row.kind === 'tab' || row.kind === 'action' || row.kind === 'calc')) {
        e.preventDefault();
        chooseRow(row);
      }
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      if (open) { closeSuggest(); address.value = sug.typed || address.value; return; }
      address.blur();
      post('focusContent');
    }
  });
  $('addrForm').addEventListener('submit', (e) => {
    e.preventDefault();
    const input = address.value.trim();
    if (!input) return;
    closeSuggest();
    // A refused search keeps the cleaned text in the field for the user to fix.
    if (send('navigate', { input })) address.blur();
  });

  function selectRow(i) {
    sug.sel = i;
    const rows = $('suggest').querySelectorAll('.sg-row');
    rows.forEach((r, k) => { r.classList.toggle('sel', k === i); r.setAttribute('aria-selected', k === i ? 'true' : 'false'); });
    if (i < 0) { address.value = sug.typed; address.removeAttribute('aria-activedescendant'); return; }
    const row = sug.list[i];
    address.value = row.kind === 'tab' || row.kind === 'action' || row.kind === 'calc' ? sug.typed : row.url;
    address.setAttribute('aria-activedescendant', 'sg-' + i);
  }

  function chooseRow(row) {
    if (row.kind === 'calc') {
      closeSuggest();
      address.value = row.url;
      address.select();
      return;
    }
    closeSuggest();
    if (row.kind === 'tab') post('activate', { id: Number(String(row.url).slice(4)) });
    else if (row.kind === 'action') post(String(row.url));
    else if (!send('navigate', { input: row.url })) return;
    address.blur();
  }

  const SG_ICON = { fix: 'check', site: 'globe', history: 'history', bookmark: 'star', search: 'search', tab: 'tabs', action: 'command', calc: 'plus' };
  const SG_HINT = { tab: 'Switch to tab', action: 'Action', calc: 'Calculator', fix: 'Did you mean', search: 'Search' };

  /* Typing. Every key is drawn in the field before anything else happens: the host builds
   * suggestions on the same thread that hands keys to this page, so a question asked on each
   * key would hold the next keys back. One question at a time goes to the host, after the
   * frame that shows the key; keys typed meanwhile are gathered into the next question, asked
   * when the answer comes, and an answer for text the user has since changed is dropped. A
   * question the host never answers stops blocking after SUGGEST_WAIT_MS. */
  const SUGGEST_WAIT_MS = 1000;

  function afterNextFrame(fn) {
    if (typeof root.requestAnimationFrame === 'function') root.requestAnimationFrame(() => root.setTimeout(fn, 0));
    else root.setTimeout(fn, 0);
  }

  function askSuggest() {
    sug.wanted = true;
    if (sug.queued) return;
    sug.queued = true;
    afterNextFrame(sendSuggest);
  }

  function sendSuggest() {
    sug.queued = false;
    if (!sug.wanted) return;
    if (doc.activeElement !== address || !address.value) { sug.wanted = false; return; }
    const waited = ctx.now() - sug.askedAt;
    if (sug.asked && waited < SUGGEST_WAIT_MS) {
      if (!sug.retry) sug.retry = root.setTimeout(() => { sug.retry = 0; askSuggest(); }, SUGGEST_WAIT_MS - waited);
      return;
    }
    sug.wanted = false;
    sug.asked = true;
    sug.askedAt = ctx.now();
    sug.seq += 1;
    post('suggest', { q: address.value, seq: sug.seq });
  }

  function suggestions(seq, list) {
    if (seq === sug.seq) sug.asked = false;
    if (sug.wanted) { askSuggest(); return; }
    if (seq !== sug.seq || doc.activeElement !== address) return;
    if (!Array.isArray(list) || !list.length) { closeSuggest(); return; }
    sug.list = list;
    sug.sel = -1;
    const box = $('suggest');
    const rows = doc.createDocumentFragment();
    list.forEach((item, i) => {
      const row = h('div', { class: 'sg-row sg-' + item.kind, role: 'option', id: 'sg-' + i, 'aria-selected': 'false' },
        h('span', { class: 'sg-icon' }, icon(SG_ICON[item.kind] || 'globe')),
        h('span', { class: 'sg-title', 'data-no-i18n': true, text: item.title || item.url || '' }),
        item.host ? h('span', { class: 'sg-host', 'data-no-i18n': true, text: item.host }) : null,
        SG_HINT[item.kind] ? h('span', { class: 'sg-kind', text: SG_HINT[item.kind] }) : null);
      row.addEventListener('pointerdown', (e) => e.preventDefault()); // keep the field focused
      row.addEventListener('click', () => chooseRow(item));
      rows.appendChild(row);
    });
    box.replaceChildren(rows);
    const form = $('addrForm').getBoundingClientRect();
    Object.assign(box.style, { left: form.left + 'px', top: (form.bottom + 6) + 'px', width: form.width + 'px' });
    box.hidden = false;
    address.setAttribute('aria-expanded', 'true');
    const caretAtEnd = address.selectionStart === address.value.length && address.selectionEnd === address.value.length;
    const done = C.inlineCompletion(sug.typed, sug.deleted, caretAtEnd && address.value === sug.typed, list);
    if (done) {
      address.value = done.value;
      address.setSelectionRange(done.start, done.end);
    }
    reportSuggestHeight();
  }

  function reportSuggestHeight() {
    const box = $('suggest');
    const r = box.getBoundingClientRect();
    const hgt = box.hidden ? 0 : C.suggestHeight(r.bottom, stageTop());
    if (hgt !== sug.reported) {
      sug.reported = hgt;
      post('suggestOpen', { h: hgt });
    }
  }

  function closeSuggest() {
    sug.seq += 1;
    sug.asked = false;
    sug.wanted = false;
    if (sug.retry) { root.clearTimeout(sug.retry); sug.retry = 0; }
    sug.list = [];
    sug.sel = -1;
    const box = $('suggest');
    box.hidden = true;
    box.textContent = '';
    address.setAttribute('aria-expanded', 'false');
    address.removeAttribute('aria-activedescendant');
    if (sug.reported) { sug.reported = 0; post('suggestOpen', { h: 0 }); }
  }

  function focusAddress() {
    address.focus();
    address.select();
  }

  function renderAddress() {
    const tab = C.activeTab(ctx.state);
    if (!editingAddress) address.value = tab ? C.displayAddress(tab.url, PREFIX) : '';
    const web = !!tab && C.isWebUrl(tab.url, PREFIX);
    const star = $('starBtn');
    star.hidden = !web;
    star.classList.toggle('on', !!ctx.state.bookmarked);
    star.setAttribute('aria-pressed', ctx.state.bookmarked ? 'true' : 'false');
    const starLabel = ctx.state.bookmarked ? 'Remove bookmark' : 'Bookmark this page';
    star.setAttribute('aria-label', starLabel);
    star.setAttribute('title', starLabel + ' (Ctrl+D)');
    $('privateLabel').hidden = !(tab && tab.private);
    const conn = $('connIcon');
    // A page that failed to load made no connection: neither a padlock nor "not encrypted".
    const failed = !!tab && tab.failed === true;
    const secure = !!tab && !failed && /^https:/i.test(tab.url || '') && !C.isInternal(tab.url, PREFIX);
    const internal = !!tab && C.isInternal(tab.url, PREFIX);
    conn.className = 'conn' + (secure ? ' secure' : internal ? ' internal' : web && !failed ? ' insecure' : '');
    conn.textContent = '';
    if (internal && root.VXBot) conn.innerHTML = root.VXBot.mark('conn');
    else conn.appendChild(icon(secure ? 'lock' : web && !failed ? 'unlock' : 'search'));
    conn.setAttribute('aria-label', failed ? 'Page not loaded' : secure ? 'Encrypted connection' : internal ? 'Mirevo page' : web ? 'Not encrypted' : 'Search');
    conn.setAttribute('title', conn.getAttribute('aria-label'));
    const zoom = ctx.state.zoom;
    const zc = $('zoomChip');
    zc.hidden = !(typeof zoom === 'number' && Math.abs(zoom - 1) > 0.001);
    zc.textContent = zc.hidden ? '' : Math.round(zoom * 100) + '%';
  }

  let wasLoading = false;
  let lastHidden = { id: null, n: 0 };
  function renderToolbar() {
    const tab = C.activeTab(ctx.state);
    renderAddress();
    const loading = !!(tab && tab.loading);
    const reload = $('reloadBtn');
    reload.querySelector('use').setAttribute('href', loading ? '#i-x' : '#i-reload');
    reload.setAttribute('aria-label', loading ? 'Stop' : 'Reload');
    reload.setAttribute('title', loading ? 'Stop (Esc)' : 'Reload (F5)');
    const prog = $('progress');
    if (loading) { prog.className = 'progress loading'; }
    else if (wasLoading) {
      prog.className = 'progress done';
      root.setTimeout(() => { if (prog.classList.contains('done')) prog.className = 'progress'; }, 800);
    }
    wasLoading = loading;

    const now = ctx.now();
    const s = ctx.state.settings;
    const status = C.shieldStatus(s, tab, now);
    const btn = $('shieldBtn');
    btn.dataset.status = status === 'Protected' ? 'on' : status === 'Allowed here' ? 'allowed' : status === 'Paused' ? 'paused' : 'off';
    btn.querySelector('use').setAttribute('href', status === 'Protected' ? '#i-shield-check' : '#i-shield');
    $('shieldText').textContent = status;
    const n = tab ? Number(tab.hidden) || 0 : 0;
    const badge = $('shieldBadge');
    badge.hidden = n <= 0;
    badge.textContent = C.badgeText(n);
    if (tab && lastHidden.id === tab.id && n > lastHidden.n) {
      badge.classList.remove('pulse');
      void badge.offsetWidth;
      badge.classList.add('pulse');
    }
    lastHidden = { id: tab ? tab.id : null, n };
    btn.setAttribute('aria-label', t('Protection panel') + ': ' + t(status) + (n > 0 ? ', ' + n + ' ' + t('pictures hidden') : ''));

    const devs = tab ? C.devicesInUse(tab.dev) : [];
    const pill = $('devicePill');
    pill.hidden = !devs.length;
    pill.textContent = '';
    if (devs.length) {
      pill.appendChild(h('span', { class: 'dot', style: { background: C.deviceDotColor(tab.dev) } }));
      devs.forEach((d, i) => { if (i) pill.appendChild(doc.createTextNode(' · ')); pill.appendChild(h('span', { text: d })); });
    }
  }

  /* ---------- AI state ---------- */

  const burst = { count: 0, until: 0, done: null };
  let aiTimer = 0;

  function noteAi(ai) {
    const done = Number(ai && ai.done) || 0;
    const now = ctx.now();
    if (burst.done != null && done > burst.done) {
      burst.count = burst.until > now ? burst.count + (done - burst.done) : done - burst.done;
      burst.until = now + 2200;
      root.clearTimeout(aiTimer);
      aiTimer = root.setTimeout(renderAi, 2250);
    }
    burst.done = done;
  }

  function renderAi() {
    const tab = C.activeTab(ctx.state);
    const v = C.aiView(ctx.state, tab, burst, ctx.now());
    ctx.ai = v;
    $('shieldBtn').classList.toggle('scanning', v.mode === 'busy');
    const pill = $('aiPill');
    setParts(pill, v.parts);
    if (ctx.drawerApi) ctx.drawerApi.renderAi(v);
  }

  /* ---------- drawer ---------- */

  function setDrawer(which, opts) {
    const o = opts || {};
    if (!ctx.drawer.which && doc.activeElement && doc.activeElement !== doc.body) ctx.lastOpener = doc.activeElement;
    const same = ctx.drawer.which === which;
    if (same && !o.keep) which = null;
    ctx.drawer.which = which;
    if (which === 'menu') {
      ctx.drawer.view = o.view || 'main';
      ctx.drawer.tabId = o.tabId || 0;
      if (o.bmQuery != null) ctx.drawer.bmQuery = o.bmQuery;
    }
    post('drawer', { open: !!which });
    renderDrawer(o);
  }

  // Opens (never toggles closed) unless asked to toggle; switches the menu view in place.
  function openDrawer(which, opts) {
    const o = opts || {};
    if (o.toggle && ctx.drawer.which === which && ctx.drawer.view === (o.view || 'main')) { setDrawer(null); return; }
    if (ctx.drawer.which === which) {
      if (which === 'menu') { ctx.drawer.view = o.view || 'main'; ctx.drawer.tabId = o.tabId || 0; if (o.bmQuery != null) ctx.drawer.bmQuery = o.bmQuery; }
      renderDrawer(o);
      return;
    }
    ctx.drawer.which = null;
    setDrawer(which, Object.assign({}, o, { keep: true }));
  }

  function closeDrawer() {
    if (ctx.drawer.which) setDrawer(null);
  }

  function renderDrawer(opts) {
    const which = ctx.drawer.which;
    doc.documentElement.classList.toggle('drawer-open', !!which);
    $('shieldBtn').setAttribute('aria-expanded', which === 'shield' ? 'true' : 'false');
    $('shieldBtn').classList.toggle('open', which === 'shield');
    $('menuBtn').setAttribute('aria-expanded', which === 'menu' ? 'true' : 'false');
    $('menuBtn').classList.toggle('open', which === 'menu');
    if (ctx.drawerApi) ctx.drawerApi.render(opts || {});
  }

  Object.assign(ctx, { setDrawer, openDrawer, closeDrawer, renderDrawer, focusAddress, closeSuggest });

  /* ---------- breaks and prayer alerts ---------- */

  let lastBreaks = '';
  const sentAlerts = new Set();
  function prayerTimesFn() {
    const P = root.VXPrayer;
    return P && typeof P.times === 'function' ? P.times.bind(P) : null;
  }

  function recomputeSchedule() {
    const s = ctx.state.settings;
    const now = ctx.now();
    const times = prayerTimesFn();
    const b = C.breakWindows(s, now, times);
    const json = JSON.stringify(b);
    if (json !== lastBreaks) {
      lastBreaks = json;
      post('setBreaks', b);
    }
    if (sentAlerts.size > 80) sentAlerts.clear();
    for (const a of C.prayerAlerts(s, now, times, sentAlerts)) {
      sentAlerts.add(a.key);
      post('prayerAlert', a);
    }
  }

  /* ---------- update ---------- */

  let lastTheme = null;
  function applyTheme() {
    const theme = ctx.state.settings.theme === 'light' ? 'light' : 'dark';
    if (theme === lastTheme) return;
    lastTheme = theme;
    doc.documentElement.setAttribute('data-theme', theme);
  }

  function render() {
    const root_ = doc.documentElement;
    root_.classList.toggle('maximized', !!ctx.state.maximized);
    root_.classList.toggle('bm-on', !!ctx.state.settings.showBookmarksBar);
    root_.style.setProperty('--stage-top', stageTop() + 'px');
    const maxBtn = $('maxBtn');
    maxBtn.querySelector('use').setAttribute('href', ctx.state.maximized ? '#i-win-restore' : '#i-win-max');
    maxBtn.setAttribute('aria-label', ctx.state.maximized ? 'Restore' : 'Maximise');
    maxBtn.setAttribute('title', ctx.state.maximized ? 'Restore' : 'Maximise');
    renderStrip();
    renderToolbar();
    renderAi();
    if (ctx.drawerApi) { ctx.drawerApi.renderBookmarksBar(); if (ctx.drawer.which) ctx.drawerApi.render({ soft: true }); }
  }

  // The host pushes a snapshot after any change anywhere (a counter, another window's tab);
  // one that carries nothing new apart from the clock is not drawn again, so a quiet browser
  // does no layout and paints nothing.
  let lastSnapshot = '';

  function snapshotKey(snapshot) {
    if (!snapshot || typeof snapshot !== 'object') return '';
    try { return JSON.stringify(Object.assign({}, snapshot, { now: 0 })); } catch (e) { return ''; }
  }

  function update(snapshot) {
    const key = snapshotKey(snapshot);
    if (key && key === lastSnapshot && ctx.snapshots > 0) return;
    lastSnapshot = key;
    ctx.state = C.mergeState(ctx.state, snapshot);
    noteAi(ctx.state.ai);
    applyTheme();
    if (root.VXI18n && typeof root.VXI18n.apply === 'function') root.VXI18n.apply(ctx.state.settings.language);
    render();
    ctx.snapshots += 1;
    if (ctx.snapshots === 1 && ctx.overlays) ctx.overlays.firstSnapshot();
    recomputeSchedule();
  }

  function toast(text) {
    if (ctx.overlays) ctx.overlays.toast(text);
  }
  ctx.toast = toast;
  ctx.render = render;

  /* ---------- keyboard ---------- */

  function runShortcut(action) {
    if (action.key) { post('key', { key: action.key }); return; }
    switch (action.local) {
      case 'focusAddress': focusAddress(); break;
      case 'find': ctx.overlays.openFind(); break;
      case 'tabSearch': ctx.openDrawer('menu', { view: 'tabs', focusSearch: true }); break;
      case 'shield': setDrawer('shield'); break;
      case 'palette': ctx.overlays.togglePalette(); break;
      case 'escape': closeDrawer(); break;
      default: break;
    }
  }

  root.addEventListener('keydown', (e) => {
    if (e.defaultPrevented) return;
    if (ctx.overlays && ctx.overlays.blocking()) return;
    const action = C.shortcutFor(e);
    if (!action) return;
    if (action.local === 'escape' && !ctx.drawer.which) return;
    e.preventDefault();
    runShortcut(action);
  });

  doc.addEventListener('contextmenu', (e) => {
    const tgt = e.target;
    if (tgt && tgt.closest && tgt.closest('input, textarea, [contenteditable]')) return;
    e.preventDefault();
  });

  root.addEventListener('resize', () => { renderStrip(); if (ctx.drawerApi) ctx.drawerApi.renderBookmarksBar(); });

  /* ---------- the controller object the host calls ---------- */

  const VXShell = {
    update,
    focusAddress,
    ai(busy, ready, done) {
      ctx.state.ai = { busy: Number(busy) || 0, ready: !!ready, done: Number(done) || 0 };
      lastSnapshot = '';  // the next snapshot is drawn even if it equals the last one
      noteAi(ctx.state.ai);
      renderAi();
    },
    toggleDrawer(which) { setDrawer(which === 'menu' ? 'menu' : 'shield'); },
    openDrawer(which) { openDrawer(which === 'menu' ? 'menu' : 'shield'); },
    closeDrawer,
    modelProgress(p) {
      ctx.model = p && typeof p === 'object' ? p : null;
      if (ctx.drawer.which === 'shield') renderDrawer({ soft: true });
    },
    aiModel(r) {
      if (!r || typeof r !== 'object' || typeof r.model !== 'string') return;
      ctx.models = Object.assign({}, ctx.models, { [r.model]: r });
      if (ctx.drawer.which === 'shield') renderDrawer({ soft: true });
    },
    openFind() { ctx.overlays.openFind(); },
    findResult(r) { ctx.overlays.findResult(r); },
    askPin() { ctx.overlays.askPin(); },
    pinResult(ok, message) { ctx.overlays.pinResult(ok, message); },
    openPalette() { ctx.overlays.openPalette(); },
    setBreak(b) { ctx.overlays.setBreak(b); },
    devbar(b) { ctx.overlays.devbar(b); },
    tabSearch() { ctx.openDrawer('menu', { view: 'tabs', focusSearch: true }); },
    infobar(q) { ctx.overlays.infobar(q); },
    downloads(list, open) { if (ctx.downloadsView) ctx.downloadsView.set(list, open); },
    suggestions,
    toast,
  };
  root.VXShell = VXShell;

  if (root.VXShellDrawer) ctx.drawerApi = root.VXShellDrawer.create(ctx);
  if (root.VXShellOverlays) ctx.overlays = root.VXShellOverlays.create(ctx, { isWindow: IS_WINDOW });
  if (root.VXShellDownloads) ctx.downloadsView = root.VXShellDownloads.create(ctx);
  root.setInterval(recomputeSchedule, 30000);
  root.setInterval(renderAi, 15000);
  render();

  // A reloaded page starts with its drawer closed; tell the host so the stage is full width.
  post('drawer', { open: false });
  post('shellReady');
})(window);
