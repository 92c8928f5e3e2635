/* Picture and video screening in every filtered page and frame.
 *
 * Every picture starts covered: the browser's user-level guard sheet blurs every picture,
 * video, canvas and embedded picture whose `data-orvex` state is not a shown one, from the
 * first paint and in every frame and shadow root, and this script takes the cover off only
 * when the on-device engine has judged the picture (or it is too small to matter). Nothing
 * here ever has to race the page to hide something: hiding is the default, showing is the
 * decision.
 *
 * The states live in attributes the page can see and write. The script keeps its own copy
 * of every attribute it sets and puts back any change the page makes: mutation observers
 * run before the next paint, so a forged `data-orvex="safe"` is never painted. Attributes
 * and observers are the only shared ground with the page; this script runs in the
 * browser's own script world and none of its objects are reachable from the page.
 *
 * Order of the file: helpers, settings, kept attributes, finding pictures, the request
 * queue, pictures, backgrounds, other pictures, canvases, videos and their masks, the
 * checking overlay, counts, reveal, settings changes and reset, start. */
(function () {
  'use strict';

  const W = window;
  const D = document;
  if (W.__MirevoLoaded) return;
  try {
    Object.defineProperty(W, '__MirevoLoaded', { value: true, configurable: false, writable: false });
  } catch (e) {
    return;
  }
  const SH = self.MirevoShared;
  if (!SH) return;

  // ---------------------------------------------------------------------------------------
  // Sizes, timings and bounds.

  const MIN_SIZE = 56;
  const MIN_SIZE_PEOPLE = 24;
  const BG_MIN = 90;
  const MAX_BG_SCAN = 12000;
  const MAX_ADDED_SCAN = 2000;
  const MAX_BG_QUEUE = 8000;
  const BUSY_RETRIES = 6;
  const NEAR_MARGIN = '800px 0px';
  const STATS_MS = 2000;
  const CANVAS_MIN = 150;
  const CANVAS_EVERY = 3500;
  const CANVAS_PER_TICK = 3;
  const OVERLAY_DELAY = 140;
  const OVERLAY_MAX = 60;
  // Requests in flight from one document, and requests allowed to wait behind them. The
  // engine judges two pictures at a time; a page that makes pictures faster than that sheds
  // its oldest off-screen requests, which are asked again when their picture is seen.
  const MAX_IN_FLIGHT = 6;
  const MAX_WAITING = 240;
  const MAX_VERDICTS = 4000;
  // Changes the page makes to our attributes within one task before we stop defending the
  // element's attributes and take the element itself out of the page.
  const FIGHT_BURST = 16;
  const SNAP_PEOPLE = 720;
  const SNAP_PLAIN = 320;
  const BLANK = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';

  // ---------------------------------------------------------------------------------------
  // Helpers. Every entry point from the page's event loop goes through `safely`, so that a
  // fault here never throws into the page's own dispatch.

  const now = () => Date.now();
  const clock = () => (W.performance && performance.now ? performance.now() : Date.now());
  const safely = (fn) => function () {
    try {
      return fn.apply(this, arguments);
    } catch (e) {
      return undefined;
    }
  };
  const later = (fn, ms) => setTimeout(safely(fn), ms);
  const nextFrame = (fn) => (W.requestAnimationFrame ? W.requestAnimationFrame(safely(fn)) : setTimeout(safely(fn), 16));
  const idle = (fn, timeout) => (W.requestIdleCallback
    ? W.requestIdleCallback(safely(fn), { timeout })
    : setTimeout(safely(() => fn({ didTimeout: true, timeRemaining: () => 4 })), 1));
  const isEl = (n) => !!n && n.nodeType === 1;
  const tag = (el) => String(el.localName || '').toLowerCase();
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const rectOf = (el) => {
    try {
      return el.getBoundingClientRect();
    } catch (e) {
      return { left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 };
    }
  };
  const viewport = () => ({ w: W.innerWidth || D.documentElement.clientWidth || 0, h: W.innerHeight || D.documentElement.clientHeight || 0 });
  const onScreen = (el) => {
    const r = rectOf(el);
    const v = viewport();
    return r.width > 0 && r.height > 0 && r.bottom > 0 && r.right > 0 && r.top < v.h && r.left < v.w;
  };
  const absolute = (u) => {
    try {
      return new URL(u, D.baseURI).href;
    } catch (e) {
      return null;
    }
  };
  const isWeb = (u) => /^https?:/i.test(u || '');
  const isSvgAddress = (u) => /^data:image\/svg/i.test(u) || /\.svg(?:[?#]|$)/i.test(u);
  const reducedMotion = () => {
    try {
      return !!(W.matchMedia && W.matchMedia('(prefers-reduced-motion: reduce)').matches);
    } catch (e) {
      return false;
    }
  };

  // The host that decides the allow list: the document's own, or the top document's for a
  // frame without one (about:blank, srcdoc).
  function documentHost() {
    if (location.hostname) return location.hostname;
    try {
      if (W.top && W.top.location.hostname) return W.top.location.hostname;
    } catch (e) { /* another origin */ }
    try {
      const a = location.ancestorOrigins;
      if (a && a.length) return new URL(a[a.length - 1]).hostname;
    } catch (e) { /* none */ }
    return '';
  }

  // ---------------------------------------------------------------------------------------
  // Settings.

  let S = SH.withDefaults(null);
  let LIST = SH.checklist(S);
  let ready = false;
  let active = true;

  const people = () => SH.looksAtPeople(S, LIST);
  const hideAll = () => SH.hidesAll(S, LIST);
  const sizeLimit = () => (people() ? MIN_SIZE_PEOPLE : MIN_SIZE);

  function useSettings(next) {
    S = next;
    LIST = SH.checklist(S);
  }

  // ---------------------------------------------------------------------------------------
  // Kept attributes. OWN holds, per element, the value we last gave each of our attributes
  // (null: we removed it or never set it). Whatever the page writes over them is put back
  // from here; an element we never touched carries none of them.

  const ATTRS = ['data-orvex', 'data-orvex-key', 'data-orvex-orig', 'data-orvex-srcset', 'data-orvex-fights',
    'data-orvex-tries', 'data-orvex-bg', 'data-orvex-bg-src', 'data-orvex-canvas', 'data-orvex-shot', 'data-orvex-busy',
    'data-orvex-off', 'data-orvex-boxed', 'data-orvex-cut'];
  const ATTR_SET = new Set(ATTRS);
  const CARRIES_OURS = ATTRS.map((a) => `[${a}]`).join(',');
  const OWN = new WeakMap();

  function own(el) {
    let o = OWN.get(el);
    if (!o) OWN.set(el, (o = Object.create(null)));
    return o;
  }
  function mine(el, name) {
    const o = OWN.get(el);
    return o && o[name] != null ? o[name] : null;
  }
  function put(el, name, value) {
    const v = String(value);
    own(el)[name] = v;
    if (el.getAttribute(name) !== v) el.setAttribute(name, v);
  }
  function drop(el, name) {
    const o = OWN.get(el);
    if (o) o[name] = null;
    if (el.hasAttribute(name)) el.removeAttribute(name);
  }
  const stateOf = (el) => mine(el, 'data-orvex');
  const isFinal = (st) => st === 'safe' || st === 'hidden' || st === 'revealed';

  // Puts one attribute back to what we gave it. Returns true when the page had changed it.
  function restore(el, name) {
    const want = mine(el, name);
    const have = el.getAttribute(name);
    if (have === want) return false;
    if (want === null) el.removeAttribute(name);
    else el.setAttribute(name, want);
    return true;
  }
  function restoreAll(el) {
    for (const name of ATTRS) restore(el, name);
  }

  // A page that writes over our attributes again as soon as they are put back would keep
  // both sides busy forever inside one task. After FIGHT_BURST such changes to one element
  // within a task the element is taken out of the page: that ends the exchange without
  // ever showing what it holds. It is taken out again whenever it comes back.
  const BANISHED = new WeakSet();
  let burst = new Map();
  let burstTimer = 0;
  function fought(el) {
    if (!burstTimer) burstTimer = setTimeout(() => { burstTimer = 0; burst = new Map(); }, 0);
    const n = (burst.get(el) || 0) + 1;
    burst.set(el, n);
    if (n > FIGHT_BURST) banish(el);
  }
  function banish(el) {
    BANISHED.add(el);
    stats.hidden += 1;
    scheduleStats();
    try {
      el.remove();
    } catch (e) { /* nowhere to take it from */ }
  }

  // ---------------------------------------------------------------------------------------
  // Per-element working state that the page never needs to see.

  const INFO = new WeakMap();
  function info(el) {
    let i = INFO.get(el);
    if (!i) INFO.set(el, (i = { tries: 0 }));
    return i;
  }

  // ---------------------------------------------------------------------------------------
  // Watching the document and shadow roots.

  const WATCHED = ['src', 'srcset', 'sizes', 'style', 'class', 'poster', 'href', 'data', 'type', 'media'].concat(ATTRS);
  const MO_OPTIONS = { childList: true, subtree: true, attributes: true, attributeFilter: WATCHED };
  const roots = [];
  const rootSet = new WeakSet();
  let lastRootEl = null;
  let observer = null;

  function liveRoots() {
    const out = [];
    for (let i = roots.length - 1; i >= 0; i--) {
      const r = roots[i].deref();
      if (r) out.push(r);
      else roots.splice(i, 1);
    }
    return out.reverse();
  }

  const listeners = {
    load: safely((e) => onLoad(e)),
    error: safely((e) => onError(e)),
    paint: safely((e) => onPaintAnnounced(e)),
  };
  function watchRoot(root) {
    if (!root || rootSet.has(root)) return;
    rootSet.add(root);
    roots.push(new WeakRef(root));
    observer.observe(root, MO_OPTIONS);
    root.addEventListener('load', listeners.load, true);
    root.addEventListener('error', listeners.error, true);
    root.addEventListener('__orvex_paint', listeners.paint, true);
    if (root !== D) {
      markHost(root.host);
      discover(root);
    }
  }

  // A shadow tree cannot see the root element's attributes, so its host mirrors them.
  function markHost(host) {
    if (!isEl(host)) return;
    if (active) drop(host, 'data-orvex-off');
    else put(host, 'data-orvex-off', '');
  }

  function markRoot() {
    const root = D.documentElement;
    if (!root) return;
    lastRootEl = root;
    if (active) drop(root, 'data-orvex-off');
    else put(root, 'data-orvex-off', '');
    setFilterVariable(root);
    for (const r of liveRoots()) if (r !== D) markHost(r.host);
  }

  function setFilterVariable(root) {
    const want = SH.filterValue(S);
    try {
      if (root.style.getPropertyValue('--orvex-filter') !== want || root.style.getPropertyPriority('--orvex-filter') !== 'important') {
        root.style.setProperty('--orvex-filter', want, 'important');
      }
    } catch (e) { /* a root without inline style (not HTML or SVG) */ }
  }

  const PICTURE_SEL = 'img,video,canvas,input,object,embed,image';
  const SKIP_BG = new Set(['script', 'style', 'link', 'meta', 'head', 'title', 'br', 'source', 'track', 'template',
    'noscript', 'param', 'base', 'wbr', 'orvex-checking', 'orvex-vmask']);

  function isOtherPicture(el) {
    const t = tag(el);
    if (t === 'image') return el.namespaceURI === SVG_NS;
    if (t === 'input') return String(el.getAttribute('type') || '').toLowerCase() === 'image';
    return t === 'object' || t === 'embed';
  }

  // Looks at a node that joined the page, and everything inside it. This runs inside the
  // mutation observer, before the next paint: pictures are covered by the guard sheet
  // already, but a background picture is covered only once it is marked here.
  let addedBudget = 0;
  function discover(node) {
    if (node.nodeType !== 1 && node.nodeType !== 11 && node.nodeType !== 9) return;
    if (node.nodeType === 1) {
      if (BANISHED.has(node)) {
        fought(node);
        try { node.remove(); } catch (e) { /* gone */ }
        return;
      }
      if (node.matches(CARRIES_OURS)) restoreAll(node);
    }
    for (const el of node.querySelectorAll(CARRIES_OURS)) {
      if (BANISHED.has(el)) { try { el.remove(); } catch (e) { /* gone */ } continue; }
      restoreAll(el);
    }
    if (node.nodeType === 1) visit(node);
    const all = node.querySelectorAll('*');
    for (let i = 0; i < all.length; i++) visit(all[i]);
  }

  function visit(el) {
    const t = tag(el);
    if (t.startsWith('orvex-')) return;
    if (t === 'link' || t === 'style') sheetsChanged(true);
    if (t === 'img') checkImage(el);
    else if (t === 'video') findVideo(el);
    else if (t === 'canvas') findCanvas(el);
    else if ((t === 'input' || t === 'object' || t === 'embed' || t === 'image') && isOtherPicture(el)) checkOther(el);
    else if (!SKIP_BG.has(t)) {
      if (addedBudget > 0) {
        addedBudget--;
        checkBackground(el, true);
      } else {
        queueSweep(el);
      }
    }
    if (el.shadowRoot) watchRoot(el.shadowRoot);
  }

  // The mutation observer. Records are gathered first and each element is looked at once
  // per batch, so a page that changes one attribute a million times costs one look.
  function onMutations(records) {
    addedBudget = MAX_ADDED_SCAN * 10;
    const added = [];
    const attrs = new Map();
    let rootMoved = false;
    for (let i = 0; i < records.length; i++) {
      const r = records[i];
      if (r.type === 'childList') {
        if (r.target === D) rootMoved = true;
        else if (tag(r.target) === 'style') sheetsChanged(true);
        const nodes = r.addedNodes;
        for (let j = 0; j < nodes.length; j++) if (nodes[j].nodeType === 1) added.push(nodes[j]);
        if (r.removedNodes.length) noteRemoved(r.removedNodes);
      } else if (r.type === 'attributes') {
        let set = attrs.get(r.target);
        if (!set) attrs.set(r.target, (set = new Set()));
        set.add(r.attributeName);
      }
    }
    if (rootMoved && D.documentElement !== lastRootEl) {
      markRoot();
      if (D.documentElement) discover(D.documentElement);
    }
    for (const [el, names] of attrs) {
      let forged = false;
      for (const name of names) if (ATTR_SET.has(name) && restore(el, name)) forged = true;
      if (forged) fought(el);
    }
    for (const node of added) if (node.isConnected) discover(node);
    for (const [el, names] of attrs) {
      if (!el.isConnected || BANISHED.has(el)) continue;
      changed(el, names);
    }
  }

  function changed(el, names) {
    const t = tag(el);
    if (t === 'img') {
      if (names.has('src') || names.has('srcset') || names.has('sizes')) checkImage(el);
    } else if (t === 'source') {
      const pic = el.parentElement;
      if (pic && tag(pic) === 'picture') for (const img of pic.querySelectorAll('img')) checkImage(img);
    } else if (t === 'video') {
      if (names.has('src') || names.has('poster')) videoChanged(el);
    } else if (isOtherPicture(el)) {
      if (names.has('src') || names.has('href') || names.has('data') || names.has('type')) checkOther(el);
    } else if (t === 'link') {
      sheetsChanged(true);
    } else if (el === D.documentElement) {
      if (names.has('style')) setFilterVariable(el);
      if (names.has('style') || names.has('class')) styleChanged(el, names.has('style'));
    } else if (names.has('style') || names.has('class')) {
      styleChanged(el, names.has('style'));
    }
  }

  function noteRemoved(nodes) {
    for (let i = 0; i < nodes.length; i++) {
      const n = nodes[i];
      if (n.nodeType === 1 && tag(n) === 'orvex-vmask') maskRemoved(n);
    }
  }

  // Pages hand shadow roots out in three ways: open roots found on their host while
  // scanning; roots made in this script world (the page script passes them on); and roots
  // the page makes later on an element that is already in the page, which a small script
  // in the page's own world announces with an event on the host (it also keeps roots the
  // page asked to be closed reachable here).
  function onShadowAnnounced(e) {
    const host = e.target;
    if (!isEl(host)) return;
    if (host.shadowRoot) watchRoot(host.shadowRoot);
    discover(host);
  }

  // ---------------------------------------------------------------------------------------
  // Element sizes. A resize observer reports boxes after layout and before paint, so a
  // picture passed as too small to judge is taken back the moment it grows.

  let sizer = null;
  const SIZED = new WeakMap();
  function watchSize(el, fn) {
    SIZED.set(el, fn);
    if (sizer) sizer.observe(el);
    else later(() => { if (SIZED.get(el) === fn) fn(rectOf(el)); }, 0);
  }
  function unwatchSize(el) {
    SIZED.delete(el);
    if (sizer) sizer.unobserve(el);
  }
  function onSizes(entries) {
    for (const e of entries) {
      const fn = SIZED.get(e.target);
      if (!fn) continue;
      const box = e.borderBoxSize && e.borderBoxSize[0];
      const size = box ? { width: box.inlineSize, height: box.blockSize } : e.contentRect;
      fn(size);
    }
  }

  // ---------------------------------------------------------------------------------------
  // Near and visible. Pictures are judged when they come within 800 px of the viewport;
  // those on screen go first.

  let nearIO = null;
  let seenIO = null;
  const VISIBLE = new WeakSet();
  const NEAR = new WeakMap();

  function whenNear(el, fn) {
    NEAR.set(el, fn);
    if (nearIO) nearIO.observe(el);
    else later(() => { const f = NEAR.get(el); if (f) { NEAR.delete(el); f(); } }, 0);
    if (seenIO) seenIO.observe(el);
  }
  function forgetNear(el) {
    NEAR.delete(el);
    if (nearIO) nearIO.unobserve(el);
    if (seenIO) seenIO.unobserve(el);
    VISIBLE.delete(el);
  }
  function onNear(entries) {
    for (const e of entries) {
      if (!e.isIntersecting) continue;
      const fn = NEAR.get(e.target);
      nearIO.unobserve(e.target);
      if (fn) {
        NEAR.delete(e.target);
        fn();
      }
    }
  }
  function onSeen(entries) {
    for (const e of entries) {
      if (e.isIntersecting) {
        VISIBLE.add(e.target);
        const i = INFO.get(e.target);
        if (i && i.parked) {
          i.parked = false;
          if (i.resume) i.resume();
        }
        if (stateOf(e.target) === 'pending') overlayStart(e.target);
      } else {
        VISIBLE.delete(e.target);
      }
    }
    promote();
  }

  // A pending picture breathes only while it is on screen (`data-orvex-seen`): the engine
  // redraws an animated blurred picture every frame whether or not it can be seen, about a
  // core's worth, and a picture far down the page waits, pending, until it comes near.
  let breathIO = null;
  const SEEN = 'data-orvex-seen';
  function breathWatch(el) {
    if (breathIO) breathIO.observe(el);
    else put(el, SEEN, '');
  }
  function breathEnd(el) {
    if (breathIO) breathIO.unobserve(el);
    drop(el, SEEN);
  }
  function onBreath(entries) {
    for (const e of entries) {
      if (e.isIntersecting && stateOf(e.target) === 'pending') put(e.target, SEEN, '');
      else drop(e.target, SEEN);
    }
  }

  // ---------------------------------------------------------------------------------------
  // Asking the engine. A request is answered by the host with a verdict record; anything
  // without a verdict (a time-out answers null) counts as `busy`.

  const VERDICTS = new Set(['safe', 'unsafe', 'regions', 'busy', 'error']);
  function ask(payload) {
    const msg = Object.assign({
      type: 'orvex:classify', mode: S.mode, sensitivity: S.sensitivity, cover: S.pordaCover, hide: LIST,
    }, payload);
    return new Promise((resolve) => {
      let done = false;
      const settle = (r) => {
        if (done) return;
        done = true;
        resolve(r && typeof r === 'object' && VERDICTS.has(r.verdict) ? r : { verdict: 'busy' });
      };
      try {
        const p = chrome.runtime.sendMessage(msg, settle);
        if (p && typeof p.then === 'function') p.then(settle, () => settle(null));
      } catch (e) {
        settle(null);
      }
    });
  }

  // The queue in front of the host. Waiting jobs are taken visible ones first, then in
  // arrival order; beyond MAX_WAITING the oldest jobs whose picture is off screen are
  // parked: their picture stays covered and is asked about again once it is seen.
  const PARKED = 'parked';
  let waiting = [];
  let inFlight = 0;
  let jobSeq = 0;

  function enqueue(el, run) {
    return new Promise((resolve) => {
      waiting.push({ el, run, resolve, seq: ++jobSeq });
      if (waiting.length > MAX_WAITING) shed();
      pump();
    });
  }

  function shed() {
    let excess = waiting.length - MAX_WAITING;
    const keep = [];
    for (const job of waiting) {
      if (excess > 0 && !VISIBLE.has(job.el)) {
        excess--;
        job.resolve({ verdict: PARKED });
      } else {
        keep.push(job);
      }
    }
    while (keep.length > MAX_WAITING) keep.shift().resolve({ verdict: PARKED });
    waiting = keep;
  }

  function pump() {
    if (!ready) return;
    while (inFlight < MAX_IN_FLIGHT && waiting.length) {
      let at = -1;
      for (let i = 0; i < waiting.length; i++) if (VISIBLE.has(waiting[i].el)) { at = i; break; }
      const job = waiting.splice(at < 0 ? 0 : at, 1)[0];
      if (!job.el.isConnected && !job.detachedOk) {
        job.resolve({ verdict: PARKED });
        continue;
      }
      inFlight++;
      Promise.resolve()
        .then(job.run)
        .catch(() => ({ verdict: 'error' }))
        .then((r) => {
          inFlight--;
          job.resolve(r || { verdict: 'busy' });
          pump();
        });
    }
  }

  // Re-sorting happens at every take; this only wakes the pump when a slot is free.
  function promote() {
    if (waiting.length) pump();
  }

  // The page verdict cache: one promise per picture and checklist, so each address is asked
  // about once however many elements show it. Unfinished answers (busy, error, parked) are
  // dropped so that the next look asks again.
  let verdicts = new Map();
  function verdictFor(key, el, run) {
    let p = verdicts.get(key);
    if (p) return p;
    p = enqueue(el, run);
    verdicts.set(key, p);
    if (verdicts.size > MAX_VERDICTS) verdicts.delete(verdicts.keys().next().value);
    p.then((r) => {
      if ((r.verdict === 'busy' || r.verdict === 'error' || r.verdict === PARKED) && verdicts.get(key) === p) verdicts.delete(key);
    });
    return p;
  }

  // ---------------------------------------------------------------------------------------
  // Counts, sent at most every 2 s.

  const stats = { scanned: 0, hidden: 0 };
  let statsTimer = 0;
  function count(scanned, hidden) {
    stats.scanned += scanned;
    stats.hidden += hidden;
    scheduleStats();
  }
  function scheduleStats() {
    if (!statsTimer) statsTimer = later(flushStats, STATS_MS);
  }
  function flushStats() {
    statsTimer = 0;
    if (!stats.scanned && !stats.hidden) return;
    const msg = { type: 'orvex:stats', scanned: stats.scanned, hidden: stats.hidden };
    stats.scanned = 0;
    stats.hidden = 0;
    try {
      const p = chrome.runtime.sendMessage(msg);
      if (p && typeof p.catch === 'function') p.catch(() => {});
    } catch (e) { /* no channel */ }
  }

  // ---------------------------------------------------------------------------------------
  // States. Every change of `data-orvex` goes through here so that the checking overlay
  // and the visibility watch follow it.

  function setState(el, st) {
    const was = stateOf(el);
    if (st === null) drop(el, 'data-orvex');
    else put(el, 'data-orvex', st);
    if (st === 'pending') {
      breathWatch(el);
      overlayStart(el);
    } else if (was === 'pending' || was === 'pending-bg') {
      if (was === 'pending') breathEnd(el);
      overlayEnd(el, st);
    }
    if (isFinal(st)) {
      forgetNear(el);
      const i = INFO.get(el);
      if (i) i.parked = false;
    }
  }

  function hideWhole(el) {
    setState(el, 'hidden');
    count(0, 1);
  }

  // ---------------------------------------------------------------------------------------
  // Snapshots: a picture drawn small on a canvas of our own, as JPEG. Pictures of another
  // origin without CORS cannot be read and give null.

  function snapshot(source, w, h, side) {
    if (!(w > 0 && h > 0)) return null;
    const scale = Math.min(1, side / Math.max(w, h));
    const c = D.createElement('canvas');
    c.width = Math.max(1, Math.round(w * scale));
    c.height = Math.max(1, Math.round(h * scale));
    try {
      const ctx = c.getContext('2d');
      if (!ctx) return null;
      ctx.drawImage(source, 0, 0, c.width, c.height);
      const url = c.toDataURL('image/jpeg', 0.85);
      return /^data:image\/jpeg/.test(url) ? url : null;
    } catch (e) {
      return null;
    }
  }
  const pictureSide = () => (people() ? SNAP_PEOPLE : SNAP_PLAIN);
  const snapImage = (img) => snapshot(img, img.naturalWidth, img.naturalHeight, pictureSide());

  // Pictures that only this document can read (blob: addresses) are loaded into a picture
  // of our own and drawn from there.
  function snapAddress(address, side) {
    return new Promise((resolve) => {
      const img = new Image();
      let done = false;
      const finish = (v) => { if (!done) { done = true; resolve(v); } };
      img.onload = () => finish(snapshot(img, img.naturalWidth, img.naturalHeight, side));
      img.onerror = () => finish(null);
      later(() => finish(null), 10000);
      img.src = address;
    });
  }

  // ---------------------------------------------------------------------------------------
  // Pictures (`img`).

  const addressOf = (img) => img.currentSrc || img.src || '';

  function checkImage(img) {
    if (!active || BANISHED.has(img)) return;
    const i = info(img);
    const srcAttr = img.getAttribute('src');
    const orig = mine(img, 'data-orvex-orig');
    if (orig !== null) {
      if (i.copy && srcAttr === i.copy) {
        if (img.complete && img.naturalWidth > 0) setState(img, 'safe');
        return;
      }
      const st = stateOf(img);
      if (srcAttr === orig && (st === 'revealed' || st === 'hidden')) return;
      // The page put its own picture over our covered copy.
      const fights = (Number(mine(img, 'data-orvex-fights')) || 0) + 1;
      put(img, 'data-orvex-fights', fights);
      drop(img, 'data-orvex-orig');
      drop(img, 'data-orvex-srcset');
      i.copy = null;
      if (st !== 'revealed') {
        if (fights > 3) {
          put(img, 'data-orvex-key', addressOf(img));
          hideWhole(img);
          return;
        }
        setState(img, null);
      }
    }
    const address = addressOf(img);
    if (!address) return;
    const st = stateOf(img);
    if (address === mine(img, 'data-orvex-key') && isFinal(st)) return;
    if (st === 'revealed') setState(img, null);
    if (i.broken && address !== mine(img, 'data-orvex-key')) i.broken = false;
    put(img, 'data-orvex-key', address);
    if (isSvgAddress(address)) {
      setState(img, 'safe');
      return;
    }
    if (!img.complete || !(img.naturalWidth > 0)) {
      if (stateOf(img) !== 'pending') setState(img, 'pending');
      return;
    }
    const limit = sizeLimit();
    if (img.naturalWidth < limit || img.naturalHeight < limit) {
      setState(img, 'safe');
      return;
    }
    const r = rectOf(img);
    if ((r.width > 0 && r.width < limit / 2) || (r.height > 0 && r.height < limit / 2)) {
      // Shown small now; judged after all if the page makes it bigger.
      setState(img, 'safe');
      watchSize(img, (size) => {
        if (size.width >= limit / 2 && size.height >= limit / 2 && stateOf(img) === 'safe' && !mine(img, 'data-orvex-orig')) {
          unwatchSize(img);
          setState(img, null);
          drop(img, 'data-orvex-key');
          checkImage(img);
        }
      });
      return;
    }
    if (hideAll()) {
      hideWhole(img);
      return;
    }
    if (S.hideImmodest !== false && isGarmentPicture(img, address)) {
      hideWhole(img);
      return;
    }
    if (stateOf(img) !== 'pending') setState(img, 'pending');
    i.resume = () => judgeImage(img);
    whenNear(img, i.resume);
  }

  function judgeImage(img) {
    const address = mine(img, 'data-orvex-key');
    if (!active || !address || addressOf(img) !== address || isFinal(stateOf(img))) return;
    const key = SH.cacheKey(S, LIST, address);
    verdictFor(key, img, () => askForPicture(img, address)).then(safely((r) => applyImage(img, address, r)));
  }

  async function askForPicture(img, address) {
    const urgent = onScreen(img);
    if (isWeb(address)) {
      const r = await ask({ url: address, cacheId: address, urgent });
      if (r.verdict !== 'error') return r;
      const shot = snapImage(img);
      return shot ? ask({ dataUrl: shot, cacheId: address, urgent }) : r;
    }
    const shot = snapImage(img);
    return shot ? ask({ dataUrl: shot, urgent }) : ask({ url: address, urgent });
  }

  function retryLater(el, tries, again) {
    later(() => { if (el.isConnected) again(); }, 2000 * tries + Math.random() * 1000);
  }

  function applyImage(img, address, r) {
    const i = info(img);
    if (r.verdict === PARKED) {
      i.parked = true;
      if (VISIBLE.has(img)) later(() => { if (i.parked && stateOf(img) === 'pending') { i.parked = false; judgeImage(img); } }, 500);
      return;
    }
    if (addressOf(img) !== address || mine(img, 'data-orvex-key') !== address || stateOf(img) !== 'pending') return;
    if (r.verdict === 'busy') {
      i.tries += 1;
      put(img, 'data-orvex-tries', i.tries);
      if (i.tries < BUSY_RETRIES) {
        retryLater(img, i.tries, () => {
          if (stateOf(img) === 'pending' && mine(img, 'data-orvex-key') === address) judgeImage(img);
        });
        return;
      }
    }
    i.tries = 0;
    drop(img, 'data-orvex-tries');
    count(1, 0);
    if (r.verdict === 'regions' && typeof r.image === 'string' && /^data:image\/webp[;,]/i.test(r.image)) {
      count(0, 1);
      showCopy(img, address, r.image);
    } else if (r.verdict === 'safe' || ((r.verdict === 'error' || r.verdict === 'busy') && S.failClosed !== true)) {
      setState(img, 'safe');
    } else {
      hideWhole(img);
    }
  }

  // Shows the engine's redrawn copy in place of the page's picture. A picture inside
  // `picture` is hidden whole instead, since a `source` would win over the copy.
  function showCopy(img, address, copy) {
    const parent = img.parentElement;
    if (parent && tag(parent) === 'picture') {
      setState(img, 'hidden');
      return;
    }
    const i = info(img);
    put(img, 'data-orvex-orig', address);
    const srcset = img.getAttribute('srcset');
    if (srcset !== null) {
      put(img, 'data-orvex-srcset', srcset);
      img.removeAttribute('srcset');
    }
    setState(img, 'pending');
    i.copy = copy;
    img.setAttribute('src', copy);
  }

  // Puts the page's own picture back (reveal, reset, a copy the page refused to load). The
  // saved address stays, so that the picture is known as ours when the load comes back.
  function restorePicture(img, st) {
    const orig = mine(img, 'data-orvex-orig');
    if (orig === null) return;
    const i = info(img);
    put(img, 'data-orvex-key', orig);
    setState(img, st);
    const srcset = mine(img, 'data-orvex-srcset');
    if (srcset !== null) {
      img.setAttribute('srcset', srcset);
      drop(img, 'data-orvex-srcset');
    }
    i.copy = null;
    img.setAttribute('src', orig);
  }

  function onLoad(e) {
    const el = e.target;
    if (!isEl(el)) return;
    const t = tag(el);
    if (t === 'img') {
      const i = INFO.get(el);
      if (i && i.broken && el.complete && el.naturalWidth > 0) {
        // Marked safe as broken, but a picture arrived after all.
        i.broken = false;
        setState(el, null);
        drop(el, 'data-orvex-key');
      }
      checkImage(el);
    } else if (isOtherPicture(el)) {
      checkOther(el);
    } else if (t === 'link' || t === 'style') {
      sheetsChanged(true);
    }
  }

  function onError(e) {
    const el = e.target;
    if (!isEl(el) || tag(el) !== 'img' || !active) return;
    const i = info(el);
    if (i.copy && el.getAttribute('src') === i.copy) {
      // The page does not allow our copy (its content policy refuses data: pictures).
      restorePicture(el, 'hidden');
      return;
    }
    // A broken picture shows nothing, so there is nothing to hide; an error event the page
    // fires at a picture that did load changes nothing.
    if (!el.complete || el.naturalWidth > 0 || mine(el, 'data-orvex-orig') !== null) return;
    const address = addressOf(el);
    if (!address) return;
    i.broken = true;
    put(el, 'data-orvex-key', address);
    setState(el, 'safe');
  }

  // A garment laid flat shows no person and no nudity, so the models pass it; product
  // pictures of lingerie and swimwear are recognised by their words instead.
  const GARMENT = /(?:^|[^\p{L}\p{N}_])(?:bras?|bralettes?|brassieres?|lingeries?|panty|panties|underwear|undies|g-?strings?|bikinis?|swimsuits?|swimwear|negligees?|baby-?dolls?|corsets?|bustiers?|nighties?|shapewear|camisoles?)(?![\p{L}\p{N}_])|(?:ব্রা|প্যান্টি|অন্তর্বাস|বিকিনি)(?![\u0980-\u09FF])/iu;
  const SEARCH_KEYS = new Set(['q', 'query', 'k', 'keyword', 'keywords', 'search', 'search_query', 'searchterm', 'text', 'term', 'st', 'p', 'w']);
  let searchWordsCache = null;

  function pageSearchWords() {
    if (searchWordsCache && searchWordsCache.href === location.href) return searchWordsCache.words;
    const words = [];
    try {
      for (const [k, v] of new URL(location.href).searchParams) if (SEARCH_KEYS.has(k.toLowerCase())) words.push(v);
    } catch (e) { /* no query */ }
    searchWordsCache = { href: location.href, words: words.join(' ') };
    return searchWordsCache.words;
  }

  function isGarmentPicture(img, address) {
    const parts = [img.getAttribute('alt'), img.getAttribute('title'), img.getAttribute('aria-label')];
    const link = img.closest('a');
    if (link) parts.push(link.getAttribute('title'), link.getAttribute('aria-label'));
    let el = img.parentElement;
    for (let n = 0; el && n < 6; n++, el = el.parentElement) {
      const text = (el.textContent || '').trim();
      if (text.length >= 8) {
        if (text.length <= 400) parts.push(text);
        break;
      }
    }
    if (GARMENT.test(parts.filter(Boolean).join(' '))) return true;
    const logo = /logo/i;
    if (logo.test(img.getAttribute('alt') || '') || logo.test(String(img.className || '')) || logo.test(address)) return false;
    return GARMENT.test(pageSearchWords());
  }

  // ---------------------------------------------------------------------------------------
  // Background pictures. An element with a background picture is marked `pending-bg` the
  // moment it is seen (the guard sheet then leaves the picture layer out); its size, known
  // after layout and before paint, decides whether it is decoration (released at once) or
  // a picture to judge.

  function firstPictureUrl(bg) {
    if (!bg || bg === 'none' || bg.indexOf('url(') < 0) return null;
    const re = /url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)]*?))\s*\)/g;
    let m;
    while ((m = re.exec(bg))) {
      const raw = (m[1] != null ? m[1] : m[2] != null ? m[2] : m[3] || '').replace(/\\(.)/g, '$1').trim();
      if (raw && !isSvgAddress(raw)) return raw;
    }
    return null;
  }

  // The page's own background address: what the element would show without our marks.
  // The guard takes the picture out while it is judged, and a page's own rules may hang
  // on our attributes too (a background that only vanishes while the element is marked
  // would come back the moment the mark went), so the marks are lifted for the reading
  // (no paint can come in between) and put back.
  const STATE_MARKS = ['data-orvex', 'data-orvex-key', 'data-orvex-bg-src', 'data-orvex-tries'];
  function pageBackground(el, computed) {
    if (!computed) return firstPictureUrl(el.style && el.style.backgroundImage);
    const lifted = [];
    for (const name of STATE_MARKS) {
      const v = el.getAttribute(name);
      if (v !== null) {
        lifted.push([name, v]);
        el.removeAttribute(name);
      }
    }
    let bg = null;
    try {
      bg = W.getComputedStyle(el).backgroundImage;
    } catch (e) { /* not rendered in this document */ }
    for (const [name, v] of lifted) el.setAttribute(name, v);
    return firstPictureUrl(bg);
  }

  function checkBackground(el, computed) {
    if (!active || stateOf(el) || mine(el, 'data-orvex-bg')) return;
    const raw = pageBackground(el, computed);
    if (!raw) return;
    const address = /^data:/i.test(raw) ? raw : absolute(raw);
    if (!address) return;
    const i = info(el);
    if (i.deco === address) return;
    if (hideAll()) {
      hideWhole(el);
      return;
    }
    put(el, 'data-orvex-bg-src', address.length > 2048 ? address.slice(0, 96) + '#' + address.length : address);
    i.bgAddress = address;
    setState(el, 'pending-bg');
    watchSize(el, (size) => sizedBackground(el, size));
  }

  function sizedBackground(el, size) {
    const i = info(el);
    const st = stateOf(el);
    const big = size.width >= BG_MIN && size.height >= BG_MIN;
    if (st === 'pending-bg') {
      if (!big && size.width > 0 && size.height > 0) {
        // Decoration: shown, and looked at again if it grows.
        i.deco = i.bgAddress;
        setState(el, null);
        drop(el, 'data-orvex-bg-src');
      } else if (big && !i.bgAsked) {
        i.bgAsked = true;
        whenNear(el, () => judgeBackground(el));
      }
    } else if (!st && big && i.deco) {
      i.deco = null;
      checkBackground(el, true);
    }
  }

  function judgeBackground(el) {
    const i = info(el);
    const address = i.bgAddress;
    if (!active || stateOf(el) !== 'pending-bg' || !address) return;
    let key;
    let run;
    if (/^data:image\//i.test(address)) {
      key = SH.cacheKey(S, LIST, address.slice(0, 96) + address.length);
      run = () => ask({ dataUrl: address, urgent: onScreen(el) });
    } else if (isWeb(address)) {
      key = SH.cacheKey(S, LIST, address);
      run = () => ask({ url: address, cacheId: address, urgent: onScreen(el) });
    } else {
      // A blob: address means nothing outside this document: send its pixels.
      key = SH.cacheKey(S, LIST, address);
      run = async () => {
        const shot = await snapAddress(address, pictureSide());
        return shot ? ask({ dataUrl: shot, urgent: onScreen(el) }) : { verdict: 'error' };
      };
    }
    i.resume = () => judgeBackground(el);
    verdictFor(key, el, run).then(safely((r) => applyBackground(el, address, r)));
  }

  function applyBackground(el, address, r) {
    const i = info(el);
    if (r.verdict === PARKED) {
      i.parked = true;
      if (VISIBLE.has(el)) later(() => { if (i.parked) { i.parked = false; judgeBackground(el); } }, 500);
      return;
    }
    if (stateOf(el) !== 'pending-bg' || i.bgAddress !== address) return;
    if (r.verdict === 'busy') {
      i.tries += 1;
      if (i.tries < BUSY_RETRIES) {
        // Still not painted while it waits for the next try.
        later(() => { if (el.isConnected && stateOf(el) === 'pending-bg') judgeBackground(el); }, 2000 * i.tries + Math.random() * 1000);
        return;
      }
    }
    i.tries = 0;
    count(1, 0);
    if (r.verdict === 'regions' && typeof r.image === 'string' && /^data:image\/webp[;,]/i.test(r.image)) {
      put(el, 'data-orvex-bg', '1');
      // The page's own inline background is kept to be put back on reveal or reset.
      i.bgInline = { value: el.style.getPropertyValue('background-image'), priority: el.style.getPropertyPriority('background-image') };
      i.bgCopy = `url("${r.image}")`;
      el.style.setProperty('background-image', i.bgCopy, 'important');
      setState(el, 'safe');
      count(0, 1);
    } else if (r.verdict === 'unsafe' || r.verdict === 'regions') {
      hideWhole(el);
    } else if (r.verdict === 'safe' || S.failClosed !== true) {
      setState(el, 'safe');
    }
    // An error with failClosed: the picture layer stays out; the element and its text stay.
  }

  function clearCoveredBackground(el) {
    const i = info(el);
    drop(el, 'data-orvex-bg');
    if (i.bgCopy && el.style.getPropertyValue('background-image') === i.bgCopy) {
      if (i.bgInline && i.bgInline.value) el.style.setProperty('background-image', i.bgInline.value, i.bgInline.priority);
      else el.style.removeProperty('background-image');
    }
    i.bgCopy = null;
    i.bgInline = null;
  }

  // A style or class change. Our own covered background is left alone; a slider that only
  // moves an element keeps its verdict; anything else is looked at again.
  function styleChanged(el, inlineChanged) {
    if (!active) return;
    const st = stateOf(el);
    if (st === 'revealed') return;
    const i = INFO.get(el);
    if (mine(el, 'data-orvex-bg')) {
      if (i && i.bgCopy && el.style.getPropertyValue('background-image') === i.bgCopy) return;
      clearCoveredBackground(el);
      setState(el, null);
      checkBackground(el, true);
      return;
    }
    if (st === 'safe' || st === 'hidden' || st === 'pending-bg') {
      const now = pageBackground(el, true);
      const was = i && i.bgAddress;
      const address = now && (/^data:/i.test(now) ? now : absolute(now));
      if (address && address === was) return;
      if (!address && st === 'hidden' && !was) return;
      if (st === 'pending-bg' || (i && i.bgAddress)) {
        if (i) { i.bgAddress = null; i.bgAsked = false; i.tries = 0; }
        unwatchSize(el);
        setState(el, null);
        drop(el, 'data-orvex-bg-src');
      }
      if (address) checkBackground(el, true);
      return;
    }
    if (!st) checkBackground(el, true);
    void inlineChanged;
  }

  // Sweeps: elements whose background comes from a style sheet that arrived after they
  // were first seen. A sweep run from an animation frame finishes before that frame paints.
  let sweepList = [];
  let sweepIdle = 0;
  function queueSweep(el) {
    if (sweepList.length >= MAX_BG_QUEUE) return;
    sweepList.push(el);
    if (!sweepIdle) sweepIdle = idle(drainSweep, 1200);
  }
  function drainSweep(deadline) {
    sweepIdle = 0;
    let n = deadline && deadline.didTimeout ? 150 : Infinity;
    while (sweepList.length && n-- > 0 && (!deadline || deadline.didTimeout || deadline.timeRemaining() > 2)) {
      const el = sweepList.shift();
      if (el.isConnected) checkBackground(el, true);
    }
    if (sweepList.length) sweepIdle = idle(drainSweep, 1200);
  }

  // A sweep runs from an animation frame and finishes before that frame paints: a style
  // sheet that arrived late may have given any element a picture. Beyond MAX_BG_SCAN
  // elements the rest waits for idle time.
  function sweepAll() {
    let n = 0;
    for (const root of liveRoots()) {
      const all = root.querySelectorAll('*');
      for (let i = 0; i < all.length; i++) {
        const el = all[i];
        const t = tag(el);
        if (SKIP_BG.has(t) || t === 'img' || t === 'video' || t === 'canvas' || t.startsWith('orvex-')) continue;
        if (n++ < MAX_BG_SCAN) checkBackground(el, true);
        else queueSweep(el);
      }
    }
  }

  // Style sheets change backgrounds without touching the elements. While the page loads,
  // every frame checks whether the document's sheets changed and sweeps before painting.
  let sheetCount = -1;
  let sheetWatchUntil = 0;
  let sheetFrame = 0;
  function sheetsChanged(force) {
    if (force) sheetCount = -1;
    sheetWatchUntil = Math.max(sheetWatchUntil, clock() + 1500);
    if (!sheetFrame) sheetFrame = nextFrame(sheetTick);
  }
  function sheetTick() {
    sheetFrame = 0;
    if (!active) return;
    const n = D.styleSheets ? D.styleSheets.length : 0;
    if (n !== sheetCount) {
      sheetCount = n;
      sweepAll();
    }
    if (clock() < sheetWatchUntil || D.readyState !== 'complete') sheetFrame = nextFrame(sheetTick);
  }

  // Hover and focus styles can swap a background picture with no change to any element.
  function hoverChanged(e) {
    if (!active || !isEl(e.target)) return;
    const look = () => {
      let el = e.target;
      for (let n = 0; el && n < 6; n++, el = el.parentElement) checkBackground(el, true);
      const inner = e.target.querySelectorAll('*');
      for (let k = 0; k < inner.length && k < 200; k++) checkBackground(inner[k], true);
    };
    look();
    nextFrame(look);
  }

  // ---------------------------------------------------------------------------------------
  // Other pictures: SVG `image`, image buttons, `object` and `embed` showing a picture.

  const XLINK = 'http://www.w3.org/1999/xlink';
  function otherAddress(el) {
    const t = tag(el);
    if (t === 'image') return el.getAttribute('href') || el.getAttributeNS(XLINK, 'href');
    if (t === 'object') return el.getAttribute('data');
    return el.getAttribute('src');
  }
  function otherIsPicture(el, address) {
    const t = tag(el);
    if (t !== 'object' && t !== 'embed') return true;
    const type = el.getAttribute('type');
    if (type) return /^image\//i.test(type.trim());
    return /\.(jpe?g|png|gif|webp|avif|bmp)(\?|#|$)/i.test(address);
  }

  function checkOther(el) {
    if (!active) return;
    const raw = otherAddress(el);
    const address = raw ? (/^data:/i.test(raw) ? raw : absolute(raw)) : null;
    const st = stateOf(el);
    if (address && address === mine(el, 'data-orvex-key') && (isFinal(st) || st === 'pending')) return;
    if (st === 'revealed' || st === 'hidden' || st === 'safe') setState(el, null);
    if (!address || !otherIsPicture(el, address) || isSvgAddress(address) || !(/^data:image\//i.test(address) || isWeb(address) || /^blob:/i.test(address))) {
      // Nothing here shows a picture we can judge.
      drop(el, 'data-orvex-key');
      setState(el, 'safe');
      return;
    }
    put(el, 'data-orvex-key', address);
    setState(el, 'pending');
    watchSize(el, (size) => {
      if (mine(el, 'data-orvex-key') !== address) return;
      const small = size.width < MIN_SIZE || size.height < MIN_SIZE;
      const s = stateOf(el);
      if (small && size.width > 0 && size.height > 0 && s === 'pending') setState(el, 'safe');
      else if (!small && s === 'safe' && !info(el).judged) { setState(el, 'pending'); startOther(el, address); }
      else if (!small && s === 'pending') startOther(el, address);
    });
  }

  function startOther(el, address) {
    const i = info(el);
    if (i.otherAsked === address) return;
    i.otherAsked = address;
    if (hideAll()) {
      i.judged = true;
      hideWhole(el);
      return;
    }
    i.resume = () => { i.otherAsked = null; startOther(el, address); };
    whenNear(el, () => judgeOther(el, address));
  }

  function judgeOther(el, address) {
    if (!active || mine(el, 'data-orvex-key') !== address || stateOf(el) !== 'pending') return;
    const i = info(el);
    let run;
    if (/^blob:/i.test(address)) {
      run = async () => {
        const shot = await snapAddress(address, pictureSide());
        return shot ? ask({ dataUrl: shot, urgent: onScreen(el) }) : { verdict: 'error' };
      };
    } else if (/^data:/i.test(address)) {
      run = () => ask({ dataUrl: address, urgent: onScreen(el) });
    } else {
      run = () => ask({ url: address, cacheId: address, urgent: onScreen(el) });
    }
    const key = SH.cacheKey(S, LIST, /^data:/i.test(address) ? address.slice(0, 96) + address.length : address);
    verdictFor(key, el, run).then(safely((r) => {
      if (r.verdict === PARKED) {
        i.parked = true;
        i.otherAsked = null;
        return;
      }
      if (mine(el, 'data-orvex-key') !== address || stateOf(el) !== 'pending') return;
      if (r.verdict === 'busy') {
        i.tries += 1;
        if (i.tries < BUSY_RETRIES) {
          later(() => { if (el.isConnected && stateOf(el) === 'pending') judgeOther(el, address); }, 2000 * i.tries + Math.random() * 1000);
          return;
        }
      }
      i.tries = 0;
      i.judged = true;
      count(1, 0);
      const bad = r.verdict === 'unsafe' || r.verdict === 'regions' || ((r.verdict === 'error' || r.verdict === 'busy') && S.failClosed === true);
      if (bad) hideWhole(el);
      else setState(el, 'safe');
    }));
  }

  // ---------------------------------------------------------------------------------------
  // Canvases. A page can paint any picture into a canvas, so a canvas big enough to show
  // one is covered until its first look, then looked at again every 3.5 s while on screen.

  const canvases = [];
  const CANVAS_SEEN = new WeakSet();

  function findCanvas(c) {
    if (!active || CANVAS_SEEN.has(c)) return;
    CANVAS_SEEN.add(c);
    canvases.push(new WeakRef(c));
    put(c, 'data-orvex-canvas', '1');
    watchSize(c, (size) => sizedCanvas(c, size));
    startCanvasTimer();
  }

  function sizedCanvas(c, size) {
    const st = stateOf(c);
    const big = size.width >= CANVAS_MIN && size.height >= CANVAS_MIN;
    info(c).big = big;
    if (!big) {
      if (!st || st === 'pending') setState(c, 'safe');
      return;
    }
    if (!st || (st === 'safe' && !info(c).looked)) {
      setState(c, 'pending');
      if (hideAll()) {
        hideWhole(c);
        return;
      }
      enqueue(c, () => lookAtCanvas(c)).then(safely((r) => applyCanvas(c, r)));
    }
  }

  // The page drew a picture into a canvas after a quiet spell (announced from the page's
  // own world, inside the drawing call): covered now, looked at before it is shown again.
  function onPaintAnnounced(e) {
    const c = e.target;
    if (!active || !isEl(c) || tag(c) !== 'canvas') return;
    if (!CANVAS_SEEN.has(c)) {
      findCanvas(c);
      return;
    }
    const st = stateOf(c);
    // Drawn while a look is under way: that look saw the canvas before this picture, so
    // its answer cannot show it.
    if (st === 'pending') info(c).drawnSinceShot = true;
    if (!info(c).big || st === 'revealed' || st === 'hidden' || st === 'pending') return;
    if (hideAll()) {
      hideWhole(c);
      return;
    }
    setState(c, 'pending');
    enqueue(c, () => lookAtCanvas(c)).then(safely((r) => applyCanvas(c, r)));
  }

  let canvasTimer = 0;
  function startCanvasTimer() {
    if (!canvasTimer) canvasTimer = setInterval(safely(canvasTick), CANVAS_EVERY);
  }

  function canvasTick() {
    if (!active || D.visibilityState === 'hidden') return;
    let n = 0;
    for (let k = canvases.length - 1; k >= 0; k--) {
      const c = canvases[k].deref();
      if (!c) { canvases.splice(k, 1); continue; }
      if (n >= CANVAS_PER_TICK) continue;
      if (!c.isConnected || stateOf(c) === 'revealed' || mine(c, 'data-orvex-busy')) continue;
      const r = rectOf(c);
      if (r.width < CANVAS_MIN || r.height < CANVAS_MIN || !onScreen(c)) continue;
      n++;
      if (hideAll()) {
        if (stateOf(c) !== 'hidden') hideWhole(c);
        continue;
      }
      enqueue(c, () => lookAtCanvas(c)).then(safely((res) => applyCanvas(c, res)));
    }
  }

  // A short fingerprint of a snapshot. Two pictures of one plain colour each, say, give
  // snapshots of the same length, so the length alone cannot tell that something new was
  // drawn.
  function fingerprint(text) {
    let h = 2166136261;
    for (let k = 0; k < text.length; k++) h = Math.imul(h ^ text.charCodeAt(k), 16777619);
    return text.length + ':' + (h >>> 0).toString(16);
  }

  function lookAtCanvas(c) {
    if (mine(c, 'data-orvex-busy')) return { verdict: 'busy', skip: true };
    const i = info(c);
    i.drawnSinceShot = false;
    const shot = snapshot(c, c.width, c.height, people() ? 448 : 288);
    if (!shot) return { verdict: 'error', tainted: true };
    const print = fingerprint(shot);
    if (i.looked && i.shotPrint === print) return { verdict: 'same' };
    put(c, 'data-orvex-busy', '1');
    return ask({ dataUrl: shot, noCache: true, urgent: onScreen(c) }).then((r) => {
      drop(c, 'data-orvex-busy');
      r.shotLength = shot.length;
      r.shotPrint = print;
      return r;
    });
  }

  function applyCanvas(c, r) {
    const i = info(c);
    const st = stateOf(c);
    if (r.verdict === PARKED || r.skip || st === 'revealed') return;
    if (i.drawnSinceShot && st === 'pending') {
      // The page drew while this look was under way: look again before anything shows.
      enqueue(c, () => lookAtCanvas(c)).then(safely((res) => applyCanvas(c, res)));
      return;
    }
    if (r.tainted) {
      // Another origin's pixels cannot be read.
      i.looked = true;
      if (S.failClosed === true && people()) { if (st !== 'hidden') hideWhole(c); } else if (st !== 'hidden') setState(c, 'safe');
      return;
    }
    if (r.verdict === 'same') {
      if (st === 'pending') setState(c, 'safe');
      return;
    }
    if (r.verdict === 'busy' || r.verdict === 'error') {
      if (st === 'pending' && S.failClosed !== true) setState(c, 'safe');
      return;
    }
    i.looked = true;
    i.shotPrint = r.shotPrint;
    put(c, 'data-orvex-shot', r.shotLength);
    count(1, 0);
    if (r.verdict === 'unsafe' || r.verdict === 'regions') {
      if (st !== 'hidden') hideWhole(c);
    } else {
      setState(c, 'safe');
    }
  }

  // ---------------------------------------------------------------------------------------
  // Videos. Frames are judged back to back, one in flight per video, while it plays. A
  // video is blurred whole until a frame is judged clean; when only some people or parts
  // must be covered, blurred boxes follow them over the playing video.

  const VIDEO_INTERVAL = 1500;
  const VIDEO_GAP = 90;
  const PAD = 0.07;
  const MISSES = 3;
  const HOLD = 700;
  const CUT_EVERY = 110;
  const CUT_DIFF = 30;
  const FEATHER = 16;
  const VIDEOS = new WeakMap();
  const WATCHDOGS = new Map();
  const followed = new Set();

  const videoSide = () => (people() ? 448 : 288);
  const playing = (v) => !v.paused && !v.ended;
  const fullscreenEl = () => D.fullscreenElement || D.webkitFullscreenElement || null;

  function findVideo(v) {
    if (!active) return;
    const st = stateOf(v);
    if (st === 'revealed') return;
    if (hideAll()) {
      if (st !== 'hidden') hideWhole(v);
      return;
    }
    if (S.filterVideos === false) {
      setState(v, 'safe');
      return;
    }
    if (VIDEOS.has(v)) return;
    if (!st) setState(v, 'pending');
    // A video that started on its own before it was found has played already.
    const vs = { safeStreak: 0, tainted: false, busy: false, next: 0, boxed: false, posterBad: false,
      played: !v.paused || v.currentTime > 0, unlisten: null, tick: null };
    VIDEOS.set(v, vs);
    followed.add(v);
    judgePoster(v, vs);
    vs.tick = () => sample(v);
    const on = (type, fn) => { const f = safely(fn); v.addEventListener(type, f); return () => v.removeEventListener(type, f); };
    const offs = [
      on('loadeddata', vs.tick),
      on('seeked', vs.tick),
      on('play', () => { vs.played = true; vs.tick(); }),
      on('emptied', () => startOver(v)),
      on('seeking', () => {
        // The new moment is a new picture.
        if (stateOf(v) === 'safe') cutVideo(v);
        const m = MASKS.get(v);
        if (m) forgetBoxes(m);
      }),
    ];
    vs.unlisten = () => offs.forEach((off) => off());
    WATCHDOGS.set(v, setInterval(safely(() => {
      if (!v.isConnected) forgetVideo(v);
      else if (playing(v)) sample(v);
    }), VIDEO_INTERVAL));
    sample(v);
  }

  function videoChanged(v) {
    if (!active) return;
    if (!VIDEOS.has(v)) {
      findVideo(v);
      return;
    }
    const vs = VIDEOS.get(v);
    if (stateOf(v) === 'revealed') return;
    // A new address or poster is a new picture: covered until judged.
    startOver(v);
    judgePoster(v, vs);
  }

  function startOver(v) {
    const vs = VIDEOS.get(v);
    if (!vs || stateOf(v) === 'revealed') return;
    vs.safeStreak = 0;
    vs.tainted = false;
    vs.boxed = false;
    drop(v, 'data-orvex-boxed');
    const m = MASKS.get(v);
    if (m) forgetBoxes(m);
    setState(v, 'pending');
    sample(v);
  }

  function judgePoster(v, vs) {
    const raw = v.getAttribute('poster');
    const address = raw ? absolute(raw) : null;
    if (!address || isSvgAddress(address) || !isWeb(address)) return;
    const key = SH.cacheKey(S, LIST, address);
    verdictFor(key, v, () => ask({ url: address, cacheId: address, urgent: onScreen(v) })).then(safely((r) => {
      if (VIDEOS.get(v) !== vs || absolute(v.getAttribute('poster') || '') !== address) return;
      if (r.verdict === 'unsafe' || r.verdict === 'regions') {
        vs.posterBad = true;
        if (stateOf(v) !== 'revealed' && !vs.played && stateOf(v) !== 'hidden') hideWhole(v);
      }
    }));
  }

  function forgetVideo(v) {
    const vs = VIDEOS.get(v);
    if (vs) {
      clearTimeout(vs.next);
      if (vs.unlisten) vs.unlisten();
    }
    clearInterval(WATCHDOGS.get(v));
    WATCHDOGS.delete(v);
    VIDEOS.delete(v);
    followed.delete(v);
    dropMask(v);
    stopSceneLook(v);
  }

  function cutVideo(v) {
    const vs = VIDEOS.get(v);
    if (vs) vs.cutAt = clock();
    put(v, 'data-orvex-cut', '');
  }
  function uncutVideo(v) {
    drop(v, 'data-orvex-cut');
  }

  function validBox(b) {
    return b && typeof b === 'object' && [b.x0, b.y0, b.x1, b.y1].every((n) => typeof n === 'number' && Number.isFinite(n)) &&
      b.x1 > b.x0 && b.y1 > b.y0;
  }

  async function sample(v) {
    const vs = VIDEOS.get(v);
    if (!vs || !active || vs.busy || vs.tainted || !(v.readyState >= 2)) return;
    if (stateOf(v) === 'revealed') {
      dropMask(v);
      return;
    }
    // The engine can report current data before it knows the frame's size; that frame is
    // taken at the next look.
    if (!(v.videoWidth > 0 && v.videoHeight > 0)) {
      clearTimeout(vs.next);
      vs.next = later(() => sample(v), VIDEO_GAP * 2);
      return;
    }
    vs.busy = true;
    if (playing(v)) vs.played = true;
    let judged = false;
    try {
      const takenAt = clock();
      const shot = snapshot(v, v.videoWidth, v.videoHeight, videoSide());
      if (!shot) {
        vs.tainted = true;
        if (S.failClosed === true || people()) {
          if (stateOf(v) !== 'hidden') hideWhole(v);
        } else {
          setState(v, 'safe');
        }
        return;
      }
      const r = await ask({ dataUrl: shot, noCache: true, video: true, urgent: onScreen(v) });
      if (VIDEOS.get(v) !== vs) return;
      if (stateOf(v) === 'revealed') {
        dropMask(v);
        return;
      }
      judged = true;
      if (r.verdict === 'unsafe' || (r.verdict === 'regions' && !Array.isArray(r.boxes))) {
        vs.safeStreak = 0;
        if (stateOf(v) !== 'hidden') hideWhole(v);
      } else if (r.verdict === 'safe' || r.verdict === 'regions') {
        const boxes = r.verdict === 'regions' ? r.boxes.filter(validBox) : [];
        if (boxes.length && !vs.boxed) count(0, 1);
        vs.boxed = boxes.length > 0;
        if (vs.boxed) put(v, 'data-orvex-boxed', '1');
        else drop(v, 'data-orvex-boxed');
        updateMask(v, boxes, Array.isArray(r.text) ? r.text.filter(validBox) : []);
        vs.safeStreak += 1;
        const st = stateOf(v);
        const mayShow = st !== 'hidden' || (vs.safeStreak >= 2 && !(vs.posterBad && !vs.played));
        if (mayShow) {
          if (st !== 'safe') setState(v, 'safe');
          if (vs.boxed && fullscreenEl() === v) cutVideo(v);
          else if (!(vs.cutAt > takenAt)) uncutVideo(v); // a frame from before the cut lifts nothing
        }
        startSceneLook(v);
      } else if (r.verdict === 'error') {
        if (stateOf(v) === 'pending') {
          if (S.failClosed === true) hideWhole(v);
          else setState(v, 'safe');
        }
      }
      if (judged) count(1, 0);
    } finally {
      vs.busy = false;
      clearTimeout(vs.next);
      vs.next = 0;
      if (active && VIDEOS.get(v) === vs && !vs.tainted && v.isConnected && playing(v) && stateOf(v) !== 'revealed') {
        vs.next = later(() => sample(v), VIDEO_GAP);
      }
    }
  }

  function onFullscreen() {
    const fs = fullscreenEl();
    for (const v of followed) {
      const vs = VIDEOS.get(v);
      if (vs && vs.boxed && fs === v) cutVideo(v);
    }
  }

  // ---------------------------------------------------------------------------------------
  // Live masks: blurred boxes laid over a playing video, in a host element placed right
  // after it (the player's own captions and controls, drawn later, stay above).

  const MASKS = new WeakMap();
  const MASK_CSS = `
    :host { all: initial; position: absolute !important; display: block !important; pointer-events: none !important;
      contain: layout paint; overflow: hidden; margin: 0 !important; padding: 0 !important; border: 0 !important; }
    .stage { position: absolute; overflow: visible; }
    .box { position: absolute; transition: left .22s ease, top .22s ease, width .22s ease, height .22s ease; }
    .box.fresh { transition: none; }
    .piece { position: absolute; backdrop-filter: blur(var(--px, 26px)) saturate(.5) brightness(.94);
      -webkit-backdrop-filter: blur(var(--px, 26px)) saturate(.5) brightness(.94);
      background: radial-gradient(closest-side, rgba(255, 255, 255, .07), rgba(22, 28, 26, .30) 70%); }
    .whole > .piece { border-radius: 16%; }
    .face > .piece { border-radius: 50% / 46%;
      backdrop-filter: blur(calc(var(--px, 26px) * 1.3)) saturate(.45) brightness(.94);
      -webkit-backdrop-filter: blur(calc(var(--px, 26px) * 1.3)) saturate(.45) brightness(.94);
      -webkit-mask-image: radial-gradient(closest-side, #000 80%, transparent); mask-image: radial-gradient(closest-side, #000 80%, transparent); }
    .solid .piece, .piece.solid { backdrop-filter: none; -webkit-backdrop-filter: none; background: rgba(30, 34, 32, .96); }`;
  let backdropOk = null;
  const canBackdrop = () => {
    if (backdropOk === null) {
      try {
        backdropOk = !!(W.CSS && (CSS.supports('backdrop-filter', 'blur(2px)') || CSS.supports('-webkit-backdrop-filter', 'blur(2px)')));
      } catch (e) {
        backdropOk = false;
      }
    }
    return backdropOk;
  };

  function createMask(v) {
    const host = D.createElement('orvex-vmask');
    const root = host.attachShadow({ mode: 'open' });
    const style = D.createElement('style');
    style.textContent = MASK_CSS;
    const stage = D.createElement('div');
    stage.className = 'stage';
    root.append(style, stage);
    const m = { v, host, stage, boxes: [], text: [], frame: 0, sceneTimer: 0, luma: null, fit: 'contain', fitAt: -1e9, ours: true, laid: '' };
    MASKS.set(v, m);
    placeMask(m);
    return m;
  }

  function placeMask(m) {
    if (m.host.previousSibling === m.v && m.host.isConnected) return;
    const parent = m.v.parentNode;
    if (!parent) return;
    m.ours = true;
    parent.insertBefore(m.host, m.v.nextSibling);
    m.ours = false;
  }

  // The page took our mask out: the video is blurred whole until the mask is back, which
  // happens at once (this runs before the next paint).
  function maskRemoved(host) {
    for (const v of followed) {
      const m = MASKS.get(v);
      if (!m || m.host !== host || m.ours || m.dropped) continue;
      if (m.boxes.length && v.isConnected) {
        cutVideo(v);
        placeMask(m);
      }
    }
  }

  const area = (b) => Math.max(0, b.x1 - b.x0) * Math.max(0, b.y1 - b.y0);
  function iou(a, b) {
    const ix = Math.max(0, Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0));
    const iy = Math.max(0, Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0));
    const inter = ix * iy;
    const union = area(a) + area(b) - inter;
    return union > 0 ? inter / union : 0;
  }

  function padBox(b) {
    const w = b.x1 - b.x0;
    const h = b.y1 - b.y0;
    const out = { x0: b.x0 - w * PAD, y0: b.y0 - h * PAD, x1: b.x1 + w * PAD, y1: b.y1 + h * PAD, face: b.face === true };
    if (out.x0 < 0.03) out.x0 = -0.08;
    if (out.y0 < 0.03) out.y0 = -0.08;
    if (out.x1 > 0.97) out.x1 = 1.08;
    if (out.y1 > 0.97) out.y1 = 1.08;
    return out;
  }

  function updateMask(v, boxes, text) {
    let m = MASKS.get(v);
    if (!boxes.length && !m) return;
    if (!m) m = createMask(v);
    const steady = text.filter((t) => m.text.some((p) => iou(t, p) > 0.35));
    m.text = text;
    m.steady = steady;
    const t = clock();
    const taken = new Set();
    for (const nb of boxes.map(padBox)) {
      let best = null;
      let score = 0;
      for (const lb of m.boxes) {
        if (taken.has(lb) || lb.face !== nb.face) continue;
        let s = iou(lb, nb);
        if (s <= 0) {
          const dx = (lb.x0 + lb.x1) / 2 - (nb.x0 + nb.x1) / 2;
          const dy = (lb.y0 + lb.y1) / 2 - (nb.y0 + nb.y1) / 2;
          const side = Math.max(lb.x1 - lb.x0, lb.y1 - lb.y0, nb.x1 - nb.x0, nb.y1 - nb.y0);
          if (Math.hypot(dx, dy) < 0.6 * side) s = 0.01;
        }
        if (s > score) { score = s; best = lb; }
      }
      if (best) {
        Object.assign(best, { x0: nb.x0, y0: nb.y0, x1: nb.x1, y1: nb.y1, seen: t, misses: 0 });
        taken.add(best);
      } else {
        const el = D.createElement('div');
        el.className = 'box fresh ' + (nb.face ? 'face' : 'body');
        m.stage.appendChild(el);
        const lb = Object.assign(nb, { el, seen: t, misses: 0, laid: '' });
        m.boxes.push(lb);
        taken.add(lb);
        // The new box shows at once; movement is smoothed from two frames on.
        nextFrame(() => nextFrame(() => el.classList.remove('fresh')));
      }
    }
    m.boxes = m.boxes.filter((lb) => {
      if (taken.has(lb)) return true;
      lb.misses += 1;
      if (lb.misses >= MISSES && t - lb.seen > HOLD) {
        lb.el.remove();
        return false;
      }
      return true;
    });
    drawBoxes(m);
    placeMask(m);
    if (!m.frame) m.frame = nextFrame(() => followMask(m));
  }

  function maskPx() {
    let px = Number(S.blurAmount);
    if (!Number.isFinite(px) || px === 0) px = 26;
    return Math.min(40, Math.max(14, px));
  }

  // Cuts the steady text lines out of a body box, so that burned-in subtitles stay
  // readable: bands at every cut's top and bottom, and within a band the spans between
  // the cuts that cross it. Returns pieces in box fractions with the edges to feather.
  function cutPieces(box, texts) {
    const w = box.x1 - box.x0;
    const h = box.y1 - box.y0;
    const cuts = [];
    for (const t of texts) {
      const c = {
        x0: Math.max(0, (t.x0 - box.x0) / w), y0: Math.max(0, (t.y0 - box.y0) / h),
        x1: Math.min(1, (t.x1 - box.x0) / w), y1: Math.min(1, (t.y1 - box.y0) / h),
      };
      if (c.x1 - c.x0 >= 0.02 && c.y1 - c.y0 >= 0.02) cuts.push(c);
    }
    const whole = { x0: 0, y0: 0, x1: 1, y1: 1, feather: { l: true, r: true, t: true, b: true }, whole: true };
    if (!cuts.length) return [whole];
    const ys = [...new Set([0, 1, ...cuts.flatMap((c) => [c.y0, c.y1])])].sort((a, b) => a - b);
    const pieces = [];
    for (let k = 0; k + 1 < ys.length; k++) {
      const y0 = ys[k];
      const y1 = ys[k + 1];
      if (y1 - y0 < 0.0001) continue;
      const across = cuts.filter((c) => c.y0 < y1 && c.y1 > y0).sort((a, b) => a.x0 - b.x0);
      let x = 0;
      let leftIsOutline = true;
      for (const c of across) {
        if (c.x0 > x) pieces.push({ x0: x, y0, x1: c.x0, y1, feather: { l: leftIsOutline, r: false, t: y0 === 0, b: y1 === 1 } });
        x = Math.max(x, c.x1);
        leftIsOutline = false;
      }
      if (x < 1) pieces.push({ x0: x, y0, x1: 1, y1, feather: { l: leftIsOutline, r: true, t: y0 === 0, b: y1 === 1 } });
    }
    // Edges that meet a text line stay sharp; a band's top or bottom is the box outline only
    // at the box's own top or bottom.
    return pieces;
  }

  function featherMask(f) {
    const g = (dir, a, b) => `linear-gradient(${dir}, ${a ? 'transparent' : '#000'} 0, #000 ${a ? FEATHER : 0}px, #000 calc(100% - ${b ? FEATHER : 0}px), ${b ? 'transparent' : '#000'} 100%)`;
    return `${g('to right', f.l, f.r)}, ${g('to bottom', f.t, f.b)}`;
  }

  const r3 = (n) => Math.round(n * 1000) / 1000;
  function drawBoxes(m) {
    const solid = S.cover === 'solid' || !canBackdrop();
    m.stage.style.setProperty('--px', maskPx() + 'px');
    for (const b of m.boxes) {
      const pieces = b.face ? [{ x0: 0, y0: 0, x1: 1, y1: 1, feather: null, whole: true }] : cutPieces(b, m.steady || []);
      const pos = `${r3(b.x0)},${r3(b.y0)},${r3(b.x1)},${r3(b.y1)}`;
      if (b.pos !== pos) {
        b.pos = pos;
        Object.assign(b.el.style, {
          left: `${b.x0 * 100}%`, top: `${b.y0 * 100}%`, width: `${(b.x1 - b.x0) * 100}%`, height: `${(b.y1 - b.y0) * 100}%`,
        });
      }
      const laid = (solid ? 's' : 'g') + pieces.map((p) => `${r3(p.x0)},${r3(p.y0)},${r3(p.x1)},${r3(p.y1)}`).join(';');
      if (b.laid === laid) continue;
      b.laid = laid;
      b.el.classList.toggle('whole', pieces.length === 1 && !!pieces[0].whole);
      b.el.classList.toggle('solid', solid);
      b.el.textContent = '';
      for (const p of pieces) {
        const el = D.createElement('div');
        el.className = 'piece';
        Object.assign(el.style, {
          left: `${p.x0 * 100}%`, top: `${p.y0 * 100}%`, width: `${(p.x1 - p.x0) * 100}%`, height: `${(p.y1 - p.y0) * 100}%`,
        });
        if (p.feather && !b.face) {
          el.style.setProperty('-webkit-mask-image', featherMask(p.feather));
          el.style.setProperty('mask-image', featherMask(p.feather));
          el.style.setProperty('-webkit-mask-composite', 'source-in');
          el.style.setProperty('mask-composite', 'intersect');
        }
        b.el.appendChild(el);
      }
    }
  }

  function forgetBoxes(m) {
    for (const b of m.boxes) b.el.remove();
    m.boxes = [];
    m.luma = null;
  }

  function dropMask(v) {
    const m = MASKS.get(v);
    if (!m) return;
    m.dropped = true;
    forgetBoxes(m);
    if (m.frame && W.cancelAnimationFrame) W.cancelAnimationFrame(m.frame);
    m.frame = 0;
    m.ours = true;
    m.host.remove();
    MASKS.delete(v);
    uncutVideo(v);
  }

  // Every animation frame while the mask has boxes: the host over the video's box, the
  // stage over the part of the box where the picture really is (object-fit).
  function followMask(m) {
    m.frame = 0;
    const v = m.v;
    if (m.dropped) return;
    if (!v.isConnected) {
      dropMask(v);
      return;
    }
    const st = stateOf(v);
    const w = v.offsetWidth;
    const h = v.offsetHeight;
    const off = !active || !m.boxes.length || w < 2 || h < 2 || !v.getClientRects().length || st === 'revealed';
    let hidden = off;
    if (!hidden) {
      try {
        hidden = W.getComputedStyle(v).visibility === 'hidden';
      } catch (e) { /* keep */ }
    }
    const hs = m.host.style;
    if (hidden) {
      if (hs.getPropertyValue('display') !== 'none') hs.setProperty('display', 'none', 'important');
    } else {
      placeMask(m);
      if (hs.getPropertyValue('display') === 'none') hs.removeProperty('display');
      const want = { left: v.offsetLeft + 'px', top: v.offsetTop + 'px', width: w + 'px', height: h + 'px' };
      for (const k of Object.keys(want)) if (hs.getPropertyValue(k) !== want[k]) hs.setProperty(k, want[k], 'important');
      const t = clock();
      if (t - m.fitAt > 1000) {
        m.fitAt = t;
        try {
          m.fit = W.getComputedStyle(v).objectFit || 'contain';
        } catch (e) { /* keep */ }
      }
      const vw = v.videoWidth || w;
      const vh = v.videoHeight || h;
      let sw = w;
      let sh = h;
      if (m.fit !== 'fill') {
        const scale = m.fit === 'cover' ? Math.max(w / vw, h / vh) : Math.min(w / vw, h / vh);
        sw = vw * scale;
        sh = vh * scale;
      }
      const ss = m.stage.style;
      const stage = { left: (w - sw) / 2 + 'px', top: (h - sh) / 2 + 'px', width: sw + 'px', height: sh + 'px' };
      for (const k of Object.keys(stage)) if (ss[k] !== stage[k]) ss[k] = stage[k];
    }
    if (m.boxes.length) m.frame = nextFrame(() => followMask(m));
  }

  // Scene changes: a cut to a new scene blurs the whole video until the new scene has been
  // judged. Every followed, playing, shown video is watched, masked or not.
  const SCENES = new WeakMap();
  let lumaCanvas = null;
  function startSceneLook(v) {
    if (SCENES.has(v)) return;
    const rec = { timer: 0, luma: null };
    SCENES.set(v, rec);
    rec.timer = setInterval(safely(() => sceneLook(v, rec)), CUT_EVERY);
  }
  function stopSceneLook(v) {
    const rec = SCENES.get(v);
    if (rec) clearInterval(rec.timer);
    SCENES.delete(v);
  }
  function sceneLook(v, rec) {
    if (!v.isConnected || !VIDEOS.has(v)) {
      stopSceneLook(v);
      return;
    }
    if (!active || !playing(v) || stateOf(v) !== 'safe' || !(v.readyState >= 2)) return;
    if (!lumaCanvas) {
      lumaCanvas = D.createElement('canvas');
      lumaCanvas.width = 24;
      lumaCanvas.height = 14;
    }
    let data;
    try {
      const ctx = lumaCanvas.getContext('2d', { willReadFrequently: true });
      ctx.drawImage(v, 0, 0, 24, 14);
      data = ctx.getImageData(0, 0, 24, 14).data;
    } catch (e) {
      return;
    }
    const luma = new Uint8Array(24 * 14);
    for (let p = 0; p < luma.length; p++) luma[p] = (77 * data[p * 4] + 150 * data[p * 4 + 1] + 29 * data[p * 4 + 2]) >> 8;
    const prev = rec.luma;
    rec.luma = luma;
    if (!prev) return;
    let diff = 0;
    for (let p = 0; p < luma.length; p++) diff += Math.abs(luma[p] - prev[p]);
    if (diff / luma.length >= CUT_DIFF) {
      cutVideo(v);
      const vs = VIDEOS.get(v);
      if (vs && !vs.busy) {
        clearTimeout(vs.next);
        sample(v);
      }
    }
  }

  // ---------------------------------------------------------------------------------------
  // The checking overlay: a glass panel over each picture being judged, laid on after
  // 140 ms so that quick verdicts never flicker, at most 60 at once. All panels live in one
  // fixed host with a closed shadow root; they are moved with transforms only.
  // Only pictures on screen get a panel: panels are followed every animation frame, so a
  // panel kept for a picture far down the page (which waits, blurred, until it comes near)
  // would keep the page redrawing for as long as it is open. A panel whose picture leaves
  // the screen is taken off; the visibility watch lays it on again when it comes back.

  const OVERLAY_CSS = `
    :host { all: initial; position: fixed !important; inset: 0 !important; pointer-events: none !important;
      z-index: 2147483646 !important; contain: strict; display: block !important; }
    .p { position: absolute; left: 0; top: 0; overflow: hidden; box-sizing: border-box; transform-origin: 0 0;
      color: #ecfdf5; font: 600 12px/1.2 system-ui, sans-serif; opacity: 0; transition: opacity .18s ease-out; contain: strict; }
    .p.in { opacity: 1; }
    .p.out { opacity: 0; transition: opacity .42s ease-in .3s; }
    .glass { position: absolute; inset: 0; border-radius: inherit;
      background: linear-gradient(150deg, rgba(6, 78, 59, .58), rgba(2, 44, 34, .66) 60%, rgba(6, 95, 70, .5)); }
    .lattice { position: absolute; inset: 0; opacity: .16; background-size: 28px 28px;
      background-image: url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='28' height='28'%3E%3Cpath d='M14 6l2.3 5.7L22 14l-5.7 2.3L14 22l-2.3-5.7L6 14l5.7-2.3z' fill='none' stroke='%23a7f3d0' stroke-width='.8'/%3E%3C/svg%3E"); }
    .frame { position: absolute; inset: 0; border-radius: inherit; overflow: hidden; }
    .frame::before { content: ''; position: absolute; left: 50%; top: 50%; width: 150%; padding-top: 150%;
      margin: -75% 0 0 -75%; background: conic-gradient(transparent 0 78%, rgba(110, 231, 183, .95) 94%, transparent);
      animation: spin 2.6s linear infinite; }
    .frame::after { content: ''; position: absolute; inset: 1.5px; border-radius: inherit;
      background: linear-gradient(150deg, rgba(4, 60, 45, .92), rgba(2, 40, 31, .94)); opacity: .55; }
    .beam { position: absolute; left: 0; right: 0; top: 0; height: 34%;
      background: linear-gradient(to bottom, transparent, rgba(52, 211, 153, .22) 70%, rgba(167, 243, 208, .55) 98%, transparent);
      animation: beam 1.9s cubic-bezier(.45, 0, .55, 1) infinite; }
    .sheen { position: absolute; inset: -20% -60%; background: linear-gradient(115deg, transparent 40%, rgba(255, 255, 255, .10) 50%, transparent 60%);
      animation: sheen 3.2s ease-in-out infinite; }
    .c { position: absolute; width: 14px; height: 14px; border: 2px solid rgba(167, 243, 208, .85); animation: corner 1.4s ease-in-out infinite alternate; }
    .tl { left: 7px; top: 7px; border-right: 0; border-bottom: 0; border-radius: 5px 0 0 0; }
    .tr { right: 7px; top: 7px; border-left: 0; border-bottom: 0; border-radius: 0 5px 0 0; }
    .bl { left: 7px; bottom: 7px; border-right: 0; border-top: 0; border-radius: 0 0 0 5px; }
    .br { right: 7px; bottom: 7px; border-left: 0; border-top: 0; border-radius: 0 0 5px 0; }
    .mid { position: absolute; left: 50%; top: 50%; display: flex; flex-direction: column; align-items: center; gap: 9px;
      transform: translate(-50%, -50%) scale(var(--lens, 1)); }
    .lens { position: relative; width: 46px; height: 46px; border-radius: 50%;
      background: radial-gradient(circle at 35% 30%, rgba(209, 250, 229, .35), rgba(6, 78, 59, .7) 70%);
      box-shadow: 0 0 0 1px rgba(167, 243, 208, .5), 0 6px 18px rgba(0, 0, 0, .35); }
    .ring { position: absolute; inset: -4px; border-radius: 50%; border: 2px solid transparent;
      border-top-color: rgba(110, 231, 183, .95); border-right-color: rgba(110, 231, 183, .35); animation: spin 1.1s linear infinite; }
    .lens svg { position: absolute; inset: 9px; width: 28px; height: 28px; color: #a7f3d0; }
    .spark { position: absolute; left: 50%; bottom: 8px; width: 3px; height: 3px; border-radius: 50%; background: #d1fae5;
      animation: rise 1.6s ease-out infinite; opacity: 0; }
    .spark:nth-child(3) { left: 30%; animation-delay: .5s; }
    .spark:nth-child(4) { left: 68%; animation-delay: 1s; }
    .label { white-space: nowrap; letter-spacing: .02em; text-shadow: 0 1px 2px rgba(0, 0, 0, .5); text-align: center; }
    .bar { display: block; width: 96px; height: 2px; margin: 6px auto 0; border-radius: 2px; overflow: hidden; background: rgba(167, 243, 208, .2); }
    .bar::after { content: ''; display: block; height: 100%; background: #6ee7b7; transform-origin: 0 50%; animation: fill 2.2s ease-in-out infinite; }
    .done { position: absolute; left: 50%; top: 50%; width: 40px; height: 40px; margin: -20px 0 0 -20px; border-radius: 50%;
      display: none; align-items: center; justify-content: center; transform: scale(.6); opacity: 0;
      transition: transform .28s cubic-bezier(.24, 1, .4, 1), opacity .2s; }
    .done svg { width: 22px; height: 22px; fill: none; stroke: #fff; stroke-width: 2.6; stroke-linecap: round; stroke-linejoin: round; }
    .ok .done { display: flex; background: #059669; }
    .no .done { display: flex; background: #b7791f; }
    .ok .done, .no .done { transform: scale(1); opacity: 1; }
    .ok .mid, .no .mid, .ok .beam, .no .beam { opacity: 0; transition: opacity .15s; }
    .small .mid, .small .c, .small .sheen, .small .lattice { display: none; }
    .medium .label { display: none; }
    .medium { --lens: .8; }
    @keyframes spin { to { transform: rotate(1turn); } }
    @keyframes beam { from { transform: translateY(-100%); } to { transform: translateY(300%); } }
    @keyframes sheen { from { transform: translateX(-30%); } to { transform: translateX(30%); } }
    @keyframes corner { from { opacity: .45; } to { opacity: 1; } }
    @keyframes rise { 0% { transform: translateY(0); opacity: 0; } 30% { opacity: .9; } 100% { transform: translateY(-30px); opacity: 0; } }
    @keyframes fill { from { transform: scaleX(0); } 60% { transform: scaleX(1); } to { transform: scaleX(1); opacity: 0; } }
    .still * , .still *::before, .still *::after { animation: none !important; transition: none !important; }`;
  const MARK_SVG = '<svg viewBox="0 0 100 100" aria-hidden="true"><path fill="currentColor" d="M31.5 88C29.6 70 29.2 52 31 36C32.6 22.5 36.4 13.5 41.5 7.5C40.2 15 40.3 22 41.6 29.5C43 38 43.6 48 43.3 60C43.1 70 42.6 79 42.1 88Z"/><path fill="currentColor" d="M42.4 60.5C46.2 49.4 53.6 42.6 62 42.6C71.6 42.6 76.2 49.4 76.2 59.6V75.2C76.2 80.6 78.3 83.6 83.4 84.6C80.6 88.8 74.2 90.2 69.8 87.2C66.7 85.1 65.4 81.6 65.4 76.6V61.2C65.4 55.2 63.2 52.2 58.8 52.2C53.2 52.2 48 57 44 65Z"/></svg>';
  const TICK_SVG = '<svg viewBox="0 0 24 24"><path d="M5 12.5l4.5 4.5L19 7.5"/></svg>';
  const SHIELD_SVG = '<svg viewBox="0 0 24 24"><path d="M12 3l7 3v5.5c0 4.5-3 8-7 9.5-4-1.5-7-5-7-9.5V6z"/></svg>';

  const panels = new Map();
  const panelTimers = new Map();
  let overlayHost = null;
  let overlayRoot = null;
  let overlayFrame = 0;

  function overlayStart(el) {
    if (!active || panels.has(el) || panelTimers.has(el)) return;
    panelTimers.set(el, later(() => {
      panelTimers.delete(el);
      if (stateOf(el) === 'pending' && active && panels.size < OVERLAY_MAX && el.isConnected && onScreen(el)) openPanel(el);
    }, OVERLAY_DELAY));
  }

  function ensureOverlayHost() {
    const root = D.documentElement;
    if (!root) return false;
    if (!overlayHost) {
      overlayHost = D.createElement('orvex-checking');
      overlayRoot = overlayHost.attachShadow({ mode: 'closed' });
      const style = D.createElement('style');
      style.textContent = OVERLAY_CSS;
      overlayRoot.appendChild(style);
    }
    if (overlayHost.parentNode !== root) root.appendChild(overlayHost);
    return true;
  }

  function openPanel(el) {
    if (!ensureOverlayHost()) return;
    const node = D.createElement('div');
    node.className = 'p';
    if (reducedMotion()) node.classList.add('still');
    node.innerHTML = '<div class="glass"></div><div class="lattice"></div><div class="frame"></div><div class="beam"></div>' +
      '<div class="sheen"></div><i class="c tl"></i><i class="c tr"></i><i class="c bl"></i><i class="c br"></i>' +
      `<div class="mid"><div class="lens"><div class="ring"></div>${MARK_SVG}<i class="spark"></i><i class="spark"></i><i class="spark"></i></div>` +
      '<div class="label">Ilvo is checking<span class="bar"></span></div></div><div class="done"></div>';
    overlayRoot.appendChild(node);
    panels.set(el, { node, frames: 0, clips: [], radius: '0px', size: '', ending: false });
    nextFrame(() => node.classList.add('in'));
    if (!overlayFrame) overlayFrame = nextFrame(movePanels);
  }

  function overlayEnd(el, st) {
    const t = panelTimers.get(el);
    if (t) {
      clearTimeout(t);
      panelTimers.delete(el);
    }
    const p = panels.get(el);
    if (!p || p.ending) return;
    p.ending = true;
    const done = p.node.querySelector('.done');
    const shown = st === 'safe' || st === 'revealed' || st === null;
    done.innerHTML = shown ? TICK_SVG : SHIELD_SVG;
    p.node.classList.add(shown ? 'ok' : 'no', 'out');
    later(() => {
      p.node.remove();
      if (panels.get(el) === p) panels.delete(el);
    }, 720);
  }

  function endAllOverlays() {
    for (const [el, t] of panelTimers) { clearTimeout(t); panelTimers.delete(el); }
    for (const el of [...panels.keys()]) overlayEnd(el, 'safe');
  }

  function clipAncestors(el) {
    const out = [];
    let a = el.parentElement;
    for (let n = 0; a && a !== D.body && a !== D.documentElement && out.length < 8 && n < 40; n++, a = a.parentElement) {
      const cs = W.getComputedStyle(a);
      if (cs.overflowX !== 'visible' || cs.overflowY !== 'visible' || cs.clipPath !== 'none') out.push({ el: a, radius: cs.borderRadius });
    }
    return out;
  }

  function movePanels() {
    overlayFrame = 0;
    const off = !active;
    const v = viewport();
    for (const [el, p] of panels) {
      if (!p.ending && (off || !el.isConnected || stateOf(el) !== 'pending')) {
        overlayEnd(el, off || !el.isConnected ? 'safe' : stateOf(el));
      }
      if (p.frames++ % 30 === 0) {
        p.clips = clipAncestors(el);
        const own = W.getComputedStyle(el).borderRadius;
        p.radius = own && own !== '0px' ? own : (p.clips.find((c) => c.radius && c.radius !== '0px') || {}).radius || '0px';
      }
      const r = rectOf(el);
      let x0 = Math.max(0, r.left);
      let y0 = Math.max(0, r.top);
      let x1 = Math.min(v.w, r.right);
      let y1 = Math.min(v.h, r.bottom);
      for (const c of p.clips) {
        const cr = rectOf(c.el);
        x0 = Math.max(x0, cr.left);
        y0 = Math.max(y0, cr.top);
        x1 = Math.min(x1, cr.right);
        y1 = Math.min(y1, cr.bottom);
      }
      const w = x1 - x0;
      const h = y1 - y0;
      const s = p.node.style;
      if (w < 4 || h < 4) {
        if (!p.ending) {
          p.node.remove();
          panels.delete(el);
        }
        continue;
      }
      const side = Math.min(r.width, r.height);
      const cls = side < 64 ? 'small' : side < 120 || r.width < 150 ? 'medium' : 'full';
      const size = `${Math.round(w)}x${Math.round(h)}`;
      if (p.size !== size) {
        p.size = size;
        s.width = `${w}px`;
        s.height = `${h}px`;
        s.setProperty('--lens', String(Math.min(1.7, Math.max(1, side / 220)) * (cls === 'medium' ? 0.8 : 1)));
      }
      if (p.cls !== cls) {
        if (p.cls) p.node.classList.remove(p.cls);
        p.node.classList.add(cls);
        p.cls = cls;
      }
      if (s.borderRadius !== p.radius) s.borderRadius = p.radius;
      const tr = `translate(${x0}px, ${y0}px)`;
      if (s.transform !== tr) s.transform = tr;
    }
    if (panels.size) overlayFrame = nextFrame(movePanels);
  }

  // ---------------------------------------------------------------------------------------
  // Every element we keep state on, in the document and in the watched shadow roots.

  function allMarked() {
    const out = [];
    for (const root of liveRoots()) for (const el of root.querySelectorAll('[data-orvex],[data-orvex-key],[data-orvex-orig],[data-orvex-bg]')) out.push(el);
    return out;
  }

  // ---------------------------------------------------------------------------------------
  // Page reveal from the shield, and Alt+click on one picture.

  function revealPage(on) {
    if (on) {
      if (S.allowReveal !== true) return;
      active = false;
      markRoot();
      endAllOverlays();
      for (const el of allMarked()) {
        if (mine(el, 'data-orvex-orig') !== null && tag(el) === 'img') restorePicture(el, 'revealed');
        else if (mine(el, 'data-orvex-bg')) {
          clearCoveredBackground(el);
          setState(el, 'revealed');
        }
      }
      return;
    }
    resetPage();
    workOutActive();
    if (active) scanAll();
  }

  function revealOne(el, allowed) {
    const st = stateOf(el);
    if (mine(el, 'data-orvex-orig') !== null && st !== 'revealed') {
      if (allowed) restorePicture(el, 'revealed');
    } else if (st === 'hidden' || st === 'pending' || st === 'pending-bg') {
      if (allowed) {
        if (mine(el, 'data-orvex-bg')) clearCoveredBackground(el);
        setState(el, 'revealed');
        if (VIDEOS.has(el)) dropMask(el);
      }
    } else {
      setState(el, 'hidden');
    }
  }

  function onClick(e) {
    if (!e.altKey || !e.isTrusted) return;
    const candidates = [e.target];
    try {
      if (D.elementsFromPoint) candidates.push(...D.elementsFromPoint(e.clientX, e.clientY));
    } catch (err) { /* none */ }
    const el = candidates.find((c) => isEl(c) && (tag(c) === 'img' || tag(c) === 'video' || stateOf(c) !== null));
    if (!el) return;
    e.preventDefault();
    e.stopPropagation();
    const allowed = S.allowReveal !== false;
    if (e.shiftKey) {
      if (mine(el, 'data-orvex-orig') !== null && stateOf(el) === 'revealed') restorePicture(el, 'hidden');
      else setState(el, 'hidden');
      return;
    }
    revealOne(el, allowed);
  }

  // ---------------------------------------------------------------------------------------
  // Settings changes, reset and the active switch.

  function workOutActive() {
    const was = active;
    active = SH.isActive(S, documentHost(), now());
    markRoot();
    if (was && !active) endAllOverlays();
    return active && !was;
  }

  function resetPage() {
    endAllOverlays();
    for (const el of allMarked()) {
      if (tag(el) === 'img' && mine(el, 'data-orvex-orig') !== null) {
        restorePicture(el, 'pending');
        drop(el, 'data-orvex-orig');
      }
      if (mine(el, 'data-orvex-bg')) clearCoveredBackground(el);
      const i = INFO.get(el);
      if (i) {
        i.tries = 0;
        i.deco = null;
        i.bgAddress = null;
        i.bgAsked = false;
        i.judged = false;
        i.otherAsked = null;
        i.looked = false;
        i.parked = false;
      }
      forgetNear(el);
      unwatchSize(el);
      breathEnd(el);
      drop(el, 'data-orvex-tries');
      drop(el, 'data-orvex-bg-src');
      drop(el, 'data-orvex-key');
      drop(el, 'data-orvex-cut');
      drop(el, 'data-orvex-boxed');
      drop(el, 'data-orvex-busy');
      drop(el, 'data-orvex-shot');
      drop(el, 'data-orvex');
    }
    for (const v of [...followed]) forgetVideo(v);
    for (const job of waiting) job.resolve({ verdict: PARKED });
    waiting = [];
    verdicts = new Map();
  }

  function scanAll() {
    for (const root of liveRoots()) {
      for (const el of root.querySelectorAll(PICTURE_SEL)) visit(el);
    }
    sweepAll();
  }

  function onSettingsChanged(changes) {
    if (!changes || typeof changes !== 'object') return;
    const { settings, changed } = SH.applyChanges(S, changes);
    useSettings(settings);
    const reset = changed.some((k) => SH.RESET_KEYS.includes(k));
    if (reset) resetPage();
    const justActive = workOutActive();
    for (const v of followed) {
      const m = MASKS.get(v);
      if (m) { for (const b of m.boxes) b.laid = ''; drawBoxes(m); }
    }
    if (active && (reset || justActive)) scanAll();
  }

  // ---------------------------------------------------------------------------------------
  // Start.

  function start() {
    observer = new MutationObserver(safely(onMutations));
    if (W.IntersectionObserver) {
      nearIO = new IntersectionObserver(safely(onNear), { rootMargin: NEAR_MARGIN });
      seenIO = new IntersectionObserver(safely(onSeen));
      breathIO = new IntersectionObserver(safely(onBreath));
    }
    if (W.ResizeObserver) sizer = new ResizeObserver(safely(onSizes));
    markRoot();
    watchRoot(D);
    D.addEventListener('__orvex_shadow', safely(onShadowAnnounced), true);
    D.addEventListener('mouseover', safely(hoverChanged), true);
    D.addEventListener('focusin', safely(hoverChanged), true);
    D.addEventListener('fullscreenchange', safely(onFullscreen), true);
    D.addEventListener('webkitfullscreenchange', safely(onFullscreen), true);
    W.addEventListener('click', safely(onClick), true);
    W.addEventListener('resize', safely(watchResponsive), { passive: true });
    // eslint-disable-next-line no-undef
    const shadowWatch = typeof vxShadowWatch === 'function' ? vxShadowWatch : W.vxShadowWatch;
    if (typeof shadowWatch === 'function') {
      try {
        shadowWatch(safely((root) => { if (root && root.host && !/^orvex-/.test(tag(root.host))) watchRoot(root); }));
      } catch (e) { /* the page script offers none */ }
    }
    discover(D);
    sheetsChanged(true);
    const settle = safely((got) => {
      if (ready) return;
      ready = true;
      useSettings(SH.withDefaults(got));
      const becameActive = workOutActive();
      if (!active) resetPage();
      else if (becameActive) scanAll();
      else rejudgeWithSettings();
      pump();
    });
    try {
      const p = chrome.storage.sync.get(Object.assign({}, SH.DEFAULTS), settle);
      if (p && typeof p.then === 'function') p.then(settle, () => settle(null));
    } catch (e) {
      settle(null);
    }
    try {
      chrome.storage.onChanged.addListener(safely((changes, area) => {
        if (area === undefined || area === 'sync') onSettingsChanged(changes);
      }));
    } catch (e) { /* no settings events */ }
    try {
      chrome.runtime.onMessage.addListener(safely((msg) => {
        if (msg && msg.type === 'orvex:revealPage') revealPage(msg.on === true);
      }));
    } catch (e) { /* no messages */ }
    D.addEventListener('DOMContentLoaded', safely(() => sheetsChanged(false)), { once: true });
    W.addEventListener('load', safely(() => sheetsChanged(false)), { once: true });
  }

  // Pictures seen before the settings arrived were looked at with the defaults, which
  // send nothing to the engine and pass as small only what every setting passes. What the
  // real settings decide without the engine (hide all, the garment rule switched off,
  // videos not screened) is looked at again.
  function rejudgeWithSettings() {
    if (hideAll() || S.hideImmodest === false || S.filterVideos === false) {
      resetPage();
      scanAll();
    }
  }

  // Responsive pictures change their chosen file when the window or zoom changes; each
  // frame of the next few seconds compares what they show with what was judged.
  let responsiveUntil = 0;
  let responsiveFrame = 0;
  function watchResponsive() {
    responsiveUntil = clock() + 3000;
    if (!responsiveFrame) responsiveFrame = nextFrame(responsiveTick);
  }
  function responsiveTick() {
    responsiveFrame = 0;
    if (!active) return;
    for (const root of liveRoots()) {
      for (const img of root.querySelectorAll('img[srcset], picture img')) {
        const key = mine(img, 'data-orvex-key');
        if (key && isFinal(stateOf(img)) && mine(img, 'data-orvex-orig') === null && addressOf(img) !== key) checkImage(img);
      }
    }
    if (clock() < responsiveUntil) responsiveFrame = nextFrame(responsiveTick);
  }

  // What the tests drive; `self` is private to this run of the script.
  self.MirevoScreen = {
    get settings() { return S; },
    get active() { return active; },
    get ready() { return ready; },
    queue: () => ({ waiting: waiting.length, inFlight }),
    stateOf,
    flushStats,
    panels: () => panels.size,
    masks: (v) => MASKS.get(v) || null,
    cutPieces,
  };

  start();
})();
