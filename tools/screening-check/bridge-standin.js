/* A minimal stand-in of the browser's page script, for the screening check only: it runs in
 * the isolated script world of every frame at document start, builds the `chrome` shim,
 * relays child frames' requests through the top document, installs the screening style
 * sheet and runs the payload once the root element exists. The check program replaces the
 * two placeholders below before it injects this text.
 *
 * Beside it, `__screenProbe` records for the check when each picture finished loading and
 * when its state became final, so that the time from load to verdict can be reported. */
(function () {
  'use strict';
  if (window.__vxBridgeLoaded) return;
  Object.defineProperty(window, '__vxBridgeLoaded', { value: true });
  const TAG = '__orvex_v1';
  const IS_TOP = window === window.top;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vxipc;
  const channel = IS_TOP && handler ? handler : null;
  const pending = new Map();
  let nextId = Math.floor(Math.random() * 2 ** 40);
  const storageListeners = [];
  const messageListeners = [];
  let settings = null;
  let settingsPromise = null;

  function request(payload) {
    const id = ++nextId;
    return new Promise((resolve) => {
      pending.set(id, resolve);
      setTimeout(() => { if (pending.delete(id)) resolve(null); }, 30000);
      if (IS_TOP) {
        if (!channel) { pending.delete(id); resolve(null); return; }
        channel.postMessage(JSON.stringify(Object.assign({}, payload, { id })));
      } else {
        try {
          window.top.postMessage({ [TAG]: 'req', id, payload }, '*');
        } catch (e) {
          pending.delete(id);
          resolve(null);
        }
      }
    });
  }
  function post(obj) {
    if (channel) channel.postMessage(JSON.stringify(obj));
  }

  function handleEvent(evt) {
    if (!evt || typeof evt !== 'object') return;
    if (evt.type === 'settings') {
      settings = Object.assign({}, settings || {}, evt.settings || {});
      for (const fn of storageListeners) try { fn(evt.changes || {}, 'sync'); } catch (e) { /* listener */ }
    } else if (evt.type === 'message') {
      for (const fn of messageListeners) try { fn(evt.msg, {}, () => {}); } catch (e) { /* listener */ }
    }
    for (let i = 0; i < window.frames.length; i++) {
      try { window.frames[i].postMessage({ [TAG]: 'evt', evt }, '*'); } catch (e) { /* gone */ }
    }
  }

  Object.defineProperty(window, '__vxReply', {
    value: (id, res) => {
      const r = pending.get(id);
      if (r) { pending.delete(id); r(res); }
    },
  });
  Object.defineProperty(window, '__vxEvent', { value: handleEvent });

  window.addEventListener('message', (e) => {
    const d = e.data;
    if (!d || typeof d !== 'object' || !d[TAG]) return;
    if (d[TAG] === 'req' && IS_TOP && channel) {
      const p = d.payload;
      const type = p && p.kind === 'ext' && p.msg && p.msg.type;
      if (!['orvex:classify', 'orvex:stats', 'orvex:getSettings'].includes(type)) return;
      request(p).then((res) => {
        try { e.source.postMessage({ [TAG]: 'res', id: d.id, res }, '*'); } catch (err) { /* gone */ }
      });
    } else if (d[TAG] === 'res' && e.source === window.top) {
      window.__vxReply(d.id, d.res);
    } else if (d[TAG] === 'evt' && e.source === window.parent) {
      handleEvent(d.evt);
    }
  }, true);

  const shim = {
    runtime: {
      id: 'mirevo-browser',
      lastError: undefined,
      sendMessage(msg, cb) {
        const p = request({ kind: 'ext', msg });
        if (typeof cb === 'function') p.then(cb);
        return p;
      },
      onMessage: { addListener(fn) { messageListeners.push(fn); } },
    },
    storage: {
      sync: {
        get(defaults) {
          if (!settingsPromise) {
            settingsPromise = request({ kind: 'ext', msg: { type: 'orvex:getSettings' } })
              .then((v) => { settings = v && typeof v === 'object' ? v : {}; return settings; });
          }
          return settingsPromise.then((v) => Object.assign({}, defaults || {}, v));
        },
        set() { return request({ kind: 'ext', msg: { type: 'orvex:setSettings' } }); },
      },
      onChanged: { addListener(fn) { storageListeners.push(fn); } },
    },
    i18n: { getMessage: () => '', getUILanguage: () => navigator.language },
  };

  // The probe: when each element finished loading and when its state became final.
  const probe = { loads: new Map(), finals: new Map(), seq: 0 };
  Object.defineProperty(window, '__screenProbe', { value: probe });
  const idOf = (el) => el.__probeId || (el.__probeId = ++probe.seq);
  document.addEventListener('load', (e) => {
    const el = e.target;
    if (el && el.localName === 'img' && !/^data:image\/webp/.test(el.getAttribute('src') || '')) {
      const id = idOf(el);
      probe.loads.set(id, { at: performance.now(), src: el.currentSrc });
      probe.finals.delete(id);
    }
  }, true);

  function run() {
    try {
      const sheet = new CSSStyleSheet();
      sheet.replaceSync(__VX_CSS__);
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
      setInterval(() => {
        if (!document.adoptedStyleSheets.includes(sheet)) document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
      }, 1500);
    } catch (e) { /* no constructable sheets */ }
    new MutationObserver((records) => {
      for (const r of records) {
        const el = r.target;
        const st = el.getAttribute('data-orvex');
        if ((st === 'safe' || st === 'hidden') && el.__probeId && probe.loads.has(el.__probeId) && !probe.finals.has(el.__probeId)) {
          probe.finals.set(el.__probeId, performance.now());
        }
      }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-orvex'] });
    (function (chrome, self) {
      __VX_PAYLOAD__
    })(shim, {});
  }

  if (document.documentElement) run();
  else {
    const mo = new MutationObserver(() => {
      if (document.documentElement) { mo.disconnect(); run(); }
    });
    mo.observe(document, { childList: true });
  }
  void post;
})();
