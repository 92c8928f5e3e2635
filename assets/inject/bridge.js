// The page script: runs at document start in every frame of every tab, in the browser's own
// script world. It sees the page's document but not the page's JavaScript, and the page's
// scripts cannot see it: what it reports to the host (keys pressed, counts, icons) comes
// from what really happened, never from what a page would like the browser to believe.
// Every frame speaks to the host for itself, through a channel the engine binds to the
// frame's own document, and the host answers and tells each frame directly: no message of
// ours ever passes through a page's hands.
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
  const REQUEST_TIMEOUT = 30000;
  const SHEET_CHECK_MS = 1500;
  const channel = window.ipc && typeof window.ipc.postMessage === 'function' ? window.ipc : null;

  let settings = null;
  let nextId = Math.floor(Math.random() * 2 ** 40);
  const pending = new Map();
  const storageListeners = [];
  const messageListeners = [];
  const swallow = () => {};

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

  Object.defineProperty(window, '__vxReply', {
    value: (id, result) => {
      const resolve = pending.get(id);
      if (!resolve) return;
      pending.delete(id);
      resolve(result);
    },
  });

  // The browser's own pages get their API in their own world from another script.
  if (INTERNAL) {
    Object.defineProperty(window, '__vxEvent', { value: swallow });
    return;
  }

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

  // --- The page's address and icon --------------------------------------------------------
  function iconAddress() {
    const link = document.querySelector('link[rel~="icon"], link[rel="shortcut icon"], link[rel="apple-touch-icon"]');
    try {
      if (link && link.getAttribute('href')) return new URL(link.getAttribute('href'), location.href).href;
    } catch (e) { /* an address that does not parse gives no icon */ }
    return location.protocol === 'http:' || location.protocol === 'https:' ? location.origin + '/favicon.ico' : '';
  }

  let lastMeta = '';
  function reportMeta() {
    let favicon = '';
    try { favicon = iconAddress(); } catch (e) { /* no icon */ }
    const text = location.href + '\n' + favicon;
    if (text === lastMeta) return;
    lastMeta = text;
    post({ kind: 'meta', url: location.href, favicon });
  }

  if (IS_TOP && channel) {
    // History changes made by the page's own scripts cannot be wrapped from this world; the
    // host reads the address from the engine, and the icon is read again whenever the page
    // changes its head.
    for (const type of ['DOMContentLoaded', 'load', 'popstate', 'hashchange']) {
      window.addEventListener(type, () => setTimeout(reportMeta, 0), true);
    }
    let metaTimer = 0;
    const headWatch = new MutationObserver(() => {
      clearTimeout(metaTimer);
      metaTimer = setTimeout(reportMeta, 250);
    });
    document.addEventListener('DOMContentLoaded', () => {
      try {
        if (document.head) headWatch.observe(document.head, { childList: true, subtree: true, attributes: true, attributeFilter: ['href', 'rel'] });
      } catch (e) { /* the icon is still read at load */ }
    });
  }

  // --- Filtered documents only from here ------------------------------------------------
  let NO_FILTER = false;
  try {
    NO_FILTER = typeof vxIsCaptchaFrame === 'function' && !!vxIsCaptchaFrame(location.hostname, location.pathname, IS_TOP);
  } catch (e) { /* a failing test leaves the document filtered */ }

  const CSS = __VX_CSS__;
  const AD_CSS = __VX_AD_CSS__;

  function onSettings() {
    try { settingsHook(); } catch (e) { /* a failing feature switches itself off */ }
    try {
      if (typeof extrasOnSettings === 'function') extrasOnSettings();
    } catch (e) { /* a failing extra switches itself off, never the bridge */ }
  }

  Object.defineProperty(window, '__vxEvent', {
    value: (evt) => {
      if (!evt || typeof evt !== 'object') return;
      if (evt.type === 'settings') {
        settings = Object.assign({}, settings || {}, evt.settings || {});
        if (NO_FILTER) return;
        onSettings();
        for (const fn of storageListeners.slice()) {
          try { fn(evt.changes || {}, 'sync'); } catch (e) { /* listener errors stay here */ }
        }
      } else if (evt.type === 'message' && !NO_FILTER) {
        for (const fn of messageListeners.slice()) {
          try { fn(evt.msg, {}, swallow); } catch (e) { /* listener errors stay here */ }
        }
      }
    },
  });

  if (NO_FILTER) return;

  // --- Google's promotion of its own browser --------------------------------------------
  function isGoogleSite(host) {
    return /(^|\.)google\.[a-z.]+$/.test(host);
  }

  if (IS_TOP && isGoogleSite(location.hostname)) {
    const TEXT = /download chrome|choose chrome|switch to chrome|get chrome/i;
    const NO = /^(don['’]t use chrome|no thanks|not now|no, thanks)$/i;
    const sweep = () => {
      for (const el of document.querySelectorAll('[role="dialog"], [aria-modal="true"], g-bottom-sheet, div[jscontroller]')) {
        const text = el.textContent || '';
        if (text.length > 1200 || !TEXT.test(text)) continue;
        const button = Array.from(el.querySelectorAll('button, [role="button"], a'))
          .find((b) => NO.test((b.textContent || '').trim()));
        if (button) button.click();
        else el.style.setProperty('display', 'none', 'important');
      }
    };
    const started = Date.now();
    let timer = 0;
    const observer = new MutationObserver(() => {
      if (Date.now() - started > 30000) {
        observer.disconnect();
        return;
      }
      clearTimeout(timer);
      timer = setTimeout(() => { try { sweep(); } catch (e) { /* nothing to do */ } }, 120);
    });
    document.addEventListener('DOMContentLoaded', () => {
      try {
        sweep();
        observer.observe(document.documentElement, { childList: true, subtree: true });
      } catch (e) { /* the sweep is a convenience */ }
    });
  }

  // --- Alt+click reveals or hides one picture ---------------------------------------------
  window.addEventListener('click', (e) => {
    if (!e.altKey || !e.isTrusted) return;
    let target = null;
    const candidates = [e.target].concat(document.elementsFromPoint ? document.elementsFromPoint(e.clientX, e.clientY) : []);
    for (const el of candidates) {
      if (el && el.nodeType === 1 && (el.tagName === 'IMG' || el.tagName === 'VIDEO' || el.hasAttribute('data-orvex'))) {
        target = el;
        break;
      }
    }
    if (!target) return;
    e.preventDefault();
    e.stopPropagation();
    const allowed = !settings || settings.allowReveal !== false;
    const state = target.getAttribute('data-orvex');
    if (e.shiftKey) {
      target.setAttribute('data-orvex', 'hidden');
    } else if (target.hasAttribute('data-orvex-orig') && state !== 'revealed') {
      if (!allowed) return;
      const orig = target.getAttribute('data-orvex-orig');
      target.setAttribute('data-orvex-key', orig);
      target.setAttribute('data-orvex', 'revealed');
      if (target.hasAttribute('data-orvex-srcset')) {
        target.setAttribute('srcset', target.getAttribute('data-orvex-srcset'));
        target.removeAttribute('data-orvex-srcset');
      }
      target.setAttribute('src', orig);
    } else if (state === 'hidden' || state === 'pending') {
      if (allowed) target.setAttribute('data-orvex', 'revealed');
    } else {
      target.setAttribute('data-orvex', 'hidden');
    }
  }, true);

  // --- Style sheets, in the document and in every shadow root -----------------------------
  let screenSheet = null;
  let shadowSheet = null;
  const roots = [];  // weak references to the shadow roots seen
  const rootQueue = [];
  let shadowHandler = null;

  function constructable(text) {
    try {
      const sheet = new CSSStyleSheet();
      sheet.replaceSync(text);
      return sheet;
    } catch (e) {
      return null;
    }
  }

  function adoptInto(target, sheet) {
    try {
      const list = target.adoptedStyleSheets;
      if (!list.includes(sheet)) target.adoptedStyleSheets = list.concat([sheet]);
    } catch (e) { /* the page locked its list; the user-level floor still holds */ }
  }

  function dropFrom(target, sheet) {
    try {
      const list = target.adoptedStyleSheets;
      if (list.includes(sheet)) target.adoptedStyleSheets = list.filter((s) => s !== sheet);
    } catch (e) { /* nothing to undo */ }
  }

  function installScreenSheet() {
    if (!CSS) return;
    screenSheet = constructable(CSS);
    if (screenSheet) {
      adoptInto(document, screenSheet);
    } else {
      const style = document.createElement('style');
      style.textContent = CSS;
      (document.head || document.documentElement).appendChild(style);
    }
    shadowSheet = constructable(CSS.split('html:not([data-orvex-off]) ').join(''));
  }

  function takeRoot(root) {
    if (!root || roots.some((r) => r.deref() === root)) return;
    roots.push(new WeakRef(root));
    if (shadowSheet && !document.documentElement.hasAttribute('data-orvex-off')) adoptInto(root, shadowSheet);
    if (shadowHandler) {
      try { shadowHandler(root); } catch (e) { /* the handler's trouble stays there */ }
    } else {
      rootQueue.push(root);
    }
  }

  function vxShadowWatch(handler) {
    if (typeof handler !== 'function') return;
    shadowHandler = handler;
    while (rootQueue.length) {
      try { handler(rootQueue.shift()); } catch (e) { /* next */ }
    }
  }

  // Shadow roots are announced from the page's world at the moment they are attached (a
  // small script there keeps closed roots within our reach); the announcement only asks us
  // to look at the element: the root we take is the engine's own.
  window.addEventListener('__orvex_shadow', (e) => {
    try {
      const host = e.composedPath()[0];
      if (host && host.nodeType === 1 && host.shadowRoot) takeRoot(host.shadowRoot);
    } catch (err) { /* nothing to take */ }
  }, true);

  function recheckSheets() {
    const off = document.documentElement && document.documentElement.hasAttribute('data-orvex-off');
    if (screenSheet) adoptInto(document, screenSheet);
    for (let i = roots.length - 1; i >= 0; i--) {
      const root = roots[i].deref();
      if (!root) {
        roots.splice(i, 1);
        continue;
      }
      if (!shadowSheet) continue;
      if (off) dropFrom(root, shadowSheet);
      else adoptInto(root, shadowSheet);
    }
  }

  // --- Settings hook: video-site clean-up and the ad style sheet --------------------------
  const YT_SHORTS = ['ytd-reel-shelf-renderer', 'ytd-rich-shelf-renderer[is-shorts]', 'ytd-shorts',
    'ytd-reel-video-renderer', 'ytd-guide-entry-renderer:has(a[href="/shorts"])',
    'ytd-mini-guide-entry-renderer[aria-label="Shorts"]', 'a[href^="/shorts"]'];
  const YT_COMMENTS = ['ytd-comments', '#comments.ytd-watch-flexy',
    'ytd-engagement-panel-section-list-renderer[target-id="engagement-panel-comments-section"]',
    'ytm-comment-section-renderer', 'ytm-comments-entry-point-header-renderer', '#comment-teaser'];
  const YT_SUGGESTIONS = ['#related', 'ytd-watch-next-secondary-results-renderer', 'ytd-compact-autoplay-renderer',
    '.ytp-endscreen-content', '.ytp-ce-element', '.html5-endscreen', '.ytp-suggestion-set',
    '.ytp-autonav-endscreen-countdown-overlay', '.ytp-pause-overlay',
    'ytm-item-section-renderer[section-identifier="related-items"]'];
  const hideRule = (list) => list.join(',') + '{display:none!important}\n';
  const onYouTube = /(^|\.)youtube\.com$/.test(location.hostname);
  let adSheet = null;

  function settingsHook() {
    if (!settings) return;
    if (onYouTube && document.documentElement) {
      const text = (settings.hideShorts ? hideRule(YT_SHORTS) : '') +
        (settings.ytHideComments ? hideRule(YT_COMMENTS) : '') +
        (settings.ytHideSuggestions ? hideRule(YT_SUGGESTIONS) : '');
      let style = document.getElementById('vx-yt-shorts');
      if (!text) {
        if (style) style.remove();
      } else {
        if (!style) {
          style = document.createElement('style');
          style.id = 'vx-yt-shorts';
          (document.head || document.documentElement).appendChild(style);
        }
        if (style.textContent !== text) style.textContent = text;
      }
    }
    if (settings.blockAds === true && AD_CSS) {
      if (!adSheet) adSheet = constructable(AD_CSS);
      if (adSheet) adoptInto(document, adSheet);
    } else if (adSheet) {
      dropFrom(document, adSheet);
    }
  }

  // --- The shim the screening script talks through -----------------------------------------
  let settingsFetch = null;
  function fetchSettings() {
    if (!settingsFetch) {
      settingsFetch = request({ kind: 'ext', msg: { type: 'orvex:getSettings' } }).then((view) => {
        if (view && typeof view === 'object') settings = Object.assign({}, view, settings || {});
        else if (!settings) settings = {};
        onSettings();
        return settings;
      });
    }
    return settingsFetch;
  }

  const shim = {
    runtime: {
      id: 'mirevo-browser',
      lastError: undefined,
      sendMessage(message, callback) {
        const p = request({ kind: 'ext', msg: message });
        if (typeof callback === 'function') p.then((r) => { try { callback(r); } catch (e) { /* caller's */ } });
        return p;
      },
      onMessage: { addListener(fn) { if (typeof fn === 'function') messageListeners.push(fn); } },
    },
    storage: {
      sync: {
        get(defaults, callback) {
          const p = fetchSettings().then((s) => Object.assign({}, defaults && typeof defaults === 'object' ? defaults : {}, s));
          if (typeof callback === 'function') p.then((r) => { try { callback(r); } catch (e) { /* caller's */ } });
          return p;
        },
        set(patch) {
          // Pages never change the settings: the host answers null and does nothing.
          return request({ kind: 'ext', msg: { type: 'orvex:setSettings', patch } });
        },
      },
      onChanged: { addListener(fn) { if (typeof fn === 'function') storageListeners.push(fn); } },
    },
    i18n: {
      getMessage() { return ''; },
      getUILanguage() { return navigator.language; },
    },
  };

  // --- Site extras and the word filter share this scope ------------------------------------
__VX_EXTRAS__

  // --- Picture screening starts with the first thing that may show a picture -----------------
  // Until it runs, the user-level guard sheet keeps every picture, video and canvas covered;
  // what it cannot cover is a background picture, which is why a style sheet, an inline
  // style with an address or a picture attribute starts screening at once, in the mutation
  // callback that saw it, before the next paint. A page of plain text never pays for it;
  // anything the triggers cannot name is found when the page is first idle.
  const SCREEN_TRIGGER = 'img,video,canvas,picture,image,object,embed,input[type="image" i],link[rel~="stylesheet" i],' +
    'style,[style*="url(" i],[style*="image-set(" i],[background]';
  const IDLE_START_MS = 1000;
  let screeningStarted = false;
  let triggerWatch = null;
  let idleStart = 0;

  // The screening script arrives as a string and is compiled only here: most frames never
  // start screening, and every frame would otherwise parse its hundred kilobytes before
  // the page could go on. It is evaluated in place (a direct eval, in this world, where a
  // page's content policy does not reach) so that it sees `chrome`, `self` and this scope.
  function screening() {
    (function (chrome, self) {
      eval(__VX_PAYLOAD__);
    })(shim, {});
  }

  function startScreening() {
    if (screeningStarted) return;
    screeningStarted = true;
    if (triggerWatch) triggerWatch.disconnect();
    triggerWatch = null;
    if (idleStart && window.cancelIdleCallback) window.cancelIdleCallback(idleStart);
    try { screening(); } catch (e) { /* screening failed to start; the user-level floor keeps pictures covered */ }
  }

  function triggers(node) {
    return node.nodeType === 1 && (node.matches(SCREEN_TRIGGER) || !!node.querySelector(SCREEN_TRIGGER));
  }

  // Style sheets a page's script builds and adopts leave no element behind.
  function pageAdoptedSheets() {
    try {
      return document.adoptedStyleSheets.some((sheet) => sheet !== screenSheet && sheet !== adSheet);
    } catch (e) {
      return false;
    }
  }

  function watchForPictures() {
    try {
      if (triggers(document.documentElement) || pageAdoptedSheets()) {
        startScreening();
        return;
      }
      triggerWatch = new MutationObserver((records) => {
        if (screeningStarted) return;
        if (pageAdoptedSheets()) {
          startScreening();
          return;
        }
        for (const r of records) {
          if (r.type === 'attributes' ? triggers(r.target) : Array.prototype.some.call(r.addedNodes, triggers)) {
            startScreening();
            return;
          }
        }
      });
      triggerWatch.observe(document, { childList: true, subtree: true, attributes: true,
        attributeFilter: ['style', 'background', 'rel', 'type'] });
      // Shadow roots and canvas drawings are announced from the page's own world.
      window.addEventListener('__orvex_shadow', startScreening, true);
      window.addEventListener('__orvex_paint', startScreening, true);
      if (window.requestIdleCallback) idleStart = window.requestIdleCallback(startScreening, { timeout: IDLE_START_MS });
      else setTimeout(startScreening, IDLE_START_MS);
    } catch (e) {
      startScreening();
    }
  }

  // --- Run once the root element exists ------------------------------------------------------
  function run() {
    try { installScreenSheet(); } catch (e) { /* the user-level floor still holds */ }
    setInterval(() => { try { recheckSheets(); } catch (e) { /* next time */ } }, SHEET_CHECK_MS);
    try {
      if (typeof extrasInit === 'function') extrasInit();
    } catch (e) { /* extras are optional */ }
    fetchSettings();
    watchForPictures();
  }

  if (document.documentElement) {
    run();
  } else {
    const waiter = new MutationObserver(() => {
      if (!document.documentElement) return;
      waiter.disconnect();
      run();
    });
    waiter.observe(document, { childList: true });
  }
})();
