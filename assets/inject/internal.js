// The API of the browser's own pages (new tab, settings, library, ...): `VX.call(cmd, args)`
// and the host's events as DOM events. Runs at document start in every tab's top document,
// in the page's own world, and does nothing unless the document is one of the browser's own
// pages: only those get a channel to the host in that world.
(function () {
  'use strict';
  if (location.protocol !== 'mirevo:') return;
  const channel = window.ipc;
  if (!channel || typeof channel.postMessage !== 'function') return;
  try {
    if ('__vxBridgeLoaded' in window) return;
    Object.defineProperty(window, '__vxBridgeLoaded', { value: true });
  } catch (e) {
    return;
  }

  const REQUEST_TIMEOUT = 30000;
  let nextId = Math.floor(Math.random() * 2 ** 40);
  const pending = new Map();
  let settings = null;

  function call(cmd, args) {
    return new Promise((resolve) => {
      const id = ++nextId;
      const timer = setTimeout(() => {
        if (pending.delete(id)) resolve(null);
      }, REQUEST_TIMEOUT);
      pending.set(id, (value) => {
        clearTimeout(timer);
        resolve(value);
      });
      try {
        channel.postMessage(JSON.stringify({ kind: 'page', cmd: String(cmd), args: args === undefined ? null : args, id }));
      } catch (e) {
        pending.delete(id);
        clearTimeout(timer);
        resolve(null);
      }
    });
  }

  Object.defineProperty(window, '__vxReply', {
    value: (id, result) => {
      const resolve = pending.get(id);
      if (!resolve) return;
      pending.delete(id);
      resolve(result);
    },
  });

  Object.defineProperty(window, '__vxEvent', {
    value: (evt) => {
      if (!evt || typeof evt !== 'object') return;
      if (evt.type === 'settings') {
        settings = Object.assign({}, settings || {}, evt.settings || {});
        window.dispatchEvent(new CustomEvent('vx-settings', { detail: settings }));
      } else if (evt.type === 'message') {
        window.dispatchEvent(new CustomEvent('vx-message', { detail: evt.msg }));
      }
    },
  });

  Object.defineProperty(window, 'VX', { value: Object.freeze({ call }) });
})();
