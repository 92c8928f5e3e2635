/* The downloads of this run, as a view of the side drawer's menu: each file with its
 * progress, or why it stopped. The host sends the list with VXShell.downloads(list, open)
 * whenever it changes (progress at most four times a second) and opens the view for the
 * "downloads" command (Ctrl+J). */
(function (root) {
  'use strict';

  const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

  function size(n) {
    let v = Number(n) || 0;
    let u = 0;
    while (v >= 1024 && u < UNITS.length - 1) { v /= 1024; u += 1; }
    return (u === 0 ? String(Math.round(v)) : v.toFixed(v < 10 ? 1 : 0)) + ' ' + UNITS[u];
  }

  // What a row says about its download, in the user's words.
  function statusText(d) {
    switch (d.state) {
      case 'asking': return 'Waiting for your answer';
      case 'running': return d.total > 0 ? size(d.received) + ' of ' + size(d.total) : size(d.received);
      case 'done': return 'Saved, ' + size(d.received);
      case 'cancelled': return 'Not downloaded';
      case 'failed': return 'Failed: ' + (d.error || 'unknown error');
      default: return '';
    }
  }

  function create(ctx) {
    const { h, icon } = ctx;
    let list = [];

    function clean(items) {
      return (Array.isArray(items) ? items : []).filter((d) => d && typeof d === 'object').map((d) => ({
        id: Number(d.id) || 0,
        name: String(d.name || ''),
        path: String(d.path || ''),
        state: String(d.state || ''),
        error: String(d.error || ''),
        received: Math.max(0, Number(d.received) || 0),
        total: Math.max(0, Number(d.total) || 0),
      }));
    }

    function showing() { return ctx.drawer.which === 'menu' && ctx.drawer.view === 'downloads'; }

    function set(items, open) {
      list = clean(items);
      if (open) ctx.openDrawer('menu', { view: 'downloads' });
      else if (showing()) ctx.renderDrawer({ soft: true });
    }

    function row(d) {
      const bar = d.state === 'running'
        ? h('div', { class: 'dl-bar', role: 'progressbar', 'aria-valuemin': '0', 'aria-valuemax': '100',
          'aria-valuenow': d.total > 0 ? String(Math.min(100, Math.round(d.received * 100 / d.total))) : null,
          'aria-label': 'Progress' },
          h('span', { class: 'dl-fill' + (d.total > 0 ? '' : ' dl-unknown'),
            style: d.total > 0 ? { width: Math.min(100, d.received * 100 / d.total).toFixed(1) + '%' } : null }))
        : null;
      return h('div', { class: 'dl-row dl-' + d.state, role: 'listitem' },
        h('span', { class: 'row-ic' }, icon(d.state === 'failed' ? 'info' : 'download')),
        h('div', { class: 'dl-text' },
          h('span', { class: 'dl-name', 'data-no-i18n': true, text: d.name, title: d.path || d.name }),
          bar,
          h('span', { class: 'dl-status', text: statusText(d) })));
    }

    // The drawer view; `parts` lends the drawer's own header.
    function render(parts) {
      const frag = root.document.createDocumentFragment();
      frag.appendChild(parts.header('Downloads', { back: true }));
      const body = h('div', { class: 'drawer-body' });
      const rows = h('div', { class: 'dl-list', role: 'list', 'aria-label': 'Downloads' });
      if (!list.length) rows.appendChild(h('p', { class: 'empty', text: 'Nothing downloaded yet.' }));
      for (const d of list.slice().reverse()) rows.appendChild(row(d));
      body.appendChild(rows);
      frag.appendChild(body);
      return frag;
    }

    return { set, render, key: () => JSON.stringify(list), list: () => list };
  }

  root.VXShellDownloads = { create, size, statusText };
})(window);
