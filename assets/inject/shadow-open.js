/* Runs in the page's own script world, in every frame, before any script of the page.
 *
 * Picture screening runs in the browser's own script world and sees the page's DOM, but a
 * shadow root the page attaches as `closed` is out of its reach, and the pictures inside
 * would stay covered for good. Here such roots are attached open, while the page itself
 * keeps seeing them as closed: `shadowRoot` answers null and `mode` answers "closed" for
 * them, in this world only (screening reads the engine's own getters in its world).
 * Every attach is announced with a bubbling, composed event on the host, so that screening
 * learns of roots attached to elements that are already in the page.
 *
 * Nothing here reads or sends anything, and every replaced function keeps its name,
 * length and native-looking text. If the page's prototypes cannot be changed, nothing
 * happens and those pictures simply stay covered. */
(function () {
  'use strict';
  try {
    const E = Element.prototype;
    const R = ShadowRoot.prototype;
    const attach = E.attachShadow;
    const rootGetter = Object.getOwnPropertyDescriptor(E, 'shadowRoot').get;
    const modeGetter = Object.getOwnPropertyDescriptor(R, 'mode').get;
    if (typeof attach !== 'function' || typeof rootGetter !== 'function' || typeof modeGetter !== 'function') return;
    const closed = new WeakSet();
    const natives = new Map();
    const dispatch = EventTarget.prototype.dispatchEvent;
    const EventCtor = Event;

    const wrapped = {
      attachShadow(init) {
        let root;
        if (init !== null && typeof init === 'object' && init.mode === 'closed') {
          root = attach.call(this, Object.assign({}, init, { mode: 'open' }));
          closed.add(root);
        } else {
          root = attach.call(this, init);
        }
        try {
          dispatch.call(this, new EventCtor('__orvex_shadow', { bubbles: true, composed: true }));
        } catch (e) { /* announcing is best effort */ }
        return root;
      },
    };
    const getters = {
      get shadowRoot() {
        const root = rootGetter.call(this);
        return root && closed.has(root) ? null : root;
      },
      get mode() {
        return closed.has(this) ? 'closed' : modeGetter.call(this);
      },
    };

    const fnToString = Function.prototype.toString;
    function lookNative(fn, original) {
      natives.set(fn, fnToString.call(original));
    }
    const shadowGet = Object.getOwnPropertyDescriptor(getters, 'shadowRoot').get;
    const modeGet = Object.getOwnPropertyDescriptor(getters, 'mode').get;
    lookNative(wrapped.attachShadow, attach);
    lookNative(shadowGet, rootGetter);
    lookNative(modeGet, modeGetter);
    const toString = {
      toString() {
        return natives.has(this) ? natives.get(this) : fnToString.call(this);
      },
    }.toString;
    natives.set(toString, fnToString.call(fnToString));

    Object.defineProperty(wrapped.attachShadow, 'name', { value: 'attachShadow' });
    Object.defineProperty(shadowGet, 'name', { value: 'get shadowRoot' });
    Object.defineProperty(modeGet, 'name', { value: 'get mode' });
    Object.defineProperty(E, 'attachShadow', Object.assign(Object.getOwnPropertyDescriptor(E, 'attachShadow'), { value: wrapped.attachShadow }));
    Object.defineProperty(E, 'shadowRoot', Object.assign(Object.getOwnPropertyDescriptor(E, 'shadowRoot'), { get: shadowGet }));
    Object.defineProperty(R, 'mode', Object.assign(Object.getOwnPropertyDescriptor(R, 'mode'), { get: modeGet }));
    Object.defineProperty(Function.prototype, 'toString', Object.assign(Object.getOwnPropertyDescriptor(Function.prototype, 'toString'), { value: toString }));
  } catch (e) {
    /* a locked-down page: closed roots stay closed, and their pictures stay covered */
  }
})();
