/* The frame's overlays: command palette, find bar, information bar, developer-tools header,
 * break card, parent PIN prompt, start-up splash and toasts. Full-window overlays tell the
 * host with "overlay" so it hides the tab web views while they are up. */
(function (root) {
  'use strict';
  const doc = root.document;

  function create(ctx, options) {
    const { core: C, post, send, h, icon, t, setParts, leftParts, $ } = ctx;
    const reduced = () => !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches);
    const started = Date.now();

    /* ---------- toast ---------- */

    let toastTimer = 0;
    function toast(text) {
      const el = $('toast');
      el.textContent = String(text == null ? '' : text);
      el.hidden = false;
      el.classList.remove('show');
      void el.offsetWidth;
      el.classList.add('show');
      root.clearTimeout(toastTimer);
      toastTimer = root.setTimeout(() => { el.classList.remove('show'); el.hidden = true; }, 1600);
    }

    /* ---------- command palette ---------- */

    const pal = { open: false, items: [], shown: [], sel: 0 };
    const palEl = $('palette');
    const palInput = $('paletteInput');
    const palList = $('paletteList');
    const KIND_ICON = { Tab: 'tabs', Command: 'command', Shortcut: 'globe', Search: 'search' };

    function openPalette() {
      if (pal.open || pinOpen() || breakOpen()) return;
      pal.open = true;
      pal.items = C.paletteItems(ctx.state, ctx.prefix);
      palInput.value = '';
      palEl.hidden = false;
      post('overlay', { open: true });
      filterPalette();
      palInput.focus();
    }

    function closePalette() {
      if (!pal.open) return;
      pal.open = false;
      palEl.hidden = true;
      post('overlay', { open: false });
    }

    function togglePalette() { if (pal.open) closePalette(); else openPalette(); }

    function filterPalette() {
      pal.shown = C.paletteFilter(pal.items, palInput.value);
      pal.sel = 0;
      palList.textContent = '';
      pal.shown.forEach((it, i) => {
        const label = it.kind === 'Search'
          ? h('span', { class: 'pl-label' }, h('span', { text: 'Search or open' }), ' ', h('span', { 'data-no-i18n': true, text: '“' + it.quoted + '”' }))
          : h('span', { class: 'pl-label', 'data-no-i18n': it.kind !== 'Command', text: it.label });
        const row = h('div', { class: 'pl-row', role: 'option', id: 'pl-' + i, 'aria-selected': i === 0 ? 'true' : 'false' },
          h('span', { class: 'pl-icon' }, icon(KIND_ICON[it.kind] || 'command')), label,
          it.host && it.kind !== 'Command' ? h('span', { class: 'pl-host', 'data-no-i18n': true, text: it.host }) : null,
          h('span', { class: 'pl-kind', text: it.kind }),
          it.hint ? h('kbd', { class: 'pl-hint', text: it.hint }) : null);
        row.addEventListener('pointerdown', (e) => e.preventDefault());
        row.addEventListener('click', () => runPalette(it));
        row.addEventListener('pointermove', () => selectPalette(i, false));
        palList.appendChild(row);
      });
      selectPalette(0, false);
    }

    function selectPalette(i, scroll) {
      const rows = palList.children;
      if (!rows.length) return;
      pal.sel = (i + rows.length) % rows.length;
      Array.from(rows).forEach((r, k) => { r.classList.toggle('sel', k === pal.sel); r.setAttribute('aria-selected', k === pal.sel ? 'true' : 'false'); });
      palInput.setAttribute('aria-activedescendant', 'pl-' + pal.sel);
      if (scroll !== false && rows[pal.sel].scrollIntoView) rows[pal.sel].scrollIntoView({ block: 'nearest' });
    }

    function runPalette(it) {
      closePalette();
      const r = it.run;
      if (r.cmd === 'navigate') send('navigate', { input: r.input });
      else if (r.cmd === 'activate') post('activate', { id: r.id });
      else if (r.cmd === 'shield') ctx.setDrawer('shield');
      else if (r.cmd === 'find') openFind();
      else post(r.cmd, r.args);
    }

    palInput.addEventListener('input', filterPalette);
    palInput.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') { e.preventDefault(); selectPalette(pal.sel + (e.key === 'ArrowDown' ? 1 : -1)); }
      else if (e.key === 'Enter') { e.preventDefault(); const it = pal.shown[pal.sel]; if (it) runPalette(it); }
      else if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); closePalette(); }
      else if (e.key === 'Tab') e.preventDefault();
    });
    palEl.addEventListener('pointerdown', (e) => { if (e.target === palEl) closePalette(); });

    /* ---------- find bar ---------- */

    const findEl = $('findbar');
    const findInput = $('findInput');
    let findTimer = 0;

    function openFind() {
      findEl.hidden = false;
      findInput.focus();
      findInput.select();
      if (findInput.value) post('findText', { q: findInput.value });
    }

    function closeFind() {
      if (findEl.hidden) return;
      root.clearTimeout(findTimer);
      findEl.hidden = true;
      findEl.classList.remove('none');
      $('findCount').textContent = '';
      post('findText', { q: '' });
      post('focusContent');
    }

    function findResult(r) {
      const n = r && typeof r.n === 'number' ? r.n : 0;
      const q = findInput.value;
      const el = $('findCount');
      if (!q) { el.textContent = ''; findEl.classList.remove('none'); return; }
      findEl.classList.toggle('none', n === 0);
      if (n === 0) setParts(el, ['No matches']);
      else setParts(el, [String(n), n === 1 ? ' match' : ' matches']);
    }

    findInput.addEventListener('input', () => {
      root.clearTimeout(findTimer);
      findTimer = root.setTimeout(() => post('findText', { q: findInput.value }), 120);
    });
    findInput.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') { e.preventDefault(); root.clearTimeout(findTimer); post('findText', { q: findInput.value, back: !!e.shiftKey }); }
      else if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); closeFind(); }
    });
    $('findPrev').addEventListener('click', () => post('findText', { q: findInput.value, back: true }));
    $('findNext').addEventListener('click', () => post('findText', { q: findInput.value }));
    $('findClose').addEventListener('click', closeFind);

    /* ---------- information bar ---------- */

    const info = $('infobar');
    let infoQ = null;

    function infobar(q) {
      infoQ = q && typeof q === 'object' ? q : null;
      info.textContent = '';
      if (!infoQ) {
        info.hidden = true;
        post('infobarH', { h: 0 });
        return;
      }
      const answer = (yes) => post('infobarAnswer', { id: String(infoQ.id), yes });
      let text;
      let yesLabel;
      let noLabel;
      if (infoQ.type === 'download') {
        text = h('div', { class: 'ib-text' },
          h('div', { class: 'ib-main' }, h('b', { 'data-no-i18n': true, text: infoQ.name || '' }), ' — ', h('span', { text: 'this file can run programs on your PC' })),
          h('div', { class: 'ib-sub' }, h('span', { text: 'Only keep it if you trust' }), ' ',
            infoQ.host ? h('b', { 'data-no-i18n': true, text: infoQ.host }) : h('span', { text: 'this site' }), '.'));
        yesLabel = 'Keep file'; noLabel = 'Do not download';
      } else {
        text = h('div', { class: 'ib-text' },
          h('div', { class: 'ib-main' }, h('b', { 'data-no-i18n': true, text: infoQ.host || '' }), ' ', h('span', { text: C.permText(infoQ.kind) })),
          h('div', { class: 'ib-sub', text: 'Your answer is remembered for this site. You can change it in Settings.' }));
        yesLabel = 'Allow'; noLabel = 'Block';
      }
      const kindIcon = infoQ.type === 'download' ? 'download'
        : ({ camera: 'camera', microphone: 'mic', location: 'location' })[infoQ.kind] || 'info';
      const no = h('button', { class: 'btn', type: 'button', text: noLabel, onclick: () => answer(false) });
      const yes = h('button', { class: 'btn ' + (infoQ.type === 'download' ? 'warn' : 'primary'), type: 'button', text: yesLabel, onclick: () => answer(true) });
      info.append(h('span', { class: 'ib-icon' }, icon(kindIcon)), text, h('div', { class: 'ib-actions' }, no, yes));
      info.hidden = false;
      info.style.top = ctx.stageTop() + 'px';
      post('infobarH', { h: Math.ceil(info.getBoundingClientRect().height) + 10 });
      no.focus();
    }

    info.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && infoQ) { e.preventDefault(); e.stopPropagation(); post('infobarAnswer', { id: String(infoQ.id), yes: false }); }
    });

    /* ---------- developer-tools header ---------- */

    const dev = $('devbar');
    let devBox = null;
    let devDrag = false;
    let devFrame = 0;
    let devY = 0;

    function devbar(b) {
      devBox = b && typeof b === 'object' ? b : null;
      dev.hidden = !devBox;
      if (!devBox) return;
      Object.assign(dev.style, { left: devBox.x + 'px', top: devBox.y + 'px', width: devBox.w + 'px', height: devBox.h + 'px' });
      $('devbarTitle').textContent = devBox.title || '';
    }

    dev.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || e.target.closest('button')) return;
      devDrag = true;
      try { dev.setPointerCapture(e.pointerId); } catch (err) { /* synthetic */ }
    });
    dev.addEventListener('pointermove', (e) => {
      if (!devDrag || !devBox) return;
      devY = e.clientY;
      if (devFrame) return;
      devFrame = root.requestAnimationFrame(() => {
        devFrame = 0;
        post('devtoolsResize', { h: root.innerHeight - 5 - devY - devBox.h / 2 });
      });
    });
    dev.addEventListener('pointerup', () => { devDrag = false; });
    dev.addEventListener('dblclick', (e) => { if (!e.target.closest('button')) post('devtoolsResize', { h: 330 }); });
    $('devbarClose').addEventListener('click', () => post('devtoolsClose'));

    /* ---------- break card ---------- */

    const brk = { cur: null, total: 1, timer: 0 };
    const breakOpen = () => !!brk.cur;

    function setBreak(b) {
      root.clearInterval(brk.timer);
      brk.cur = b && typeof b === 'object' ? b : null;
      $('breakCard').hidden = !brk.cur;
      doc.documentElement.classList.toggle('on-break', !!brk.cur);
      if (!brk.cur) return;
      if (pal.open) closePalette();
      const tx = C.breakTexts(brk.cur);
      $('breakKicker').textContent = tx.kicker;
      setParts($('breakTitle'), tx.titleSuffix ? [tx.title, tx.titleSuffix] : [tx.title]);
      if (tx.textHost) setParts($('breakText'), [tx.text, h('b', { 'data-no-i18n': true, text: tx.textHost }), tx.textEnd]);
      else setParts($('breakText'), [tx.text]);
      const limit = brk.cur.kind === 'limit';
      $('breakHome').hidden = !limit;
      $('breakCloseTab').hidden = !limit;
      $('breakSkip').textContent = brk.cur.pin ? 'Parent: skip with PIN' : 'Skip break';
      brk.total = Math.max(1, (Number(brk.cur.end) || 0) - Date.now());
      tickBreak();
      brk.timer = root.setInterval(tickBreak, 1000);
      $('breakSkip').focus();
    }

    function tickBreak() {
      const b = brk.cur;
      if (!b) return;
      const end = Number(b.end);
      const left = isFinite(end) ? Math.max(0, end - Date.now()) : 0;
      $('breakArc').style.strokeDashoffset = String(100 - Math.max(0, Math.min(100, (left / brk.total) * 100)));
      const count = $('breakCount');
      if (!isFinite(end)) { count.textContent = ''; return; }
      if (b.kind === 'limit') setParts(count, ['Resets at midnight · ', ...leftParts(left), ' left today']);
      else {
        const d = new Date(end);
        const hm = String(d.getHours()).padStart(2, '0') + ':' + String(d.getMinutes()).padStart(2, '0');
        setParts(count, ['Back at ', hm, ' · ', ...leftParts(left), ' left']);
      }
    }

    $('breakSkip').addEventListener('click', () => post('skipBreak'));
    $('breakHome').addEventListener('click', () => post('home'));
    $('breakCloseTab').addEventListener('click', () => post('closeTab'));

    /* ---------- parent PIN prompt ---------- */

    const pinEl = $('pinPrompt');
    const pinInput = $('pinInput');
    const pinOpen = () => !pinEl.hidden;

    function askPin() {
      if (pal.open) closePalette();
      pinEl.hidden = false;
      $('pinError').textContent = '';
      pinInput.value = '';
      pinInput.focus();
    }

    function hidePin() {
      pinEl.hidden = true;
      pinInput.value = '';
    }

    function cancelPin() {
      if (!pinOpen()) return;
      hidePin();
      post('cancelPin');
      ctx.renderDrawer({ soft: true });
    }

    function pinResult(ok, message) {
      if (ok === true) {
        hidePin();
        toast('Unlocked for 10 minutes');
        return;
      }
      if (!pinOpen()) return;
      $('pinError').textContent = message ? String(message) : 'Wrong PIN';
      const card = $('pinForm');
      card.classList.remove('shake');
      void card.offsetWidth;
      card.classList.add('shake');
      pinInput.focus();
      pinInput.select();
    }

    $('pinForm').addEventListener('submit', (e) => {
      e.preventDefault();
      post('unlock', { pin: pinInput.value });
    });
    pinInput.addEventListener('input', () => {
      const digits = pinInput.value.replace(/\D+/g, '').slice(0, 8);
      if (digits !== pinInput.value) pinInput.value = digits;
    });
    $('pinCancel').addEventListener('click', cancelPin);
    pinEl.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); cancelPin(); }
      else if (e.key === 'Tab') trapFocus(e, $('pinForm'));
    });

    function trapFocus(e, box) {
      const f = Array.from(box.querySelectorAll('input, button')).filter((x) => !x.disabled && !x.hidden);
      if (!f.length) return;
      const i = f.indexOf(doc.activeElement);
      e.preventDefault();
      f[(i + (e.shiftKey ? -1 : 1) + f.length) % f.length].focus();
    }
    $('breakCard').addEventListener('keydown', (e) => { if (e.key === 'Tab') trapFocus(e, $('breakCard')); });

    /* ---------- start-up splash ---------- */

    const splash = $('splash');
    const sp = { up: false, closing: false, first: true, minMs: 4200, downAt: null };

    function startSplash() {
      if (options && options.isWindow) return;
      const pick = root.VXCalligraphy && typeof root.VXCalligraphy.forSplash === 'function'
        ? root.VXCalligraphy.forSplash()
        : { phrase: FALLBACK_PHRASE, first: true };
      const phrase = pick.phrase || FALLBACK_PHRASE;
      sp.first = pick.first !== false;
      sp.minMs = reduced() ? 700 : (sp.first ? 4200 : 2700);
      sp.up = true;
      splash.hidden = false;
      doc.documentElement.classList.add('splash-up');
      $('splashTr').textContent = phrase.tr;
      $('splashEn').textContent = phrase.en;
      $('splashStyle').textContent = phrase.style;
      const text = $('splashText');
      const box = $('splashSvg');
      if (root.VXCalligraphy && typeof root.VXCalligraphy.write === 'function') {
        root.VXCalligraphy.write({ phrase, text, box, maxWidth: Math.min(root.innerWidth * 0.86, 760), fitHeight: true,
          onReady: () => $('splashPhrase').classList.add('writing') });
      } else {
        text.textContent = phrase.ar;
        text.style.fontFamily = '"' + phrase.font + '", serif';
        text.style.fontSize = phrase.size + 'px';
        $('splashPhrase').classList.add('writing');
      }
      root.setTimeout(closeSplash, 7000);
    }

    function firstSnapshot() {
      if (!sp.up) return;
      const wait = Math.max(0, started + sp.minMs - Date.now());
      root.setTimeout(closeSplash, wait);
    }

    function closeSplash() {
      if (!sp.up || sp.closing) return;
      sp.closing = true;
      const fade = reduced() ? 0 : 480;
      splash.classList.add('closing');
      root.setTimeout(() => {
        sp.up = false;
        splash.hidden = true;
        doc.documentElement.classList.remove('splash-up');
        post('overlay', { open: false });
      }, fade);
    }

    // Behaves like the title bar while up: drag moves the window, a still click dismisses.
    splash.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || e.target.closest('button')) return;
      sp.downAt = { x: e.clientX, y: e.clientY, moved: false };
    });
    splash.addEventListener('pointermove', (e) => {
      const d = sp.downAt;
      if (!d || d.moved || !(e.buttons & 1)) return;
      if (Math.abs(e.clientX - d.x) + Math.abs(e.clientY - d.y) >= 4) { d.moved = true; post('win', { action: 'drag' }); }
    });
    splash.addEventListener('pointerup', (e) => {
      const d = sp.downAt;
      sp.downAt = null;
      if (d && !d.moved && !e.target.closest('.splash-caption')) closeSplash();
    });
    $('splashCaption').addEventListener('dblclick', (e) => { if (!e.target.closest('button')) post('win', { action: 'max' }); });
    root.addEventListener('keydown', (e) => { if (sp.up) { e.preventDefault(); closeSplash(); } }, true);

    const FALLBACK_PHRASE = { ar: 'بِسْمِ ٱللَّٰهِ ٱلرَّحْمَٰنِ ٱلرَّحِيمِ', tr: 'Bismillāhi r-Raḥmāni r-Raḥīm',
      en: 'In the name of Allah, the Most Gracious, the Most Merciful', font: 'VX Naskh', style: 'Naskh', size: 78 };

    startSplash();

    return {
      toast, openPalette, closePalette, togglePalette, openFind, closeFind, findResult, infobar, devbar,
      setBreak, askPin, pinResult, firstSnapshot,
      blocking: () => pinOpen() || breakOpen() || sp.up,
      splashUp: () => sp.up,
    };
  }

  root.VXShellOverlays = { create };
})(window);
