/* The side drawer (protection panel and menu with its bookmarks, tabs and one-tab views) and
 * the bookmarks bar. Every control sends one command; the next snapshot redraws the truth, so
 * a change the host refuses (for example behind the parent PIN) springs back by itself. */
(function (root) {
  'use strict';
  const doc = root.document;

  function create(ctx) {
    const { core: C, send, h, icon, setParts, $ } = ctx;
    // Any command from the drawer may be refused by the host (the parent PIN, for example), so
    // the next snapshot always redraws the view and puts every control back to the truth.
    const post = (cmd, args) => { lastKey = ''; ctx.post(cmd, args); };
    const drawer = $('drawer');
    let editing = null; // url of the bookmark whose edit form is open

    const S = () => ctx.state.settings || {};
    const activeTab = () => C.activeTab(ctx.state);

    /* ---------- shared pieces ---------- */

    function switchRow(label, checked, onChange, opts) {
      const o = opts || {};
      const id = 'sw-' + o.key;
      const input = h('input', { type: 'checkbox', role: 'switch', id, 'data-fk': id, 'aria-checked': checked ? 'true' : 'false' });
      input.checked = !!checked;
      if (o.disabled) input.disabled = true;
      input.addEventListener('change', () => onChange(input.checked));
      return h('label', { class: 'row switch-row' + (o.sub ? ' sub' : ''), for: id },
        o.icon ? h('span', { class: 'row-ic' }, icon(o.icon)) : null,
        h('span', { class: 'row-text' }, h('span', { class: 'row-label', text: label }),
          o.hint ? h('span', { class: 'row-hint', text: o.hint }) : null),
        input, h('span', { class: 'switch', 'aria-hidden': 'true' }));
    }

    function item(label, iconName, onClick, opts) {
      const o = opts || {};
      const b = h('button', { class: 'menu-item' + (o.danger ? ' danger' : ''), type: 'button', 'data-fk': 'mi-' + (o.key || label) },
        h('span', { class: 'row-ic' }, icon(iconName)), h('span', { class: 'row-label', text: label }),
        o.hint ? h('kbd', { class: 'menu-hint', text: o.hint }) : null);
      if (o.disabled) b.disabled = true;
      b.addEventListener('click', (e) => onClick(e));
      return b;
    }

    function section(title, ...kids) {
      return h('section', { class: 'card' }, title ? h('h3', { class: 'card-title', text: title }) : null, ...kids);
    }

    // Runs a command from the menu and closes the drawer unless the item stays.
    function run(cmd, args, stay) {
      post(cmd, args);
      if (!stay) ctx.closeDrawer();
    }

    function header(titleText, opts) {
      const o = opts || {};
      const head = h('div', { class: 'drawer-head' },
        o.back ? h('button', { class: 'icon-btn', type: 'button', 'data-fk': 'back', title: 'Back', 'aria-label': 'Back',
          onclick: () => ctx.openDrawer('menu', { view: 'main' }) }, icon('chev-left')) : null,
        o.lead || null,
        h('div', { class: 'drawer-titles' }, h('h2', { id: 'drawerTitle', text: titleText }),
          o.sub ? o.sub : null),
        h('button', { class: 'icon-btn', type: 'button', 'data-fk': 'close', title: 'Close (Esc)', 'aria-label': 'Close side panel',
          onclick: () => ctx.closeDrawer() }, icon('x')));
      return head;
    }

    /* ---------- protection panel ---------- */

    function renderShield() {
      const s = S();
      const tab = activeTab();
      const now = ctx.now();
      const internal = !tab || C.isInternal(tab.url, ctx.prefix);
      const on = s.enabled !== false;
      const paused = C.isPaused(s, now);
      const status = C.shieldStatus(s, tab, now);
      const frag = doc.createDocumentFragment();

      const bot = h('div', { class: 'drawer-bot bot idle', id: 'drawerBot' });
      bot.innerHTML = root.VXBot ? root.VXBot.svg('panel') : '';
      const aiLine = h('p', { class: 'ai-line', id: 'aiLine', 'aria-live': 'polite' });
      frag.appendChild(header('Protection', { lead: bot, sub: aiLine }));

      const body = h('div', { class: 'drawer-body' });
      // Master switch and pause.
      const master = h('section', { class: 'card hero-card', 'data-status': status });
      master.appendChild(switchRow('Image protection', on,
        (v) => post('setSettings', { patch: { enabled: v, pausedUntil: 0 } }),
        { key: 'enabled', icon: 'shield-check', hint: status }));
      const pauseBtn = h('button', { class: 'btn block', type: 'button', 'data-fk': 'pause', disabled: !on },
        icon(paused ? 'play' : 'pause'), h('span', { text: paused ? 'Resume now' : 'Pause 15 min' }));
      pauseBtn.addEventListener('click', () => post('setSettings', { patch: { pausedUntil: paused ? 0 : ctx.now() + 900000 } }));
      master.appendChild(pauseBtn);
      body.appendChild(master);

      // This site.
      if (tab) {
        const host = C.hostOf(tab.url).replace(/^www\./, '');
        const site = section(null,
          h('div', { class: 'site-head' },
            h('span', { class: 'site-letter', 'data-no-i18n': true, style: { background: internal ? 'var(--accent)' : C.tabColor(tab) || 'var(--surface-4)' },
              text: internal ? '' : C.tabLetter(tab) }),
            h('div', { class: 'site-names' },
              h('div', { class: 'site-host', 'data-no-i18n': !internal, text: internal ? 'Mirevo page' : host || C.tabTitle(tab, ctx.prefix) }),
              h('div', { class: 'site-conn' + (tab.secure ? ' ok' : internal ? ' ok' : ' warn') },
                icon(tab.secure || internal ? 'lock' : 'unlock'),
                h('span', { text: tab.secure || internal ? 'Encrypted connection' : 'Not encrypted: the network can read this page' })))));
        if (internal) site.querySelector('.site-letter').innerHTML = root.VXBot ? root.VXBot.mark('site') : '';
        if (!internal) {
          site.appendChild(switchRow('Filter this site', !tab.siteAllowed, (v) => post('allowSite', { allow: !v }),
            { key: 'site', icon: 'picture' }));
          site.appendChild(switchRow('Block ads on this site', !!tab.adsOn, (v) => post('adSite', { block: v }),
            { key: 'ads', icon: 'ads', disabled: s.blockAds === false }));
        }
        const stats = h('div', { class: 'page-stats' },
          stat(tab.ads, 'ads blocked'), stat(tab.hidden, 'pictures hidden'));
        const devs = C.devicesInUse(tab.dev);
        if (devs.length) stats.appendChild(h('div', { class: 'page-stat devs' }, h('span', { class: 'dot', style: { background: C.deviceDotColor(tab.dev) } }), devs.join(' · ')));
        site.appendChild(stats);
        const revealDisabled = internal || !C.protectionOn(s, now) || (s.allowReveal === false && !tab.revealed);
        const reveal = h('button', { class: 'btn block' + (tab.revealed ? ' primary' : ''), type: 'button', 'data-fk': 'reveal', disabled: revealDisabled },
          icon(tab.revealed ? 'eye-off' : 'eye'), h('span', { text: tab.revealed ? 'Hide again' : 'Reveal page' }));
        reveal.addEventListener('click', () => post('revealPage', { on: !tab.revealed }));
        site.appendChild(reveal);
        body.appendChild(site);
      }

      // What is hidden.
      const hide = section('What to hide');
      hide.appendChild(h('p', { class: 'summary' }, h('span', { text: 'Hiding:' }), ' ',
        ...C.hiddenSummary(s).flatMap((x, i) => (i ? [' · ', h('b', { text: x })] : [h('b', { text: x })]))));
      const HIDES = [
        ['hideExplicit', 'Explicit pictures'], ['hideImmodest', 'Revealing pictures'], ['hideWomenFaces', "Women's faces"],
        ['hideWomenBody', 'Women from head to toe'], ['hideParts', 'Exposed body parts'], ['hideMen', 'Men as well'],
        ['hideAll', 'Every picture and video'],
      ];
      for (const [key, label] of HIDES) {
        hide.appendChild(switchRow(label, !!s[key], (v) => post('setSettings', { patch: { [key]: v } }), { key, sub: true }));
      }
      const PARTS = [['partChest', 'Chest'], ['partBelly', 'Belly'], ['partArms', 'Arms'], ['partLegs', 'Legs'],
        ['partButtocks', 'Buttocks'], ['partFeet', 'Feet'], ['partsMen', "Men's body parts"]];
      const chips = h('div', { class: 'chips', role: 'group', 'aria-label': 'Body parts to cover' });
      for (const [key, label] of PARTS) {
        const on_ = !!s[key];
        const chip = h('button', { class: 'chip' + (on_ ? ' on' : ''), type: 'button', 'aria-pressed': on_ ? 'true' : 'false', 'data-fk': key },
          on_ ? icon('check') : null, h('span', { text: label }));
        if (s.hideParts === false) chip.disabled = true;
        chip.addEventListener('click', () => post('setSettings', { patch: { [key]: !s[key] } }));
        chips.appendChild(chip);
      }
      hide.appendChild(chips);
      body.appendChild(hide);

      // Website blocking level.
      const level = ['low', 'high'].includes(s.filterLevel) ? s.filterLevel : 'medium';
      const seg = h('div', { class: 'segmented', role: 'radiogroup', 'aria-label': 'Website blocking level' });
      for (const [val, label] of [['low', 'Low'], ['medium', 'Medium'], ['high', 'High']]) {
        const b = h('button', { type: 'button', role: 'radio', 'aria-checked': level === val ? 'true' : 'false', class: level === val ? 'on' : '', 'data-fk': 'lvl-' + val, text: label });
        b.addEventListener('click', () => post('setSettings', { patch: { filterLevel: val } }));
        seg.appendChild(b);
      }
      body.appendChild(section('Website blocking', seg, h('p', { class: 'hint', text: C.levelDescription(s) })));

      // Counters.
      const st = ctx.state.stats || {};
      const grid = h('div', { class: 'counters' });
      for (const [key, label] of [['scanned', 'Images scanned'], ['hidden', 'Pictures hidden'], ['blocked', 'Sites blocked'], ['adsBlocked', 'Ads blocked']]) {
        grid.appendChild(h('div', { class: 'counter' }, h('b', { text: C.compactNumber(st[key] || 0) }), h('span', { text: label })));
      }
      body.appendChild(section('So far', grid));

      for (const note of C.modelNotes(ctx.model, ctx.models)) {
        const line = h('p', { class: 'model-line' + (note.err ? ' err' : ''), role: note.err ? 'alert' : null });
        if (note.mb != null) line.appendChild(h('span', { class: 'spinner' }));
        // Each fixed piece is its own text node, for the interface language; the error texts
        // come from the network and the engine and are shown as text, never as markup.
        const text = h('span');
        setParts(text, note.parts);
        line.appendChild(text);
        if (note.mb != null) line.append(' ', h('b', { text: String(Math.round(note.mb)) }), h('span', { text: ' MB' }));
        body.appendChild(line);
      }
      const prayerOff = !(root.VXPrayer && typeof root.VXPrayer.times === 'function');
      if (prayerOff && (s.salahPause || s.prayerAlerts)) {
        body.appendChild(h('p', { class: 'hint off-note' }, icon('info'), h('span', { text: 'Prayer alerts and prayer pauses are not available in this window.' })));
      } else if (root.VXShellAlerts && root.VXShellAlerts.placeNote(s)) {
        body.appendChild(h('p', { class: 'hint off-note' }, icon('info'), h('span', { text: root.VXShellAlerts.placeNote(s) })));
      }
      body.appendChild(h('button', { class: 'link-btn', type: 'button', 'data-fk': 'prot-settings',
        onclick: () => { send('navigate', { input: ctx.prefix + 'pages/settings.html#protection' }); ctx.closeDrawer(); } },
      h('span', { text: 'More protection settings' }), icon('chev-right')));
      frag.appendChild(body);
      return frag;
    }

    function stat(n, label) {
      return h('div', { class: 'page-stat' }, h('b', { text: String(Number(n) || 0) }), ' ', h('span', { text: label }));
    }

    function renderAi(v) {
      const line = $('aiLine');
      const bot = $('drawerBot');
      if (!line || !v) return;
      setParts(line, v.parts);
      if (bot) bot.className = 'drawer-bot bot ' + (v.mode === 'rest' ? 'idle' : v.mode);
    }

    /* ---------- menu: main ---------- */

    function renderMain() {
      const frag = doc.createDocumentFragment();
      const mark = h('div', { class: 'drawer-logo' });
      mark.innerHTML = root.VXBot ? root.VXBot.mark('menu') : '';
      frag.appendChild(header('Mirevo', { lead: mark }));
      const body = h('div', { class: 'drawer-body' });
      const quick = h('div', { class: 'quick' },
        quickBtn('New tab', 'plus', () => run('newTab')),
        quickBtn('New window', 'window', () => run('newWindow')),
        quickBtn('Private', 'private', () => run('privateTab')));
      body.appendChild(quick);
      body.appendChild(section(null,
        item('Reopen closed tab', 'history', () => run('reopenTab'), { hint: 'Ctrl+Shift+T' }),
        item('History', 'history', () => run('history'), { hint: 'Ctrl+H', key: 'hist' }),
        item('Downloads', 'download', () => run('downloads'), { hint: 'Ctrl+J' }),
        item('Bookmarks', 'bookmark', () => ctx.openDrawer('menu', { view: 'bookmarks' }), { hint: 'Ctrl+Shift+O' }),
        item('Tabs', 'tabs', () => ctx.openDrawer('menu', { view: 'tabs', focusSearch: true }), { hint: 'Ctrl+Shift+A' })));
      body.appendChild(section(null,
        item('Print', 'print', () => run('print'), { hint: 'Ctrl+P' }),
        item('Find in page', 'find', () => { ctx.closeDrawer(); ctx.overlays.openFind(); }, { hint: 'Ctrl+F' }),
        item('Reader view', 'reader', () => run('reader'), { hint: 'F9' }),
        item('Quran reader', 'quran', () => run('quran')),
        item('Parent report', 'report', () => run('report'))));

      const zoom = typeof ctx.state.zoom === 'number' ? Math.round(ctx.state.zoom * 100) + '%' : '100%';
      const zoomRow = h('div', { class: 'row zoom-row' },
        h('span', { class: 'row-ic' }, icon('search')), h('span', { class: 'row-label', text: 'Zoom' }),
        h('div', { class: 'zoom-ctl' },
          h('button', { class: 'icon-btn sm', type: 'button', 'data-fk': 'zoomOut', title: 'Zoom out', 'aria-label': 'Zoom out', onclick: () => run('zoomOut', null, true) }, icon('minus')),
          h('button', { class: 'zoom-val', type: 'button', 'data-fk': 'zoomReset', title: 'Reset zoom', 'aria-label': 'Reset zoom', onclick: () => run('zoomReset', null, true), text: zoom }),
          h('button', { class: 'icon-btn sm', type: 'button', 'data-fk': 'zoomIn', title: 'Zoom in', 'aria-label': 'Zoom in', onclick: () => run('zoomIn', null, true) }, icon('plus')),
          h('button', { class: 'icon-btn sm', type: 'button', 'data-fk': 'fullscreen', title: 'Full screen (F11)', 'aria-label': 'Full screen', onclick: () => run('fullscreen') }, icon('fullscreen'))));
      const theme = S().theme === 'light' ? 'light' : 'dark';
      const themeRow = h('div', { class: 'row theme-row' },
        h('span', { class: 'row-ic' }, icon(theme === 'light' ? 'sun' : 'moon')), h('span', { class: 'row-label', text: 'Theme' }),
        h('div', { class: 'segmented sm', role: 'radiogroup', 'aria-label': 'Theme' },
          themeBtn('light', 'White', theme), themeBtn('dark', 'Black', theme)));
      body.appendChild(section(null, zoomRow, themeRow));

      body.appendChild(section(null,
        item('Developer tools', 'code', () => run('devtools'), { hint: 'F12' }),
        item('Settings', 'gear', () => run('settings'), { hint: 'Ctrl+,' }),
        item('Extensions', 'puzzle', () => { send('navigate', { input: ctx.prefix + 'pages/settings.html#privacy' }); ctx.closeDrawer(); }),
        item('About Mirevo', 'info', () => run('about')),
        item('Delete browsing data', 'trash', () => { run('clearData'); ctx.toast('Browsing data cleared'); }, { danger: true })));
      body.appendChild(section(null, item('Exit', 'power', () => run('win', { action: 'exit' }))));
      frag.appendChild(body);
      return frag;
    }

    function quickBtn(label, iconName, onClick) {
      return h('button', { class: 'quick-btn', type: 'button', 'data-fk': 'q-' + label, onclick: onClick },
        icon(iconName), h('span', { text: label }));
    }

    function themeBtn(val, label, cur) {
      return h('button', { type: 'button', role: 'radio', 'aria-checked': cur === val ? 'true' : 'false', class: cur === val ? 'on' : '',
        'data-fk': 'theme-' + val, text: label, onclick: () => post('setSettings', { patch: { theme: val } }) });
    }

    /* ---------- menu: bookmarks ---------- */

    function bookmarks() {
      return Array.isArray(ctx.state.bookmarks) ? ctx.state.bookmarks : [];
    }

    function renderBookmarks() {
      const frag = doc.createDocumentFragment();
      frag.appendChild(header('Bookmarks', { back: true }));
      const body = h('div', { class: 'drawer-body' });
      const tab = activeTab();
      const web = tab && C.isWebUrl(tab.url, ctx.prefix);
      body.appendChild(section(null,
        item(ctx.state.bookmarked ? 'Remove bookmark' : 'Bookmark this tab', 'star', () => run('bookmark', null, true), { disabled: !web, key: 'bm-this' }),
        item('Bookmark all tabs', 'tabs', () => run('bmAddAll', { folder: '' }, true)),
        switchRow('Show bookmarks bar', !!S().showBookmarksBar, () => post('bookmarksBar'), { key: 'bmbar', icon: 'bookmark' }),
        item('Open the bookmarks page', 'bookmark', () => run('bookmarks')),
        h('div', { class: 'row import-row' }, h('span', { class: 'row-ic' }, icon('import')), h('span', { class: 'row-label', text: 'Bring bookmarks from' }),
          h('button', { class: 'btn sm', type: 'button', 'data-fk': 'imp-chrome', onclick: () => post('bmImport', { browser: 'chrome' }), text: 'Chrome' }),
          h('button', { class: 'btn sm', type: 'button', 'data-fk': 'imp-edge', onclick: () => post('bmImport', { browser: 'edge' }), text: 'Edge' }))));

      const search = h('input', { class: 'search', type: 'search', placeholder: 'Search bookmarks', 'aria-label': 'Search bookmarks', 'data-fk': 'bm-search' });
      search.value = ctx.drawer.bmQuery || '';
      search.addEventListener('input', () => { ctx.drawer.bmQuery = search.value; fillBookmarkList(list); });
      const list = h('div', { class: 'bm-list', role: 'list' });
      body.appendChild(h('div', { class: 'search-wrap' }, icon('search'), search));
      body.appendChild(list);
      fillBookmarkList(list);
      frag.appendChild(body);
      return frag;
    }

    function fillBookmarkList(list) {
      list.textContent = '';
      const q = (ctx.drawer.bmQuery || '').trim().toLowerCase();
      const all = bookmarks().filter((b) => !q || [b.title, b.url, b.folder].some((x) => String(x || '').toLowerCase().includes(q)));
      if (!all.length) {
        list.appendChild(h('p', { class: 'empty', text: q ? 'No bookmarks match.' : 'No bookmarks yet. Press the star in the address bar to add one.' }));
        return;
      }
      const folders = new Map();
      const loose = [];
      for (const b of all) {
        if (b.folder) { if (!folders.has(b.folder)) folders.set(b.folder, []); folders.get(b.folder).push(b); } else loose.push(b);
      }
      for (const name of Array.from(folders.keys()).sort((a, b) => a.localeCompare(b))) {
        const folded = ctx.drawer.folded.has(name);
        const head = h('button', { class: 'folder-head', type: 'button', 'aria-expanded': folded ? 'false' : 'true', 'data-fk': 'f-' + name },
          icon(folded ? 'chev-right' : 'chev-down'), icon('folder'), h('span', { 'data-no-i18n': true, text: name }),
          h('span', { class: 'count', text: String(folders.get(name).length) }));
        head.addEventListener('click', () => {
          if (ctx.drawer.folded.has(name)) ctx.drawer.folded.delete(name); else ctx.drawer.folded.add(name);
          fillBookmarkList(list);
        });
        list.appendChild(head);
        if (!folded) for (const b of folders.get(name)) list.appendChild(bookmarkRow(b, true));
      }
      for (const b of loose) list.appendChild(bookmarkRow(b, false));
    }

    function bookmarkRow(b, inFolder) {
      if (editing === b.url) return editForm(b);
      const host = C.hostOf(b.url).replace(/^www\./, '');
      const row = h('div', { class: 'bm-row' + (inFolder ? ' nested' : ''), role: 'listitem' },
        h('button', { class: 'bm-open', type: 'button', title: b.url, 'data-fk': 'bm-' + b.url },
          h('span', { class: 'site-letter sm', 'data-no-i18n': true, style: { background: 'hsl(' + (C.textHash(C.hostOf(b.url)) % 360) + ' 55% 45%)' }, text: (host[0] || '?').toUpperCase() }),
          h('span', { class: 'bm-title', 'data-no-i18n': true, text: b.title || host || b.url }),
          h('span', { class: 'bm-host', 'data-no-i18n': true, text: host })),
        h('button', { class: 'icon-btn sm', type: 'button', title: 'Edit bookmark', 'aria-label': 'Edit bookmark', onclick: () => { editing = b.url; renderView(); } }, icon('edit')),
        h('button', { class: 'icon-btn sm', type: 'button', title: 'Remove bookmark', 'aria-label': 'Remove bookmark', onclick: () => post('bmRemove', { url: b.url }) }, icon('trash')));
      const open = row.querySelector('.bm-open');
      open.addEventListener('click', (e) => run('bmOpen', { url: b.url, newTab: !!(e.ctrlKey || e.metaKey) }));
      open.addEventListener('auxclick', (e) => { if (e.button === 1) run('bmOpen', { url: b.url, newTab: true }, true); });
      open.addEventListener('contextmenu', (e) => { e.preventDefault(); editing = b.url; renderView(); });
      return row;
    }

    function editForm(b) {
      const name = h('input', { type: 'text', maxlength: '200', 'aria-label': 'Name', placeholder: 'Name', 'data-fk': 'ed-name' });
      name.value = b.title || '';
      const folder = h('input', { type: 'text', maxlength: '40', 'aria-label': 'Folder', placeholder: 'Folder (optional)', 'data-fk': 'ed-folder' });
      folder.value = b.folder || '';
      const form = h('form', { class: 'bm-edit', 'aria-label': 'Edit bookmark' },
        h('label', null, h('span', { text: 'Name' }), name),
        h('label', null, h('span', { text: 'Folder' }), folder),
        h('div', { class: 'form-actions' },
          h('button', { class: 'btn ghost sm', type: 'button', text: 'Cancel', onclick: () => { editing = null; renderView(); } }),
          h('button', { class: 'btn primary sm', type: 'submit', text: 'Save' })));
      form.addEventListener('submit', (e) => {
        e.preventDefault();
        post('bmEdit', { url: b.url, title: name.value.slice(0, 200), folder: folder.value.trim().slice(0, 40) });
        editing = null;
        renderView();
      });
      form.addEventListener('keydown', (e) => { if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); editing = null; renderView(); } });
      root.setTimeout(() => name.focus(), 0);
      return form;
    }

    /* ---------- menu: tabs ---------- */

    function renderTabs(opts) {
      const frag = doc.createDocumentFragment();
      frag.appendChild(header('Tabs', { back: true }));
      const body = h('div', { class: 'drawer-body' });
      const tab = activeTab();
      const search = h('input', { class: 'search', type: 'search', placeholder: 'Search tabs', 'aria-label': 'Search tabs', 'data-fk': 'tab-search', id: 'tabSearchInput' });
      search.value = ctx.drawer.tabQuery || '';
      const list = h('div', { class: 'tab-list', role: 'list' });
      search.addEventListener('input', () => { ctx.drawer.tabQuery = search.value; fillTabList(list); });
      search.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          const first = matchingTabs()[0];
          if (first) { e.preventDefault(); run('activate', { id: first.id }); }
        }
      });
      body.appendChild(h('div', { class: 'search-wrap' }, icon('search'), search));
      body.appendChild(list);
      fillTabList(list);
      if (tab) {
        body.appendChild(section(null,
          item('New group with this tab', 'group', () => run('tabGroup', { id: tab.id, group: 'new' }, true), { disabled: tab.pinned }),
          item('Duplicate', 'copy', () => run('tabDuplicate', { id: tab.id })),
          item('Close other tabs', 'x', () => run('tabCloseOthers', { id: tab.id }, true)),
          item('Close tabs to the right', 'chev-right', () => run('tabCloseRight', { id: tab.id }, true))));
      }
      frag.appendChild(body);
      if (opts && opts.focusSearch) root.setTimeout(() => { search.focus(); search.select(); }, 0);
      return frag;
    }

    function matchingTabs() {
      const q = (ctx.drawer.tabQuery || '').trim().toLowerCase();
      return (ctx.state.tabs || []).filter((x) => !q || String(x.title || '').toLowerCase().includes(q) || String(x.url || '').toLowerCase().includes(q));
    }

    function fillTabList(list) {
      list.textContent = '';
      const groups = new Map((ctx.state.groups || []).map((g) => [g.id, g]));
      let prev = 0;
      const shown = matchingTabs();
      if (!shown.length) { list.appendChild(h('p', { class: 'empty', text: 'No tabs match.' })); return; }
      for (const tb of shown) {
        const g = groups.get(tb.group);
        if (g && tb.group !== prev) list.appendChild(groupHeader(g));
        prev = g ? tb.group : 0;
        list.appendChild(tabRow(tb, !!g));
      }
    }

    function groupHeader(g) {
      const name = h('input', { class: 'group-name', type: 'text', maxlength: '24', placeholder: 'Name this group', 'aria-label': 'Group name', 'data-fk': 'gn-' + g.id });
      name.value = g.name || '';
      const commit = () => { if (name.value !== (g.name || '')) post('groupSet', { group: g.id, name: name.value.slice(0, 24) }); };
      name.addEventListener('change', commit);
      name.addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); commit(); name.blur(); } });
      return h('div', { class: 'group-head', style: { '--group': g.color } },
        h('button', { class: 'color-dot', type: 'button', title: 'Change colour', 'aria-label': 'Change group colour', 'data-fk': 'gc-' + g.id,
          onclick: () => post('groupSet', { group: g.id, color: C.nextGroupColor(g.color) }) }),
        name,
        h('button', { class: 'icon-btn sm', type: 'button', title: g.collapsed ? 'Unfold' : 'Fold', 'aria-label': g.collapsed ? 'Unfold group' : 'Fold group',
          'aria-expanded': g.collapsed ? 'false' : 'true', onclick: () => post('groupSet', { group: g.id, collapsed: !g.collapsed }) }, icon(g.collapsed ? 'chev-right' : 'chev-down')),
        h('button', { class: 'icon-btn sm', type: 'button', title: 'Ungroup', 'aria-label': 'Ungroup', onclick: () => post('groupUngroup', { group: g.id }) }, icon('group')),
        h('button', { class: 'icon-btn sm', type: 'button', title: 'Close group', 'aria-label': 'Close group', onclick: () => post('groupClose', { group: g.id }) }, icon('x')));
    }

    function tabRow(tb, grouped) {
      const title = C.tabTitle(tb, ctx.prefix);
      const active = tb.id === ctx.state.active;
      const row = h('div', { class: 'tab-row' + (active ? ' active' : '') + (grouped ? ' nested' : ''), role: 'listitem' },
        h('button', { class: 'tab-open', type: 'button', 'data-fk': 'tr-' + tb.id, 'aria-current': active ? 'true' : null, title: tb.url,
          onclick: () => run('activate', { id: tb.id }), oncontextmenu: (e) => { e.preventDefault(); ctx.openDrawer('menu', { view: 'tab', tabId: tb.id }); } },
        tabBadge(tb),
        h('span', { class: 'bm-title', 'data-no-i18n': true, text: title }),
        tb.private ? h('span', { class: 'tag', text: 'Private' }) : null),
        h('button', { class: 'icon-btn sm' + (tb.pinned ? ' on' : ''), type: 'button', title: tb.pinned ? 'Unpin' : 'Pin', 'aria-label': tb.pinned ? 'Unpin tab' : 'Pin tab', 'aria-pressed': tb.pinned ? 'true' : 'false', onclick: () => post('tabPin', { id: tb.id }) }, icon('pin')),
        h('button', { class: 'icon-btn sm' + (tb.muted ? ' on' : ''), type: 'button', title: tb.muted ? 'Unmute site' : 'Mute site', 'aria-label': tb.muted ? 'Unmute site' : 'Mute site', 'aria-pressed': tb.muted ? 'true' : 'false', onclick: () => post('tabMute', { id: tb.id }) }, icon(tb.muted ? 'muted' : 'sound')),
        h('button', { class: 'icon-btn sm', type: 'button', title: 'Close tab', 'aria-label': 'Close tab', onclick: () => ctx.closeTab(tb.id) }, icon('x')));
      return row;
    }

    function tabBadge(tb) {
      if (C.isInternal(tb.url, ctx.prefix)) {
        const m = h('span', { class: 'site-letter sm internal' });
        m.innerHTML = root.VXBot ? root.VXBot.mark('row' + tb.id) : '';
        return m;
      }
      return h('span', { class: 'site-letter sm', 'data-no-i18n': true, style: { background: C.tabColor(tb) || 'var(--surface-4)' }, text: C.tabLetter(tb) });
    }

    /* ---------- menu: one tab ---------- */

    function renderOneTab() {
      const tabs = ctx.state.tabs || [];
      const tb = tabs.find((x) => x.id === ctx.drawer.tabId);
      if (!tb) { ctx.drawer.view = 'tabs'; return renderTabs(); }
      const frag = doc.createDocumentFragment();
      const sub = h('p', { class: 'ai-line', 'data-no-i18n': true, text: C.tabTitle(tb, ctx.prefix) });
      frag.appendChild(header('Tab', { back: true, sub }));
      const body = h('div', { class: 'drawer-body' });
      const id = tb.id;
      const then = (cmd, args) => { post('activate', { id }); run(cmd, args); };
      const list = [
        item('New tab', 'plus', () => run('newTab')),
        item('Reload', 'reload', () => then('reload')),
        item('Duplicate', 'copy', () => run('tabDuplicate', { id })),
        tabs.length > 1 ? item('Move to a new window', 'window', () => run('tabToWindow', { id })) : null,
        item(tb.pinned ? 'Unpin' : 'Pin', 'pin', () => run('tabPin', { id })),
        item(tb.muted ? 'Unmute site' : 'Mute site', tb.muted ? 'sound' : 'muted', () => run('tabMute', { id })),
        C.isWebUrl(tb.url, ctx.prefix) ? item('Bookmark', 'star', () => then('bookmark')) : null,
      ];
      body.appendChild(section(null, ...list));
      if (!tb.pinned) {
        const groups = (ctx.state.groups || []).filter((g) => g.id !== tb.group);
        body.appendChild(section(null,
          item('Add to a new group', 'group', () => run('tabGroup', { id, group: 'new' })),
          ...groups.map((g) => {
            const b = item('Add to group', 'group', () => run('tabGroup', { id, group: g.id }), { key: 'ag-' + g.id });
            b.querySelector('.row-label').append(h('span', { text: ': ' }), h('span', { 'data-no-i18n': !!g.name, text: g.name || 'unnamed' }));
            b.querySelector('.row-ic').style.color = g.color;
            return b;
          }),
          tb.group ? item('Remove from its group', 'x', () => run('tabGroup', { id, group: 0 })) : null));
      }
      body.appendChild(section(null,
        item('Close', 'x', () => { ctx.closeDrawer(); ctx.closeTab(id); }),
        item('Close other tabs', 'tabs', () => run('tabCloseOthers', { id })),
        item('Close tabs to the right', 'chev-right', () => run('tabCloseRight', { id }))));
      frag.appendChild(body);
      return frag;
    }

    /* ---------- drawing ---------- */

    let lastKey = '';
    let pressing = false;
    let pendingSoft = false;
    drawer.addEventListener('pointerdown', () => { pressing = true; });
    root.addEventListener('pointerup', () => {
      pressing = false;
      if (pendingSoft) root.setTimeout(() => { pendingSoft = false; renderView({ soft: true }); }, 0);
    }, true);

    // What the open view is drawn from; a snapshot that changes none of it redraws nothing.
    function viewKey() {
      const st = ctx.state;
      return JSON.stringify([ctx.drawer.which, ctx.drawer.view, ctx.drawer.tabId, st.settings, st.stats, st.active,
        st.tabs, st.groups, st.bookmarks, st.bookmarked, st.zoom, ctx.model, ctx.models, editing, ctx.drawer.folded.size,
        ctx.downloadsView ? ctx.downloadsView.key() : '']);
    }

    function renderView(opts) {
      const o = opts || {};
      const which = ctx.drawer.which;
      drawer.hidden = !which;
      if (!which) {
        const hadFocus = drawer.contains(doc.activeElement);
        drawer.textContent = '';
        editing = null;
        lastKey = '';
        if (hadFocus && ctx.lastOpener && ctx.lastOpener.isConnected) ctx.lastOpener.focus({ preventScroll: true });
        return;
      }
      // A redraw between press and release would swallow the click, so it waits for the release.
      if (o.soft && pressing) { pendingSoft = true; return; }
      const key = viewKey();
      if (o.soft && !o.force && key === lastKey) return;
      lastKey = key;
      // Keep focus, caret and scroll across a redraw: the snapshot may arrive while typing.
      const focused = doc.activeElement && drawer.contains(doc.activeElement) ? doc.activeElement : null;
      const fk = focused && focused.getAttribute('data-fk');
      const sel = focused && 'selectionStart' in focused ? [focused.selectionStart, focused.selectionEnd] : null;
      const bodyOld = drawer.querySelector('.drawer-body');
      const scroll = o.soft && bodyOld ? bodyOld.scrollTop : 0;
      const view = which === 'shield' ? 'shield' : ctx.drawer.view;
      drawer.dataset.view = view;
      drawer.setAttribute('aria-labelledby', 'drawerTitle');
      let content;
      if (view === 'shield') content = renderShield();
      else if (view === 'bookmarks') content = renderBookmarks();
      else if (view === 'tabs') content = renderTabs(o);
      else if (view === 'tab') content = renderOneTab();
      else if (view === 'downloads' && ctx.downloadsView) content = ctx.downloadsView.render({ header });
      else content = renderMain();
      drawer.textContent = '';
      drawer.appendChild(content);
      if (ctx.ai) renderAi(ctx.ai);
      const bodyNew = drawer.querySelector('.drawer-body');
      if (bodyNew && scroll) bodyNew.scrollTop = scroll;
      if (fk) {
        const again = drawer.querySelector('[data-fk="' + String(fk).replace(/"/g, '\\"') + '"]');
        if (again) {
          again.focus();
          if (sel && 'setSelectionRange' in again) { try { again.setSelectionRange(sel[0], sel[1]); } catch (e) { /* not a text field */ } }
        }
      } else if (!o.soft && !o.focusSearch) {
        const first = drawer.querySelector('.drawer-body button:not([disabled]), .drawer-body input');
        if (first && !o.noFocus) first.focus({ preventScroll: true });
      }
    }

    /* ---------- bookmarks bar ---------- */

    const bar = $('bmbar');
    const barItems = $('bmItems');
    const more = $('bmMore');
    more.addEventListener('click', () => ctx.openDrawer('menu', { view: 'bookmarks' }));

    function renderBookmarksBar() {
      const show = !!S().showBookmarksBar;
      bar.hidden = !show;
      if (!show) return;
      barItems.textContent = '';
      const list = bookmarks();
      if (!list.length) {
        barItems.appendChild(h('span', { class: 'bm-empty', text: 'Your bookmarks will sit here. Press the star in the address bar to add one.' }));
        more.hidden = true;
        return;
      }
      const folders = Array.from(new Set(list.filter((b) => b.folder).map((b) => b.folder))).sort((a, b) => a.localeCompare(b));
      for (const f of folders) {
        const chip = h('button', { class: 'bm-chip folder', type: 'button', title: f, 'data-no-i18n': true }, icon('folder'), h('span', { text: f }));
        chip.addEventListener('click', () => ctx.openDrawer('menu', { view: 'bookmarks', bmQuery: f }));
        barItems.appendChild(chip);
      }
      for (const b of list.filter((x) => !x.folder).reverse()) {
        const host = C.hostOf(b.url).replace(/^www\./, '');
        const chip = h('button', { class: 'bm-chip', type: 'button', title: (b.title ? b.title + '\n' : '') + b.url, 'data-no-i18n': true },
          h('span', { class: 'site-letter xs', 'data-no-i18n': true, style: { background: 'hsl(' + (C.textHash(C.hostOf(b.url)) % 360) + ' 55% 45%)' }, text: (host[0] || '?').toUpperCase() }),
          h('span', { text: b.title || host || b.url }));
        chip.addEventListener('click', (e) => post('bmOpen', { url: b.url, newTab: !!(e.ctrlKey || e.metaKey) }));
        chip.addEventListener('auxclick', (e) => { if (e.button === 1) post('bmOpen', { url: b.url, newTab: true }); });
        chip.addEventListener('contextmenu', (e) => { e.preventDefault(); editing = b.url; ctx.openDrawer('menu', { view: 'bookmarks', bmQuery: '' }); });
        barItems.appendChild(chip);
      }
      // Hide what does not fit behind the "»" button.
      more.hidden = true;
      const limit = barItems.clientWidth;
      if (!limit) return;
      let overflow = false;
      for (const chip of barItems.children) {
        if (overflow || chip.offsetLeft + chip.offsetWidth > limit) { chip.hidden = true; overflow = true; }
      }
      more.hidden = !overflow;
    }

    return { render: renderView, renderBookmarksBar, renderAi };
  }

  root.VXShellDrawer = { create };
})(window);
