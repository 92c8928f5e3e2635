/* The AI page's side of the relay. The host evaluates `__vxAi(token, message)` here and hears
 * back through `window.ipc.postMessage` (defined natively, so the host knows the sender). The
 * engine registers itself as a message listener through the small `chrome.runtime` surface
 * below; it must exist before the libraries load, so this script runs first. */
(function () {
  'use strict';

  const listeners = [];
  // Resolved from the page's own address: this platform's internal origin is a custom scheme,
  // whose `location.origin` may read "null".
  const aiBase = new URL('/ai/', location.href).href;

  const chromeObj = window.chrome && typeof window.chrome === 'object' ? window.chrome : (window.chrome = {});
  const runtime = chromeObj.runtime && typeof chromeObj.runtime === 'object' ? chromeObj.runtime : (chromeObj.runtime = {});
  runtime.getURL = function (path) {
    return aiBase + String(path == null ? '' : path).replace(/^\//, '');
  };
  runtime.onMessage = {
    addListener(fn) {
      if (typeof fn === 'function') listeners.push(fn);
    },
  };

  window.ORVEX_PROXY = function (url) {
    return '/proxy?u=' + encodeURIComponent(String(url));
  };
  window.ORVEX_EXT_MODELS = new URL('/ext-models/', location.href).href;

  function post(message) {
    try {
      if (window.ipc && typeof window.ipc.postMessage === 'function') window.ipc.postMessage(JSON.stringify(message));
    } catch (e) {
      // A message that cannot be sent has nobody to tell; the host times the check out.
    }
  }

  window.__vxAi = function (token, message) {
    let answered = false;
    const reply = function (res) {
      if (answered) return;
      answered = true;
      post({ kind: 'ai', token: token, res: res === undefined ? null : res });
    };
    for (const fn of listeners.slice()) {
      let keep = false;
      try {
        keep = fn(message, {}, reply) === true;
      } catch (e) {
        keep = false;
      }
      if (keep || answered) return;
    }
    reply(null);
  };

  window.addEventListener('load', function () {
    post({ kind: 'aiReady' });
  });
})();
