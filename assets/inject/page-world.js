/* Runs in the page's own script world, in every frame, before any script of the page. It
 * tells picture screening (which runs in the browser's own script world) of two things it
 * could not see from there:
 *
 * - Shadow roots. A root the page attaches as `closed` would be out of screening's reach,
 *   and the pictures inside would stay covered for good. Such roots are attached open,
 *   while the page itself keeps seeing them as closed: `shadowRoot` answers null and `mode`
 *   answers "closed" for them, in this world only (screening reads the engine's own
 *   getters in its world). Every attach is announced with a composed event on the host, so
 *   that roots attached to elements already in the page are found at once.
 * - Pictures drawn into a canvas. The first drawing of a picture into a canvas, and the
 *   first after two quiet seconds, is announced with an event on the canvas, so that the
 *   canvas is covered and looked at before that frame is painted. Steady animation draws
 *   announce nothing more; screening looks at those canvases every few seconds.
 *
 * Nothing here reads or sends anything. Every replaced function keeps its name, length
 * and native-looking text. If the page's prototypes cannot be changed, nothing happens:
 * closed roots then keep their pictures covered, and canvases are looked at on the timer. */
(function () {
  'use strict';
  const dispatch = EventTarget.prototype.dispatchEvent;
  const EventCtor = Event;
  const fnToString = Function.prototype.toString;
  const natives = new WeakMap();
  const announce = (target, type) => {
    try {
      dispatch.call(target, new EventCtor(type, { bubbles: true, composed: true }));
    } catch (e) { /* announcing is best effort */ }
  };
  function replaceMethod(proto, name, make) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (!d || typeof d.value !== 'function') return;
    const original = d.value;
    const fn = make(original);
    natives.set(fn, fnToString.call(original));
    Object.defineProperty(fn, 'name', { value: original.name });
    Object.defineProperty(fn, 'length', { value: original.length });
    Object.defineProperty(proto, name, Object.assign(d, { value: fn }));
  }
  function replaceGetter(proto, name, make) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (!d || typeof d.get !== 'function') return null;
    const original = d.get;
    const fn = make(original);
    natives.set(fn, fnToString.call(original));
    Object.defineProperty(fn, 'name', { value: original.name });
    Object.defineProperty(proto, name, Object.assign(d, { get: fn }));
    return original;
  }

  try {
    const closed = new WeakSet();
    const E = Element.prototype;
    const R = ShadowRoot.prototype;
    replaceMethod(E, 'attachShadow', (attach) => ({
      attachShadow(init) {
        let root;
        if (init !== null && typeof init === 'object' && init.mode === 'closed') {
          root = attach.call(this, Object.assign({}, init, { mode: 'open' }));
          closed.add(root);
        } else {
          root = attach.call(this, init);
        }
        announce(this, '__orvex_shadow');
        return root;
      },
    }).attachShadow);
    replaceGetter(E, 'shadowRoot', (get) => Object.getOwnPropertyDescriptor({
      get shadowRoot() {
        const root = get.call(this);
        return root && closed.has(root) ? null : root;
      },
    }, 'shadowRoot').get);
    replaceGetter(R, 'mode', (get) => Object.getOwnPropertyDescriptor({
      get mode() {
        return closed.has(this) ? 'closed' : get.call(this);
      },
    }, 'mode').get);
  } catch (e) { /* closed roots stay closed */ }

  try {
    const lastDraw = new WeakMap();
    const QUIET = 2000;
    const canvasOf = (ctx) => {
      const c = ctx && ctx.canvas;
      return c && c.nodeType === 1 ? c : null;
    };
    const drew = (ctx) => {
      const c = canvasOf(ctx);
      if (!c) return;
      const t = performance.now();
      const last = lastDraw.get(c);
      lastDraw.set(c, t);
      if (last === undefined || t - last > QUIET) announce(c, '__orvex_paint');
    };
    const watch = (proto, names) => {
      if (!proto) return;
      for (const name of names) {
        replaceMethod(proto, name, (original) => ({
          [name]() {
            const out = original.apply(this, arguments);
            drew(this);
            return out;
          },
        })[name]);
      }
    };
    watch(window.CanvasRenderingContext2D && CanvasRenderingContext2D.prototype, ['drawImage', 'putImageData']);
    watch(window.WebGLRenderingContext && WebGLRenderingContext.prototype, ['texImage2D', 'texSubImage2D']);
    watch(window.WebGL2RenderingContext && WebGL2RenderingContext.prototype, ['texImage2D', 'texSubImage2D']);
    watch(window.ImageBitmapRenderingContext && ImageBitmapRenderingContext.prototype, ['transferFromImageBitmap']);
  } catch (e) { /* canvases are looked at on the timer */ }

  try {
    replaceMethod(Function.prototype, 'toString', (original) => ({
      toString() {
        return natives.has(this) ? natives.get(this) : original.call(this);
      },
    }).toString);
  } catch (e) { /* the replaced functions show their own text */ }
})();
