/* The engine's decisions that need no model and no pixels: thresholds, the hide options and
 * cache keys, the views a picture is classified in, the geometry of people, faces and covers,
 * coverage, the job queue and the caches. Plain functions over plain values, shared by the AI
 * page (engine.js) and the script tests. */
(function (root) {
  'use strict';

  const C = Object.freeze({
    NSFW_SIZE: 224,
    // Scores per view in the classifier's answer (Drawing, Hentai, Neutral, Porn, Sexy).
    CLASSES_COUNT: 5,
    // The person detector (CenterNet) is resized to this side by the build (it was exported for 512).
    PERSON_SIDE: 320,
    FACE_QUICK_SIDE: 416,
    FACE_FAST_SIDE: 640,
    FACE_MAX_SIDE: 960,
    SKIN_SIDE: 480,
    NUDE_SIDE: 416,
    CROP_SIDE: 420,
    MAX_PERSON_CROPS: 4,
    OUT_MAX_SIDE: 1280,
    MAX_CONCURRENCY: 2,
    SMALL_SIDE: 160,
    MAX_TILES: 4,
    EXTRA_FRAMES: 3,
    TEXT_CELL: 6,
    JOB_MAX_WAIT: 25000,
    VERDICT_CACHE_SIZE: 4000,
    IMAGE_CACHE_SIZE: 150,
    QUEUE_MAX: 400,
    QUEUE_KEEP: 200,
    REMEMBER_KEY: 'vx-verdicts-v4',
    REMEMBER_MAX: 8000,
    REMEMBER_KEEP: 6000,
    REMEMBER_EVERY: 3000,
    // The image copies never hold more than this per picture; a data: URL must not either.
    MAX_BODY_BYTES: 15 * 1024 * 1024,
    ANIMATION_MAX_BYTES: 12 * 1024 * 1024,
    // A decoded picture costs 4 bytes a pixel; beyond this a small file could take gigabytes.
    MAX_PIXELS: 40 * 1000 * 1000,
  });

  const THRESHOLDS = Object.freeze({
    low: Object.freeze({ explicit: 0.6, sexy: 0.85, person: 0.65, female: 0.6, face: 0.45, unknown: false }),
    med: Object.freeze({ explicit: 0.4, sexy: 0.6, person: 0.5, female: 0.4, face: 0.35, unknown: false }),
    high: Object.freeze({ explicit: 0.22, sexy: 0.35, person: 0.38, female: 0.28, face: 0.28, unknown: true }),
  });

  function sensitivityName(value) {
    return value === 'low' || value === 'high' ? value : 'med';
  }

  function thresholds(value) {
    return THRESHOLDS[sensitivityName(value)];
  }

  const PARTS = ['chest', 'belly', 'arms', 'legs', 'buttocks', 'feet'];

  function isObject(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v);
  }

  // The checklist from the page when it sent one, else the older `mode` preset.
  function hideOptions(req) {
    const mode = typeof req.mode === 'string' ? req.mode : '';
    const cover = typeof req.cover === 'string' ? req.cover : '';
    const parts = {};
    if (isObject(req.hide)) {
      const h = req.hide;
      const p = isObject(h.parts) ? h.parts : {};
      for (const name of PARTS) parts[name] = !!p[name];
      return {
        explicit: h.explicit !== false,
        immodest: h.immodest !== false,
        immodestStrict: true,
        womenFaces: !!h.womenFaces,
        womenBody: !!h.womenBody,
        men: !!h.men,
        parts,
        partsMen: !!h.partsMen,
        precise: !!h.precise,
        legacyStrict: false,
      };
    }
    for (const name of PARTS) parts[name] = false;
    return {
      explicit: true,
      immodest: true,
      immodestStrict: mode === 'porda' || mode === 'strict',
      womenFaces: mode === 'porda',
      womenBody: mode === 'porda' && cover !== 'face',
      men: false,
      parts,
      partsMen: false,
      precise: false,
      legacyStrict: mode === 'strict',
    };
  }

  function hideKey(o) {
    const flags = [o.explicit, o.immodest, o.womenFaces, o.womenBody, o.men, o.partsMen, o.precise, o.legacyStrict, o.immodestStrict];
    for (const name of PARTS) flags.push(o.parts[name]);
    return flags.map((f) => (f ? '1' : '0')).join('');
  }

  function pictureId(req) {
    if (typeof req.cacheId === 'string' && req.cacheId) return req.cacheId;
    if (typeof req.url === 'string' && req.url) return req.url;
    return '';
  }

  function cacheKey(req, o) {
    if (req.noCache === true) return null;
    const id = pictureId(req);
    if (!id) return null;
    return hideKey(o) + '|' + sensitivityName(req.sensitivity) + '|' + id;
  }

  function wantParts(o) {
    return PARTS.some((name) => o.parts[name]);
  }

  function wantPeople(o) {
    return o.womenFaces || o.womenBody || o.men || wantParts(o) || o.legacyStrict;
  }

  // --- classifier scores -----------------------------------------------------------------

  const CLASSES = ['drawing', 'hentai', 'neutral', 'porn', 'sexy'];

  function scoresFrom(values) {
    const s = {};
    CLASSES.forEach((name, i) => { s[name] = Number(values[i]) || 0; });
    return s;
  }

  function isBad(s, o, t) {
    const explicit = s.porn + s.hentai;
    if (o.explicit && explicit >= t.explicit) return true;
    if (o.immodest && (s.sexy >= t.sexy || (o.immodestStrict && s.sexy + explicit >= t.explicit))) return true;
    return false;
  }

  // Scores over several views of one picture: the worst of each.
  function worstScores(a, b) {
    return {
      drawing: a.drawing,
      hentai: Math.max(a.hentai, b.hentai),
      neutral: Math.min(a.neutral, b.neutral),
      porn: Math.max(a.porn, b.porn),
      sexy: Math.max(a.sexy, b.sexy),
    };
  }

  // Square tiles along a long picture, or one centred crop of a large one (pixel rectangles).
  function extraViews(W, H) {
    const long = Math.max(W, H);
    const short = Math.min(W, H);
    if (short < 120) return [];
    if (long / short >= 1.45) {
      const n = Math.min(C.MAX_TILES, Math.ceil(long / short));
      const views = [];
      for (let i = 0; i < n; i++) {
        const start = Math.round(((long - short) * i) / (n - 1));
        views.push(W >= H ? { x: start, y: 0, w: short, h: short } : { x: 0, y: start, w: short, h: short });
      }
      return views;
    }
    if (long >= 480) {
      const w = Math.round(W * 0.62);
      const h = Math.round(H * 0.62);
      return [{ x: Math.round((W - w) / 2), y: Math.round((H - h) / 2), w, h }];
    }
    return [];
  }

  // --- boxes -----------------------------------------------------------------------------

  function clamp(v, lo, hi) {
    return v < lo ? lo : v > hi ? hi : v;
  }

  function clip(b) {
    return Object.assign({}, b, { x0: clamp(b.x0, 0, 1), y0: clamp(b.y0, 0, 1), x1: clamp(b.x1, 0, 1), y1: clamp(b.y1, 0, 1) });
  }

  function area(b) {
    return Math.max(0, b.x1 - b.x0) * Math.max(0, b.y1 - b.y0);
  }

  function iou(a, b) {
    const w = Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0);
    const h = Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0);
    if (w <= 0 || h <= 0) return 0;
    const inter = w * h;
    const union = area(a) + area(b) - inter;
    return union > 0 ? inter / union : 0;
  }

  // Highest score first; a box overlapping a kept one by more than `limit` is dropped.
  function suppress(boxes, limit) {
    const sorted = boxes.slice().sort((a, b) => b.score - a.score);
    const kept = [];
    for (const b of sorted) {
      if (!kept.some((k) => iou(k, b) > limit)) kept.push(b);
    }
    return kept;
  }

  function round4(v) {
    return Math.round(v * 10000) / 10000;
  }

  // A box found in a pixel rectangle `part` of a W x H picture, as whole-picture fractions.
  function mapToPicture(b, part, W, H) {
    return Object.assign({}, b, {
      x0: (part.x + b.x0 * part.w) / W,
      y0: (part.y + b.y0 * part.h) / H,
      x1: (part.x + b.x1 * part.w) / W,
      y1: (part.y + b.y1 * part.h) / H,
    });
  }

  // Where the person detector looks: the whole picture, and for a large, long one also both
  // ends of its longer side (60 % each), so that small figures in wide pictures are not lost.
  // In a picture closer to a square an end is drawn no larger than the whole, so searching it
  // again would only cost a pass.
  function personParts(W, H) {
    const parts = [{ x: 0, y: 0, w: W, h: H }];
    const long = Math.max(W, H);
    if (long >= 900 && long >= 1.3 * Math.min(W, H)) {
      if (W >= H) {
        const w = Math.round(W * 0.6);
        parts.push({ x: 0, y: 0, w, h: H }, { x: W - w, y: 0, w, h: H });
      } else {
        const h = Math.round(H * 0.6);
        parts.push({ x: 0, y: 0, w: W, h }, { x: 0, y: H - h, w: W, h });
      }
    }
    return parts;
  }

  // Raw detections of one letterboxed pass (fractions of the drawn area) to kept person boxes.
  function keepPeople(raw, minScore) {
    const boxes = [];
    for (const d of raw) {
      if (d.cls !== 0 || !(d.score >= minScore)) continue;
      const b = { x0: clamp(d.x0, 0, 1), y0: clamp(d.y0, 0, 1), x1: clamp(d.x1, 0, 1), y1: clamp(d.y1, 0, 1), score: d.score };
      if (area(b) < 0.004) continue;
      boxes.push(b);
    }
    return suppress(boxes, 0.5);
  }

  function faceSide(people) {
    if (!people.length) return C.FACE_QUICK_SIDE;
    const tallest = Math.max(...people.map((p) => p.y1 - p.y0));
    return tallest < 0.35 ? C.FACE_MAX_SIDE : C.FACE_FAST_SIDE;
  }

  function needsSecondOpinion(face) {
    return face.female > 0.2 && face.female < 0.8;
  }

  // The square around a face (1.15 times its longer pixel side) for the mirrored second opinion.
  function secondOpinionRect(face, W, H) {
    const fw = (face.x1 - face.x0) * W;
    const fh = (face.y1 - face.y0) * H;
    const side = Math.max(1, Math.round(Math.max(fw, fh) * 1.15));
    const cx = ((face.x0 + face.x1) / 2) * W;
    const cy = ((face.y0 + face.y1) / 2) * H;
    return { x: Math.round(cx - side / 2), y: Math.round(cy - side / 2), w: side, h: side };
  }

  // The pixel rectangle searched for faces inside one person, and its scale towards CROP_SIDE.
  function personCropRect(p, W, H) {
    const px = p.x0 * W;
    const py = p.y0 * H;
    const pw = (p.x1 - p.x0) * W;
    let ph = (p.y1 - p.y0) * H;
    if (ph > 1.4 * pw) ph *= 0.6;
    const x = Math.floor(px);
    const y = Math.floor(py);
    const w = Math.max(1, Math.ceil(pw));
    const h = Math.max(1, Math.ceil(ph));
    return { x, y, w, h, scale: Math.min(3, C.CROP_SIDE / Math.max(w, h)) };
  }

  // Merges a second set of faces into the first: an overlapping face votes on the known one's
  // `female` (running mean), others are added.
  function mergeFaces(known, found) {
    const out = known.map((f) => Object.assign({ votes: f.votes || 1 }, f));
    for (const f of found) {
      const match = out.find((k) => iou(k, f) > 0.35);
      if (match) {
        match.female = (match.female * match.votes + f.female) / (match.votes + 1);
        match.votes += 1;
      } else {
        out.push(Object.assign({ votes: 1 }, f));
      }
    }
    return out;
  }

  function faceCover(f) {
    const w = f.x1 - f.x0;
    const h = f.y1 - f.y0;
    return clip({ x0: f.x0 - 0.22 * w, y0: f.y0 - 0.38 * h, x1: f.x1 + 0.22 * w, y1: f.y1 + 0.22 * h, face: true });
  }

  function figureCover(f, p) {
    const w = f.x1 - f.x0;
    const h = f.y1 - f.y0;
    if (p) {
      return clip({
        x0: Math.min(p.x0, f.x0 - 0.5 * w),
        y0: Math.min(p.y0, f.y0 - 0.7 * h),
        x1: Math.max(p.x1, f.x1 + 0.5 * w),
        y1: p.y1,
        face: false,
      });
    }
    return clip({ x0: f.x0 - 1.2 * w, y0: f.y0 - 0.8 * h, x1: f.x1 + 1.2 * w, y1: f.y1 + 7 * h, face: false });
  }

  function centreIn(f, b) {
    const cx = (f.x0 + f.x1) / 2;
    const cy = (f.y0 + f.y1) / 2;
    return cx >= b.x0 && cx <= b.x1 && cy >= b.y0 && cy <= b.y1;
  }

  // Persons with their face (the topmost face whose centre lies in the box); faces of nobody
  // become persons without a box.
  function pairPeople(people, faces) {
    const used = new Set();
    const persons = people.map((box) => {
      let face = null;
      for (const f of faces) {
        if (centreIn(f, box) && (!face || f.y0 < face.y0)) face = f;
      }
      if (face) used.add(face);
      return { box, face };
    });
    for (const f of faces) {
      if (!used.has(f)) persons.push({ box: null, face: f });
    }
    return persons;
  }

  // Steps 13 and 14 of the decision: what each person gets.
  function planCovers(persons, o, t, small) {
    const covers = [];
    const skinTargets = [];
    const parts = wantParts(o);
    for (const p of persons) {
      const woman = !!p.face && p.face.female >= t.female;
      const man = !!p.face && !woman;
      const unknown = !p.face;
      const possibleWoman = unknown && (small || t.unknown);
      const whole = (woman && o.womenBody) || (man && o.men) ||
        (unknown && (o.men || (possibleWoman && (o.womenBody || o.womenFaces))));
      if (whole) {
        covers.push(p.face ? figureCover(p.face, p.box) : Object.assign({}, clip(p.box), { face: false }));
        continue;
      }
      if (p.face && ((woman && o.womenFaces) || (man && o.men))) covers.push(faceCover(p.face));
      if (parts && p.box && (!p.face || p.face.female >= Math.max(0.2, t.female - 0.15) || o.partsMen)) {
        skinTargets.push(p);
      }
    }
    return { covers, skinTargets };
  }

  // Share of the picture hidden: grid cells under a cover or part box, plus each mask's skin.
  function coverage(covers, partBoxes, masks) {
    const boxes = covers.concat(partBoxes);
    let hit = 0;
    for (let i = 0; i < 24; i++) {
      const y = (i + 0.5) / 24;
      for (let j = 0; j < 24; j++) {
        const x = (j + 0.5) / 24;
        if (boxes.some((b) => x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1)) hit++;
      }
    }
    let share = hit / 576;
    for (const m of masks) share += m.cover * area(m.box);
    return share;
  }

  function roundBox(b, face) {
    const out = { x0: round4(b.x0), y0: round4(b.y0), x1: round4(b.x1), y1: round4(b.y1) };
    if (face !== undefined) out.face = face;
    return out;
  }

  // --- pictures as bytes -----------------------------------------------------------------

  function ascii(bytes, at, n) {
    let s = '';
    for (let i = 0; i < n && at + i < bytes.length; i++) s += String.fromCharCode(bytes[at + i]);
    return s;
  }

  function isAnimated(type, bytes) {
    const t = String(type || '').toLowerCase();
    if (t.includes('gif')) return true;
    return t.includes('webp') && bytes.length > 20 && ascii(bytes, 12, 4) === 'VP8X' && (bytes[20] & 2) !== 0;
  }

  // Which later frames of an n-frame animation are looked at.
  function laterFrames(n) {
    if (!(n > 1)) return [];
    const out = [];
    for (const f of [0.25, 0.5, 0.75]) {
      const i = clamp(Math.round(n * f), 1, n - 1);
      if (!out.includes(i)) out.push(i);
    }
    return out.slice(0, C.EXTRA_FRAMES);
  }

  // Width and height from a picture's header, before anything is decoded; null when unknown.
  function pictureSize(bytes) {
    const b = bytes;
    const u16be = (i) => (b[i] << 8) | b[i + 1];
    const u16le = (i) => b[i] | (b[i + 1] << 8);
    const u32be = (i) => ((b[i] << 24) >>> 0) + (b[i + 1] << 16) + (b[i + 2] << 8) + b[i + 3];
    if (b.length >= 24 && b[0] === 0x89 && ascii(b, 1, 3) === 'PNG') return { w: u32be(16), h: u32be(20) };
    if (b.length >= 10 && ascii(b, 0, 4) === 'GIF8') return { w: u16le(6), h: u16le(8) };
    if (b.length >= 26 && ascii(b, 0, 2) === 'BM') {
      const h = b[22] | (b[23] << 8) | (b[24] << 16) | (b[25] << 24);
      return { w: Math.abs(b[18] | (b[19] << 8) | (b[20] << 16) | (b[21] << 24)), h: Math.abs(h) };
    }
    if (b.length >= 30 && ascii(b, 0, 4) === 'RIFF' && ascii(b, 8, 4) === 'WEBP') {
      const kind = ascii(b, 12, 4);
      if (kind === 'VP8X') return { w: 1 + (b[24] | (b[25] << 8) | (b[26] << 16)), h: 1 + (b[27] | (b[28] << 8) | (b[29] << 16)) };
      if (kind === 'VP8 ') return { w: u16le(26) & 0x3fff, h: u16le(28) & 0x3fff };
      if (kind === 'VP8L') {
        const bits = b[21] | (b[22] << 8) | (b[23] << 16) | (b[24] << 24);
        return { w: (bits & 0x3fff) + 1, h: ((bits >>> 14) & 0x3fff) + 1 };
      }
      return null;
    }
    if (b.length >= 4 && b[0] === 0xff && b[1] === 0xd8) {
      let i = 2;
      while (i + 9 < b.length) {
        if (b[i] !== 0xff) { i++; continue; }
        const marker = b[i + 1];
        if (marker === 0xff) { i++; continue; }
        if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { i += 2; continue; }
        const len = u16be(i + 2);
        const sof = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
        if (sof) return { w: u16be(i + 7), h: u16be(i + 5) };
        if (len < 2) return null;
        i += 2 + len;
      }
      return null;
    }
    return null;
  }

  function isSvgType(type) {
    return String(type || '').toLowerCase().includes('svg');
  }

  // --- caches and the queue --------------------------------------------------------------

  class Lru {
    constructor(limit) {
      this.limit = limit;
      this.map = new Map();
    }
    get(key) {
      if (!this.map.has(key)) return undefined;
      const v = this.map.get(key);
      this.map.delete(key);
      this.map.set(key, v);
      return v;
    }
    set(key, value) {
      this.map.delete(key);
      this.map.set(key, value);
      while (this.map.size > this.limit) this.map.delete(this.map.keys().next().value);
    }
    get size() {
      return this.map.size;
    }
  }

  // Verdicts kept across runs in local storage: key -> 1 (safe) or 0 (unsafe), oldest first.
  class Remembered {
    constructor(storage, now, schedule) {
      this.storage = storage;
      this.now = now;
      this.schedule = schedule;
      this.map = new Map();
      this.lastWrite = 0;
      this.pending = false;
      this.broken = false;
      try {
        const raw = storage && storage.getItem(C.REMEMBER_KEY);
        const obj = raw ? JSON.parse(raw) : null;
        if (isObject(obj)) {
          for (const [k, v] of Object.entries(obj)) if (v === 0 || v === 1) this.map.set(k, v);
        }
      } catch (e) {
        // Unreadable or unavailable storage: start empty.
      }
    }
    get(key) {
      return this.map.has(key) ? this.map.get(key) : undefined;
    }
    set(key, safe) {
      this.map.delete(key);
      this.map.set(key, safe ? 1 : 0);
      if (this.map.size > C.REMEMBER_MAX) {
        const drop = this.map.size - C.REMEMBER_KEEP;
        const it = this.map.keys();
        for (let i = 0; i < drop; i++) this.map.delete(it.next().value);
      }
      this.flushSoon();
    }
    flushSoon() {
      if (this.pending || this.broken) return;
      const wait = Math.max(0, this.lastWrite + C.REMEMBER_EVERY - this.now());
      this.pending = true;
      this.schedule(() => {
        this.pending = false;
        this.flush();
      }, wait);
    }
    flush() {
      if (this.broken || !this.storage) return;
      this.lastWrite = this.now();
      try {
        this.storage.setItem(C.REMEMBER_KEY, JSON.stringify(Object.fromEntries(this.map)));
      } catch (e) {
        // Storage full or refused: remembering stops for this run, judging goes on.
        this.broken = true;
      }
    }
  }

  function isPriority(job) {
    return job.req.noCache === true || job.req.urgent === true;
  }

  // Waiting jobs: urgent ones and uncached snapshots go before the first ordinary one.
  class JobQueue {
    constructor() {
      this.waiting = [];
    }
    // Adds a job; returns the jobs pushed out by overflow (to be answered `busy`).
    push(job) {
      if (isPriority(job)) {
        const at = this.waiting.findIndex((j) => !isPriority(j));
        if (at < 0) this.waiting.push(job);
        else this.waiting.splice(at, 0, job);
      } else {
        this.waiting.push(job);
      }
      if (this.waiting.length > C.QUEUE_MAX) return this.waiting.splice(C.QUEUE_KEEP, this.waiting.length - C.QUEUE_MAX);
      return [];
    }
    shift() {
      return this.waiting.shift();
    }
    get length() {
      return this.waiting.length;
    }
  }

  const api = {
    C, THRESHOLDS, PARTS, CLASSES,
    sensitivityName, thresholds, hideOptions, hideKey, pictureId, cacheKey, wantParts, wantPeople,
    scoresFrom, isBad, worstScores, extraViews,
    clamp, clip, area, iou, suppress, round4, roundBox, mapToPicture, personParts, keepPeople,
    faceSide, needsSecondOpinion, secondOpinionRect, personCropRect, mergeFaces,
    faceCover, figureCover, centreIn, pairPeople, planCovers, coverage,
    isAnimated, laterFrames, pictureSize, isSvgType,
    Lru, Remembered, JobQueue,
  };
  root.VXEngineCore = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
