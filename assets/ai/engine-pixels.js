/* Pixel methods of the engine that need no model: exposed-skin masks (a skin-colour model
 * learnt from the person's own face, zones below the neck) and the finder of text lines in
 * video frames. Both work on plain RGBA pixel arrays ({ data, width, height }), so the page
 * and the script tests run the same code. */
(function (root) {
  'use strict';

  function ycc(r, g, b) {
    return [
      0.299 * r + 0.587 * g + 0.114 * b,
      128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
      128 + 0.5 * r - 0.418688 * g - 0.081312 * b,
    ];
  }

  // Learns the skin colour from the inner part of a face box (pixels), leaving out eyes,
  // brows, glasses and beard shadow; null with too few samples.
  function skinModel(img, face) {
    const fw = face.x1 - face.x0;
    const fh = face.y1 - face.y0;
    const xs = Math.max(0, Math.floor(face.x0 + 0.25 * fw));
    const xe = Math.min(img.width, Math.ceil(face.x0 + 0.75 * fw));
    const ys = Math.max(0, Math.floor(face.y0 + 0.35 * fh));
    const ye = Math.min(img.height, Math.ceil(face.y0 + 0.85 * fh));
    const sum = [0, 0, 0];
    const sq = [0, 0, 0];
    let n = 0;
    for (let y = ys; y < ye; y++) {
      for (let x = xs; x < xe; x++) {
        const i = (y * img.width + x) * 4;
        const c = ycc(img.data[i], img.data[i + 1], img.data[i + 2]);
        if (c[2] < 128 || c[1] > 140) continue;
        for (let k = 0; k < 3; k++) {
          sum[k] += c[k];
          sq[k] += c[k] * c[k];
        }
        n++;
      }
    }
    if (n < 12) return null;
    const mean = sum.map((s) => s / n);
    const sd = sq.map((s, k) => Math.sqrt(Math.max(0, s / n - mean[k] * mean[k])));
    return {
      mean,
      tolY: Math.max(3 * sd[0], 60),
      tolCb: Math.max(2.6 * sd[1], 7),
      tolCr: Math.max(2.6 * sd[2], 7),
    };
  }

  function isSkin(model, r, g, b) {
    const [Y, Cb, Cr] = ycc(r, g, b);
    if (!model) return Y > 45 && Cr >= 135 && Cr <= 172 && Cb >= 80 && Cb <= 125;
    return Math.abs(Cb - model.mean[1]) <= model.tolCb && Math.abs(Cr - model.mean[2]) <= model.tolCr &&
      Y >= model.mean[0] - model.tolY && Y <= model.mean[0] + model.tolY + 25;
  }

  // The body zone of a pixel centre (u, v) for one person, or null when it is not body skin
  // that the zones look at (above the neck, inside the head box).
  function zoneAt(u, v, g) {
    const dy = (v - g.neck) / g.fh;
    if (dy < -0.05) return null;
    if (g.head && u >= g.head.x0 && u <= g.head.x1 && v >= g.head.y0 && v <= g.head.y1) return null;
    if (v >= g.feetFrom) return 'feet';
    if (Math.abs(u - g.centre) > 1.15 * g.half && dy < 4.4) return 'arms';
    if (dy < 2.1) return 'chest';
    if (dy < 3.7) return 'belly';
    if (dy < 4.6) return 'buttocks';
    return 'legs';
  }

  // Zone geometry of one person in pixels of the image; `person` and `face` are fractions.
  function zoneGeometry(person, face, W, H) {
    const p = { x0: person.x0 * W, y0: person.y0 * H, x1: person.x1 * W, y1: person.y1 * H };
    const pw = p.x1 - p.x0;
    const ph = p.y1 - p.y0;
    const g = {};
    if (face) {
      const f = { x0: face.x0 * W, y0: face.y0 * H, x1: face.x1 * W, y1: face.y1 * H };
      g.fw = f.x1 - f.x0;
      g.fh = f.y1 - f.y0;
      g.neck = f.y1;
      g.centre = (f.x0 + f.x1) / 2;
      g.half = 0.95 * g.fw;
      g.head = { x0: f.x0 - 0.35 * g.fw, x1: f.x1 + 0.35 * g.fw, y0: f.y0 - 0.7 * g.fh, y1: f.y1 + 0.04 * g.fh };
    } else {
      g.fw = 0.3 * pw;
      g.fh = ph / 7;
      g.neck = p.y0 + 1.1 * g.fh;
      g.centre = (p.x0 + p.x1) / 2;
      g.half = 0.2 * pw;
      g.head = null;
    }
    g.fh = Math.max(g.fh, 1e-6);
    g.feetFrom = p.y1 - 0.09 * ph;
    g.scan = {
      x0: Math.max(0, Math.floor(p.x0 - 0.04 * W)),
      x1: Math.min(W, Math.ceil(p.x1 + 0.04 * W)),
      y0: Math.max(0, Math.floor(Math.max(p.y0, g.neck))),
      y1: Math.min(H, Math.ceil(p.y1 + 0.02 * H)),
    };
    return g;
  }

  // The exposed-skin mask of one person: alpha over the scanned area, its box (fractions) and
  // the share of the area that is skin; null when too little skin is found.
  function skinMask(img, person, face, parts, model) {
    const W = img.width;
    const H = img.height;
    const g = zoneGeometry(person, face, W, H);
    const s = g.scan;
    const w = s.x1 - s.x0;
    const h = s.y1 - s.y0;
    if (w < 4 || h < 4) return null;
    const alpha = new Uint8ClampedArray(w * h);
    let count = 0;
    for (let y = 0; y < h; y++) {
      const v = s.y0 + y + 0.5;
      for (let x = 0; x < w; x++) {
        const u = s.x0 + x + 0.5;
        let zone = zoneAt(u, v, g);
        if (zone === 'buttocks' && !parts.buttocks) zone = 'legs';
        if (!zone || !parts[zone]) continue;
        const i = ((s.y0 + y) * W + s.x0 + x) * 4;
        if (isSkin(model, img.data[i], img.data[i + 1], img.data[i + 2])) {
          alpha[y * w + x] = 255;
          count++;
        }
      }
    }
    if (count < 20 || count < 0.012 * w * h) return null;
    return {
      box: { x0: s.x0 / W, y0: s.y0 / H, x1: s.x1 / W, y1: s.y1 / H },
      cover: count / (w * h),
      width: w,
      height: h,
      alpha,
    };
  }

  // --- text in video frames --------------------------------------------------------------

  // Areas of burned-in text inside the covered boxes (fractions), at most 8, so that subtitles
  // stay readable while the people around them are covered.
  function textAreas(img, boxes, faces, cellSide) {
    const cell = cellSide || 6;
    const W = img.width;
    const H = img.height;
    const cols = Math.floor(W / cell);
    const rows = Math.floor(H / cell);
    if (!cols || !rows || !boxes.length) return [];
    const L = new Uint8Array(W * H);
    for (let i = 0, p = 0; i < L.length; i++, p += 4) {
      L[i] = (77 * img.data[p] + 150 * img.data[p + 1] + 29 * img.data[p + 2]) >> 8;
    }
    const near = (fx, fy) => boxes.some((b) => fx >= b.x0 - 0.02 && fx <= b.x1 + 0.02 && fy >= b.y0 - 0.02 && fy <= b.y1 + 0.02);
    const texty = new Uint8Array(cols * rows);
    for (let cy = 0; cy < rows; cy++) {
      for (let cx = 0; cx < cols; cx++) {
        if (!near(((cx + 0.5) * cell) / W, ((cy + 0.5) * cell) / H)) continue;
        let edges = 0;
        let lo = 255;
        let hi = 0;
        for (let y = cy * cell; y < (cy + 1) * cell; y++) {
          for (let x = cx * cell; x < (cx + 1) * cell; x++) {
            const l = L[y * W + x];
            if (l < lo) lo = l;
            if (l > hi) hi = l;
            if (x + 1 < W && Math.abs(l - L[y * W + x + 1]) > 28) edges++;
          }
        }
        const range = hi - lo;
        const contrast = (hi >= 225 && range >= 50) || (lo <= 45 && range >= 100) || range >= 140;
        if (edges >= 0.12 * cell * cell && contrast) texty[cy * cols + cx] = 1;
      }
    }
    // Runs along each row, bridging one-cell gaps, become line cells.
    const line = new Uint8Array(cols * rows);
    for (let cy = 0; cy < rows; cy++) {
      let cx = 0;
      while (cx < cols) {
        if (!texty[cy * cols + cx]) { cx++; continue; }
        let end = cx;
        let k = cx + 1;
        while (k < cols) {
          if (texty[cy * cols + k]) { end = k; k++; continue; }
          if (k + 1 < cols && texty[cy * cols + k + 1]) { end = k + 1; k += 2; continue; }
          break;
        }
        if (end - cx + 1 >= 4) for (let x = cx; x <= end; x++) line[cy * cols + x] = 1;
        cx = end + 1;
      }
    }
    const seen = new Uint8Array(cols * rows);
    const steps = [[0, 1], [0, -1], [1, 0], [-1, 0], [2, 0], [-2, 0]];
    const out = [];
    const grownFaces = faces.map((f) => {
      const fw = f.x1 - f.x0;
      const fh = f.y1 - f.y0;
      return { x0: f.x0 - 0.3 * fw, x1: f.x1 + 0.3 * fw, y0: f.y0 - 0.5 * fh, y1: f.y1 + 0.4 * fh };
    });
    for (let start = 0; start < line.length; start++) {
      if (!line[start] || seen[start]) continue;
      let x0 = cols, y0 = rows, x1 = -1, y1 = -1;
      const stack = [start];
      seen[start] = 1;
      while (stack.length) {
        const at = stack.pop();
        const x = at % cols;
        const y = (at - x) / cols;
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
        for (const [dx, dy] of steps) {
          const nx = x + dx;
          const ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
          const n = ny * cols + nx;
          if (line[n] && !seen[n]) { seen[n] = 1; stack.push(n); }
        }
      }
      const w = x1 - x0 + 1;
      const h = y1 - y0 + 1;
      if (w < 7 || w < 2.2 * h || h > 0.16 * rows) continue;
      let ring = 0, ringTexty = 0;
      for (let y = y0 - 2; y <= y1 + 2; y++) {
        for (let x = x0 - 3; x <= x1 + 3; x++) {
          if (y >= y0 - 1 && y <= y1 + 1 && x >= x0 - 2 && x <= x1 + 2) continue;
          if (x < 0 || y < 0 || x >= cols || y >= rows) continue;
          ring++;
          ringTexty += texty[y * cols + x];
        }
      }
      if (ring && ringTexty > 0.12 * ring) continue;
      let own = 0;
      for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) own += texty[y * cols + x];
      if (own < 0.45 * w * h) continue;
      const a = {
        x0: Math.max(0, ((x0 - 0.5) * cell) / W),
        x1: Math.min(1, ((x1 + 1.5) * cell) / W),
        y0: Math.max(0, ((y0 - 0.35) * cell) / H),
        y1: Math.min(1, ((y1 + 1.35) * cell) / H),
      };
      const fx0 = (x0 * cell) / W, fx1 = ((x1 + 1) * cell) / W, fy0 = (y0 * cell) / H, fy1 = ((y1 + 1) * cell) / H;
      if (grownFaces.some((f) => fx0 < f.x1 && fx1 > f.x0 && fy0 < f.y1 && fy1 > f.y0)) continue;
      const r = (v) => Math.round(v * 10000) / 10000;
      out.push({ x0: r(a.x0), y0: r(a.y0), x1: r(a.x1), y1: r(a.y1) });
      if (out.length >= 8) break;
    }
    return out;
  }

  const api = { ycc, skinModel, isSkin, zoneAt, zoneGeometry, skinMask, textAreas };
  root.VXEnginePixels = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
