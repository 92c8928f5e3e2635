// The page script: runs at document start in every frame of every tab, in the browser's own
// script world. It sees the page's document but not the page's JavaScript, and the page's
// scripts cannot see it: what it reports to the host (keys pressed, counts, icons) comes
// from what really happened, never from what a page would like the browser to believe.
(function () {
  'use strict';
  try {
    if ('__vxBridgeLoaded' in window) return;
    Object.defineProperty(window, '__vxBridgeLoaded', { value: true });
  } catch (e) {
    return;
  }

  const INTERNAL = location.protocol === 'mirevo:';
  const IS_TOP = window === window.top;
  const TAG = '__orvex_v1';
  const REQUEST_TIMEOUT = 30000;
  // Each frame posts for itself; the engine tells the host which document spoke.
  const channel = window.ipc && typeof window.ipc.postMessage === 'function' ? window.ipc : null;

  let settings = null;
  let nextId = Math.floor(Math.random() * 2 ** 40);
  const pending = new Map();
  const storageListeners = [];
  const messageListeners = [];

  function send(obj) {
    if (!channel) return false;
    try {
      channel.postMessage(JSON.stringify(obj));
      return true;
    } catch (e) {
      return false;
    }
  }

  function request(payload) {
    return new Promise((resolve) => {
      const id = ++nextId;
      const timer = setTimeout(() => {
        if (pending.delete(id)) resolve(null);
      }, REQUEST_TIMEOUT);
      pending.set(id, (value) => {
        clearTimeout(timer);
        resolve(value);
      });
      if (!send(Object.assign({}, payload, { id }))) {
        pending.delete(id);
        clearTimeout(timer);
        resolve(null);
      }
    });
  }

  // A message without an answer; only the top document speaks for the tab.
  function post(obj) {
    if (IS_TOP) send(obj);
  }

  function onSettings() {
    try {
      if (typeof extrasOnSettings === 'function') extrasOnSettings();
    } catch (e) { /* a failing extra switches itself off, never the bridge */ }
  }

  function handleEvent(evt) {
    if (!evt || typeof evt !== 'object') return;
    if (evt.type === 'settings') {
      settings = Object.assign({}, settings || {}, evt.settings || {});
      onSettings();
      for (const fn of storageListeners.slice()) {
        try { fn(evt.changes || {}, 'sync'); } catch (e) { /* listener errors stay here */ }
      }
    } else if (evt.type === 'message') {
      for (const fn of messageListeners.slice()) {
        try { fn(evt.msg, {}, () => {}); } catch (e) { /* listener errors stay here */ }
      }
    }
  }

  Object.defineProperty(window, '__vxReply', {
    value: (id, result) => {
      const resolve = pending.get(id);
      if (!resolve) return;
      pending.delete(id);
      resolve(result);
    },
  });
  Object.defineProperty(window, '__vxEvent', { value: handleEvent });

  // The browser's own pages get their API in their own world from another script; the
  // browser's page features are for web pages only.
  if (INTERNAL) return;

  // --- Shortcuts: only keys the user really pressed -------------------------------------
  const SHORTCUTS = [
    [(k, s) => !s && k === 't', 'newTab'],
    [(k, s) => s && k === 't', 'reopenTab'],
    [(k) => k === 'w', 'closeTab'],
    [(k) => k === 'l', 'focusAddress'],
    [(k, s) => !s && k === 'tab', 'nextTab'],
    [(k, s) => s && k === 'tab', 'prevTab'],
    [(k) => k.length === 1 && k >= '1' && k <= '9', (k) => 'tab' + k],
    [(k) => k === ',', 'settings'],
    [(k, s) => s && k === 'h', 'shield'],
    [(k, s) => !s && k === 'f', 'find'],
    [(k, s) => s && k === 'n', 'privateTab'],
    [(k, s) => !s && k === 'n', 'newWindow'],
    [(k, s) => !s && k === 'h', 'history'],
    [(k, s) => s && k === 'o', 'bookmarks'],
    [(k, s) => s && k === 'b', 'bookmarksBar'],
    [(k, s) => s && k === 'a', 'tabSearch'],
    [(k, s) => !s && k === 'j', 'downloads'],
    [(k, s) => !s && k === 'd', 'bookmark'],
    [(k, s) => !s && k === 'k', 'palette'],
  ];

  function shortcutOf(e) {
    const key = String(e.key || '').toLowerCase();
    if (key === 'f11') return 'fullscreen';
    if (!(e.ctrlKey || e.metaKey)) return null;
    for (const [test, cmd] of SHORTCUTS) {
      if (test(key, e.shiftKey)) return typeof cmd === 'function' ? cmd(key) : cmd;
    }
    return null;
  }

  if (IS_TOP && channel) {
    window.addEventListener('keydown', (e) => {
      // A page can dispatch key events of its own; only the user's count.
      if (!e.isTrusted) return;
      const cmd = shortcutOf(e);
      if (!cmd) return;
      e.preventDefault();
      e.stopPropagation();
      post({ kind: 'key', cmd });
    }, true);
  }

  // --- The page's icon ------------------------------------------------------------------
  function iconAddress() {
    const link = document.querySelector('link[rel~="icon"], link[rel="shortcut icon"], link[rel="apple-touch-icon"]');
    try {
      if (link && link.getAttribute('href')) return new URL(link.getAttribute('href'), location.href).href;
    } catch (e) { /* an address that does not parse gives no icon */ }
    return location.protocol === 'http:' || location.protocol === 'https:' ? location.origin + '/favicon.ico' : '';
  }

  let lastMeta = '';
  function reportMeta() {
    const favicon = iconAddress();
    const text = location.href + '\n' + favicon;
    if (text === lastMeta) return;
    lastMeta = text;
    post({ kind: 'meta', url: location.href, favicon });
  }

  if (IS_TOP && channel) {
    for (const type of ['DOMContentLoaded', 'load', 'popstate', 'hashchange']) {
      window.addEventListener(type, () => setTimeout(reportMeta, 0), true);
    }
  }

  // --- Settings ---------------------------------------------------------------------------
  request({ kind: 'ext', msg: { type: 'orvex:getSettings' } }).then((view) => {
    if (view && typeof view === 'object') settings = Object.assign({}, view, settings || {});
    onSettings();
  });
})();
