/* The AI engine: judges one picture request at a time (two in flight) with the published
 * models, on the fastest compute backend this machine has, and answers `safe`, `unsafe`, a
 * redrawn copy with regions covered, or boxes for a video frame. The decisions that need no
 * model live in engine-core.js, the pixel methods in engine-pixels.js. */
(function () {
  'use strict';

  const core = window.VXEngineCore;
  const pixels = window.VXEnginePixels;
  const C = core.C;
  const tf = window.tf;
  const faceapi = window.faceapi;
  const runtime = window.chrome.runtime;

  // Below the full detector's lowest confidence, so the gate rarely drops a face it would find.
  const FACE_GATE_SCORE = 0.25;
  // The gate only looks for faces in pictures where no person was found, which are close-ups
  // with large faces; at this side it costs a quarter of a pass at the full search's 416.
  const FACE_GATE_SIDE = 224;

  const SAFE = () => ({ verdict: 'safe' });
  const UNSAFE = () => ({ verdict: 'unsafe' });
  const BUSY = () => ({ verdict: 'busy' });
  const ERROR = () => ({ verdict: 'error' });

  // What the page tells the host about its models, so the browser can show loading and errors.
  function postStatus(status) {
    try {
      if (window.ipc && typeof window.ipc.postMessage === 'function') {
        window.ipc.postMessage(JSON.stringify(Object.assign({ kind: 'aiModel' }, status)));
      }
    } catch (e) {
      // Nobody to tell.
    }
  }

  function errorText(e) {
    return String((e && e.message) || e || 'unknown error').slice(0, 300) + (window.ORVEX_DEBUG && e && e.stack ? ' @ ' + e.stack.slice(0, 600) : '');
  }

  // --- compute backend -------------------------------------------------------------------

  const info = { backend: '', probe: {}, renderer: '', loads: {} };
  window.__vxAiInfo = info;

  // The GPU's name, or '' without WebGL; a software rasteriser runs WebGL far slower than
  // the WASM backend does on the same processor.
  function webglRenderer() {
    try {
      const canvas = document.createElement('canvas');
      const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
      if (!gl) return '';
      const ext = gl.getExtension('WEBGL_debug_renderer_info');
      const name = String(gl.getParameter(ext ? ext.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || 'unknown');
      const lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return name;
    } catch (e) {
      return '';
    }
  }

  // A small convolution like the models' own, timed after one warm-up run; null if it fails
  // or computes garbage. The fastest of three runs: on a busy machine one run may have waited
  // for a processor, and a wrong pick costs ten times over on every picture.
  async function timeBackend(name) {
    try {
      if (!(await tf.setBackend(name))) return null;
      await tf.ready();
      const x = tf.randomUniform([1, 96, 96, 16]);
      const k = tf.randomUniform([3, 3, 16, 16]);
      const run = () => tf.tidy(() => tf.conv2d(x, k, 1, 'same').relu().mean());
      let out = run();
      await out.data();
      out.dispose();
      let best = Infinity;
      let finite = true;
      for (let i = 0; i < 3; i++) {
        const t0 = performance.now();
        out = run();
        const v = await out.data();
        best = Math.min(best, performance.now() - t0);
        finite = finite && Number.isFinite(v[0]);
        out.dispose();
      }
      x.dispose();
      k.dispose();
      return finite ? best : null;
    } catch (e) {
      return null;
    }
  }

  let backendPromise = null;
  function backendReady() {
    if (!backendPromise) backendPromise = chooseBackend();
    return backendPromise;
  }

  async function chooseBackend() {
    try {
      tf.env().set('PROD', true);
    } catch (e) {
      // Only quiets checks.
    }
    if (tf.wasm && typeof tf.wasm.setWasmPaths === 'function') {
      try {
        tf.wasm.setWasmPaths(runtime.getURL(''));
      } catch (e) {
        // Already set.
      }
    }
    const renderer = webglRenderer();
    info.renderer = renderer;
    const software = !renderer || /llvmpipe|softpipe|swiftshader|software|lavapipe/i.test(renderer);
    const forced = typeof window.ORVEX_BACKEND === 'string' ? window.ORVEX_BACKEND : '';
    let order;
    if (forced) {
      order = [forced, 'cpu'];
    } else if (software) {
      order = ['wasm', 'webgl', 'cpu'];
    } else {
      // A GPU, or a renderer whose name the engine hides (WebKit reports a generic one):
      // measure both and take the faster.
      const gl = await timeBackend('webgl');
      const wasm = await timeBackend('wasm');
      info.probe = { webgl: gl, wasm };
      order = gl !== null && (wasm === null || gl <= wasm) ? ['webgl', 'wasm', 'cpu'] : ['wasm', 'webgl', 'cpu'];
    }
    for (const name of order) {
      const ms = await timeBackend(name);
      if (ms !== null) {
        info.backend = name;
        info.probe[name] = ms;
        // A WebGL context left behind by the probe holds memory (on a software rasteriser,
        // ordinary memory) for nothing.
        if (name !== 'webgl' && tf.findBackend('webgl')) {
          try {
            tf.removeBackend('webgl');
          } catch (e) {
            // Kept; only memory.
          }
        }
        return name;
      }
    }
    await tf.setBackend('cpu');
    info.backend = 'cpu';
    return 'cpu';
  }

  // --- models ----------------------------------------------------------------------------

  // One promise while loading, the model afterwards; a failure is forgotten so that the next
  // request tries again.
  function loader(name, load) {
    let model = null;
    let pending = null;
    return function () {
      if (model) return Promise.resolve(model);
      if (!pending) {
        postStatus({ model: name, state: 'loading' });
        const t0 = performance.now();
        pending = backendReady().then(load).then((m) => {
          model = m;
          info.loads[name] = Math.round(performance.now() - t0);
          postStatus({ model: name, state: 'ready', backend: info.backend });
          return m;
        }, (e) => {
          pending = null;
          postStatus({ model: name, state: 'error', error: errorText(e) });
          throw e;
        });
      }
      return pending;
    };
  }

  // The classifier answers `run(frames)` (ImageData of 224 x 224 each) with 5 scores per frame.
  // It runs in a worker of its own when the engine allows one with the WASM backend, so that it
  // works on a second processor beside the page's people and face searches; otherwise here.
  async function pageClassifier() {
    const model = await tf.loadLayersModel(runtime.getURL('models/nsfw/model.json'));
    // One run compiles the programs before the first picture arrives.
    const out = tf.tidy(() => model.predict(tf.zeros([1, C.NSFW_SIZE, C.NSFW_SIZE, 3])));
    await out.data();
    out.dispose();
    return {
      parallel: false,
      run: async (frames) => {
        const pixels = frames.map((f) => tf.browser.fromPixels(f));
        let result;
        try {
          result = tf.tidy(() => model.predict(tf.stack(pixels).toFloat().div(255)));
        } finally {
          tf.dispose(pixels);
        }
        try {
          return await result.data();
        } finally {
          result.dispose();
        }
      },
    };
  }

  // Longer than any batch of views takes on a busy processor; a worker that stays silent this
  // long is taken for dead and the page classifies from then on.
  const WORKER_WAIT_MS = 20000;

  function workerClassifier() {
    return new Promise((resolve, reject) => {
      if (typeof window.Worker !== 'function' || info.backend !== 'wasm') {
        reject(new Error('no worker'));
        return;
      }
      let worker;
      try {
        worker = new window.Worker(runtime.getURL('classifier-worker.js'));
      } catch (e) {
        reject(e);
        return;
      }
      const waiting = new Map();
      let next = 0;
      let ready = false;
      let dead = false;
      const fail = (why) => {
        if (dead) return;
        dead = true;
        worker.terminate();
        for (const w of waiting.values()) w.reject(new Error(why));
        waiting.clear();
        if (!ready) reject(new Error(why));
      };
      const startTimer = setTimeout(() => fail('the classifier worker did not start'), 4 * WORKER_WAIT_MS);
      worker.onerror = (e) => fail('classifier worker: ' + ((e && e.message) || 'failed'));
      worker.onmessage = (event) => {
        const msg = event.data || {};
        if (msg.type === 'ready') {
          clearTimeout(startTimer);
          ready = true;
          info.classifierIn = 'worker';
          resolve({
            parallel: true,
            get dead() { return dead; },
            run: (frames) => new Promise((done, refuse) => {
              if (dead) {
                refuse(new Error('the classifier worker stopped'));
                return;
              }
              const side = C.NSFW_SIZE * C.NSFW_SIZE * 4;
              const pixels = new Uint8ClampedArray(frames.length * side);
              frames.forEach((f, i) => pixels.set(f.data, i * side));
              const id = ++next;
              const timer = setTimeout(() => fail('the classifier worker stopped answering'), WORKER_WAIT_MS);
              waiting.set(id, { resolve: done, reject: refuse, timer });
              worker.postMessage({ type: 'classify', id, n: frames.length, pixels: pixels.buffer }, [pixels.buffer]);
            }),
          });
        } else if (msg.type === 'failed') {
          clearTimeout(startTimer);
          fail(String(msg.error || 'failed'));
        } else if (msg.type === 'scores') {
          const w = waiting.get(msg.id);
          if (!w) return;
          waiting.delete(msg.id);
          clearTimeout(w.timer);
          if (msg.error || !(msg.values instanceof Float32Array)) w.reject(new Error(String(msg.error || 'no scores')));
          else w.resolve(msg.values);
        }
      };
      worker.postMessage({ type: 'init', base: runtime.getURL('') });
    });
  }

  const loadClassifier = loader('nsfw', async () => {
    try {
      return await workerClassifier();
    } catch (e) {
      info.classifierIn = 'page';
      info.workerError = errorText(e);
      return pageClassifier();
    }
  });

  // A worker that died after starting leaves the page to classify from the next picture on.
  let fallbackClassifier = null;
  async function currentClassifier() {
    const c = await loadClassifier();
    if (!c.dead) return c;
    if (!fallbackClassifier) {
      info.classifierIn = 'page';
      fallbackClassifier = pageClassifier().catch((e) => {
        fallbackClassifier = null;
        throw e;
      });
    }
    return fallbackClassifier;
  }

  const loadPersonDetector = loader('person', () => tf.loadGraphModel(runtime.getURL('models/person/model.json')));

  const loadFaceNets = loader('face', async () => {
    const base = runtime.getURL('models/face/');
    for (const [net, name] of [[faceapi.nets.ssdMobilenetv1, 'ssd_mobilenetv1_model'], [faceapi.nets.ageGenderNet, 'age_gender_model']]) {
      if (net.isLoaded) continue;
      const res = await fetch(base + name + '-weights_manifest.json');
      if (!res.ok) throw new Error(name + ': HTTP ' + res.status);
      const manifest = await res.json();
      const weights = await tf.io.loadWeights(manifest, base);
      try {
        net.loadFromWeightMap(weights);
      } catch (e) {
        tf.dispose(Object.values(weights));
        throw e;
      }
    }
    return faceapi.nets;
  });

  // A face detector at about half the cost of the full one; it only decides whether a
  // picture in which no person was found deserves the full face search.
  const loadFaceGate = loader('faceGate', async () => {
    const base = runtime.getURL('models/face/');
    const net = faceapi.nets.tinyFaceDetector;
    if (!net.isLoaded) {
      const res = await fetch(base + 'tiny_face_detector_model-weights_manifest.json');
      if (!res.ok) throw new Error('tiny_face_detector_model: HTTP ' + res.status);
      const weights = await tf.io.loadWeights(await res.json(), base);
      try {
        net.loadFromWeightMap(weights);
      } catch (e) {
        tf.dispose(Object.values(weights));
        throw e;
      }
    }
    return net;
  });

  const loadPartDetector = loader('nudenet', async () => {
    if (typeof window.ORVEX_EXT_MODELS !== 'string') throw new Error('precise parts not available here');
    return tf.loadGraphModel(window.ORVEX_EXT_MODELS + 'nudenet/model.json');
  });

  // --- canvases --------------------------------------------------------------------------

  function canvas(w, h) {
    const c = document.createElement('canvas');
    c.width = Math.max(1, Math.round(w));
    c.height = Math.max(1, Math.round(h));
    return c;
  }

  function context(c) {
    return c.getContext('2d', { willReadFrequently: true });
  }

  // Whether this engine's 2D canvas applies CSS filters; without them blurs are made by
  // scaling down and up.
  const canvasFilters = (() => {
    try {
      const ctx = canvas(2, 2).getContext('2d');
      ctx.filter = 'blur(2px)';
      return ctx.filter === 'blur(2px)';
    } catch (e) {
      return false;
    }
  })();

  const nsfwCanvas = canvas(C.NSFW_SIZE, C.NSFW_SIZE);
  const nsfwCtx = context(nsfwCanvas);
  const personCanvas = canvas(C.PERSON_SIDE, C.PERSON_SIDE);
  const personCtx = context(personCanvas);

  // The side the person detector was built for (the build resizes it), read from the model so
  // that the two cannot disagree.
  function personSide(model) {
    const shape = model && model.inputs && model.inputs[0] && model.inputs[0].shape;
    const side = shape ? Number(shape[1]) : NaN;
    return Number.isInteger(side) && side > 0 ? side : C.PERSON_SIDE;
  }

  // Pixels of a rectangle of `source` drawn into a w x h area of a canvas (synchronous, so
  // the shared canvases are safe with two jobs in flight).
  function pixelsOf(ctx, source, rect, w, h, side) {
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, side ? side : w, side ? side : h);
    ctx.drawImage(source, rect.x, rect.y, rect.w, rect.h, 0, 0, w, h);
    return ctx.getImageData(0, 0, side ? side : w, side ? side : h);
  }

  // --- model passes ----------------------------------------------------------------------

  // Scores of several pixel rectangles of `source`, in one batch: one pass over a batch costs
  // far less than a pass per view on a processor (the weights are read once).
  async function classifyViews(model, source, rects) {
    const frames = rects.map((rect) => pixelsOf(nsfwCtx, source, rect, C.NSFW_SIZE, C.NSFW_SIZE));
    const values = await model.run(frames);
    const n = C.CLASSES_COUNT;
    return rects.map((_, i) => core.scoresFrom(values.subarray(i * n, i * n + n)));
  }

  // The person detector (CenterNet, COCO classes, class 0 is a person) on one letterboxed
  // square; it reads pixels as floats 0..255 and answers [1, 100, 6]: x0, y0, x1, y1 in input
  // pixels, score, class.
  async function peopleIn(model, source, part, W, H, minScore) {
    const side = personSide(model);
    if (personCanvas.width !== side) {
      personCanvas.width = side;
      personCanvas.height = side;
    }
    const scale = side / Math.max(part.w, part.h);
    const dw = Math.max(1, Math.round(part.w * scale));
    const dh = Math.max(1, Math.round(part.h * scale));
    const data = pixelsOf(personCtx, source, part, dw, dh, side);
    const input = tf.tidy(() => tf.browser.fromPixels(data).toFloat().expandDims(0));
    let out;
    try {
      out = await model.executeAsync(input, 'tower_0/detections');
    } finally {
      input.dispose();
    }
    const v = await out.data();
    out.dispose();
    const raw = [];
    for (let i = 0; i + 5 < v.length; i += 6) {
      raw.push({ x0: v[i] / dw, y0: v[i + 1] / dh, x1: v[i + 2] / dw, y1: v[i + 3] / dh, score: v[i + 4], cls: Math.round(v[i + 5]) });
    }
    return core.keepPeople(raw, minScore).map((b) => core.mapToPicture(b, part, W, H));
  }

  async function findPeople(source, W, H, minScore) {
    const model = await loadPersonDetector();
    const parts = core.personParts(W, H);
    let all = [];
    for (const part of parts) all = all.concat(await peopleIn(model, source, part, W, H, minScore));
    return parts.length > 1 ? core.suppress(all, 0.45) : all;
  }

  function femaleOf(gender, probability) {
    return gender === 'female' ? probability : 1 - probability;
  }

  // Faces in a pixel rectangle of `source`, drawn at `scale`; boxes as whole-picture fractions.
  async function findFaces(source, rect, scale, minConfidence, W, H) {
    await loadFaceNets();
    const w = Math.max(1, Math.round(rect.w * scale));
    const h = Math.max(1, Math.round(rect.h * scale));
    const c = canvas(w, h);
    const data = pixelsOf(context(c), source, rect, w, h);
    const input = tf.browser.fromPixels(data);
    let results;
    try {
      results = await faceapi.detectAllFaces(input, new faceapi.SsdMobilenetv1Options({ minConfidence, maxResults: 40 })).withAgeAndGender();
    } finally {
      input.dispose();
    }
    const faces = [];
    for (const r of results) {
      const b = r.detection.box;
      const local = { x0: b.x / w, y0: b.y / h, x1: (b.x + b.width) / w, y1: (b.y + b.height) / h };
      const face = core.clip(core.mapToPicture(local, rect, W, H));
      face.score = r.detection.score;
      face.female = femaleOf(r.gender, r.genderProbability);
      if (core.needsSecondOpinion(face)) {
        try {
          face.female = (face.female + (await mirroredOpinion(source, face, W, H))) / 2;
        } catch (e) {
          // The first opinion stands.
        }
      }
      faces.push(face);
    }
    return faces;
  }

  const gateCanvas = canvas(FACE_GATE_SIDE, FACE_GATE_SIDE);
  const gateCtx = context(gateCanvas);

  // Whether any face may be in the picture: the tiny detector on one letterboxed square at a
  // low score, so that doubt leads to the full search. A failing gate lets the search run.
  async function mayHaveFaces(source, W, H) {
    try {
      await loadFaceGate();
      const side = FACE_GATE_SIDE;
      const scale = side / Math.max(W, H);
      const data = pixelsOf(gateCtx, source, { x: 0, y: 0, w: W, h: H }, Math.round(W * scale), Math.round(H * scale), side);
      const input = tf.browser.fromPixels(data);
      try {
        const found = await faceapi.detectAllFaces(input, new faceapi.TinyFaceDetectorOptions({ inputSize: side, scoreThreshold: FACE_GATE_SCORE }));
        return found.length > 0;
      } finally {
        input.dispose();
      }
    } catch (e) {
      return true;
    }
  }

  const opinionCanvas = canvas(112, 112);
  const opinionCtx = context(opinionCanvas);

  async function mirroredOpinion(source, face, W, H) {
    const sq = core.secondOpinionRect(face, W, H);
    opinionCtx.setTransform(1, 0, 0, 1, 0, 0);
    opinionCtx.fillStyle = '#000';
    opinionCtx.fillRect(0, 0, 112, 112);
    opinionCtx.setTransform(-1, 0, 0, 1, 112, 0);
    opinionCtx.drawImage(source, sq.x, sq.y, sq.w, sq.h, 0, 0, 112, 112);
    opinionCtx.setTransform(1, 0, 0, 1, 0, 0);
    const input = tf.browser.fromPixels(opinionCtx.getImageData(0, 0, 112, 112));
    try {
      const r = await faceapi.nets.ageGenderNet.predictAgeAndGender(input);
      return femaleOf(r.gender, r.genderProbability);
    } finally {
      input.dispose();
    }
  }

  const PART_LABELS = ['exposed anus', 'exposed armpits', 'belly', 'exposed belly', 'buttocks', 'exposed buttocks',
    'female face', 'male face', 'feet', 'exposed feet', 'breast', 'exposed breast', 'vagina', 'exposed vagina',
    'male breast', 'exposed penis'];

  function wantedLabels(o) {
    const want = new Set(['exposed vagina', 'exposed penis', 'exposed anus']);
    if (o.parts.chest) want.add('exposed breast');
    if (o.parts.belly) want.add('exposed belly');
    if (o.parts.arms) want.add('exposed armpits');
    if (o.parts.buttocks) { want.add('exposed buttocks'); want.add('exposed anus'); }
    if (o.parts.feet) want.add('exposed feet');
    if (o.partsMen) want.add('male breast');
    return want;
  }

  const nudeCanvas = canvas(C.NUDE_SIDE, C.NUDE_SIDE);
  const nudeCtx = context(nudeCanvas);

  async function findParts(source, W, H, o) {
    const model = await loadPartDetector();
    const side = C.NUDE_SIDE;
    const scale = Math.min(1, side / Math.max(W, H));
    const dw = Math.max(1, Math.round(W * scale));
    const dh = Math.max(1, Math.round(H * scale));
    const data = pixelsOf(nudeCtx, source, { x: 0, y: 0, w: W, h: H }, dw, dh, side);
    const input = tf.tidy(() => tf.browser.fromPixels(data).toFloat().expandDims(0));
    let outs;
    try {
      outs = await model.executeAsync(input, ['output1', 'output2', 'output3']);
    } finally {
      input.dispose();
    }
    const [boxesT, scoresT, classesT] = outs;
    const boxes2d = tf.tidy(() => boxesT.reshape([-1, 4]));
    const scores1d = tf.tidy(() => scoresT.reshape([-1]));
    const keep = await tf.image.nonMaxSuppressionAsync(boxes2d, scores1d, 50, 0.5, 0.38);
    const [idx, b, cls] = await Promise.all([keep.data(), boxes2d.data(), classesT.data()]);
    tf.dispose([keep, boxes2d, scores1d, boxesT, scoresT, classesT]);
    const want = wantedLabels(o);
    const found = [];
    for (const i of idx) {
      if (!want.has(PART_LABELS[Math.round(cls[i])])) continue;
      found.push(core.clip({ x0: b[i * 4] / dw, y0: b[i * 4 + 1] / dh, x1: b[i * 4 + 2] / dw, y1: b[i * 4 + 3] / dh }));
    }
    return found;
  }

  // --- exposed skin ----------------------------------------------------------------------

  function skinMasks(source, W, H, targets, o) {
    const scale = Math.min(1, C.SKIN_SIDE / Math.max(W, H));
    const w = Math.max(1, Math.round(W * scale));
    const h = Math.max(1, Math.round(H * scale));
    const img = pixelsOf(context(canvas(w, h)), source, { x: 0, y: 0, w: W, h: H }, w, h);
    const masks = [];
    for (const p of targets) {
      const facePx = p.face ? { x0: p.face.x0 * w, y0: p.face.y0 * h, x1: p.face.x1 * w, y1: p.face.y1 * h } : null;
      const model = facePx ? pixels.skinModel(img, facePx) : null;
      const mask = pixels.skinMask(img, p.box, p.face, o.parts, model);
      if (mask) masks.push(mask);
    }
    return masks;
  }

  // --- rendering -------------------------------------------------------------------------

  // `source` blurred by `radius` into a new canvas of the same size.
  function blurred(source, radius, extra) {
    const out = canvas(source.width, source.height);
    const ctx = out.getContext('2d');
    if (canvasFilters) {
      ctx.filter = 'blur(' + radius + 'px)' + (extra || '');
      ctx.drawImage(source, 0, 0);
      ctx.filter = 'none';
      return out;
    }
    const k = Math.max(2, radius / 2);
    const small = canvas(source.width / k, source.height / k);
    const sctx = small.getContext('2d');
    sctx.imageSmoothingQuality = 'high';
    sctx.drawImage(source, 0, 0, small.width, small.height);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(small, 0, 0, out.width, out.height);
    return out;
  }

  function render(bitmap, covers, partBoxes, masks) {
    const scale = Math.min(1, C.OUT_MAX_SIDE / Math.max(bitmap.width, bitmap.height));
    const out = canvas(bitmap.width * scale, bitmap.height * scale);
    const W = out.width;
    const H = out.height;
    const ctx = out.getContext('2d');
    ctx.drawImage(bitmap, 0, 0, W, H);
    if (masks.length || partBoxes.length) {
      const radius = Math.max(10, Math.round(Math.min(W, H) / 26));
      const soft = blurred(out, radius, ' saturate(.55) brightness(.92)');
      const shape = canvas(W, H);
      const sctx = shape.getContext('2d');
      for (const m of masks) {
        const mc = canvas(m.width, m.height);
        const img = new ImageData(m.width, m.height);
        for (let i = 0; i < m.alpha.length; i++) {
          img.data[i * 4] = img.data[i * 4 + 1] = img.data[i * 4 + 2] = 255;
          img.data[i * 4 + 3] = m.alpha[i];
        }
        mc.getContext('2d').putImageData(img, 0, 0);
        const bx = m.box.x0 * W, by = m.box.y0 * H, bw = (m.box.x1 - m.box.x0) * W, bh = (m.box.y1 - m.box.y0) * H;
        // Stacking thickens the soft mask.
        for (let k = 0; k < 3; k++) sctx.drawImage(mc, bx, by, bw, bh);
      }
      sctx.fillStyle = '#fff';
      for (const b of partBoxes) {
        const bw = (b.x1 - b.x0) * W;
        const bh = (b.y1 - b.y0) * H;
        sctx.beginPath();
        sctx.ellipse(((b.x0 + b.x1) / 2) * W, ((b.y0 + b.y1) / 2) * H, (bw * 1.24) / 2, (bh * 1.24) / 2, 0, 0, Math.PI * 2);
        sctx.fill();
      }
      const mask = blurred(shape, Math.max(3, Math.round(radius / 3)));
      const mctx = mask.getContext('2d');
      mctx.globalCompositeOperation = 'source-in';
      mctx.drawImage(soft, 0, 0);
      ctx.drawImage(mask, 0, 0);
    }
    const base = Math.max(6, Math.round(Math.min(W, H) / 48));
    for (const c of covers) {
      const x = Math.floor(c.x0 * W);
      const y = Math.floor(c.y0 * H);
      const w = Math.ceil(c.x1 * W) - x;
      const h = Math.ceil(c.y1 * H) - y;
      if (w < 2 || h < 2) continue;
      const block = Math.max(base, Math.round(Math.min(w, h) / (c.face ? 8 : 9)));
      const tiny = canvas(Math.max(1, Math.round(w / block)), Math.max(1, Math.round(h / block)));
      const tctx = tiny.getContext('2d');
      tctx.imageSmoothingEnabled = true;
      tctx.drawImage(out, x, y, w, h, 0, 0, tiny.width, tiny.height);
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(tiny, 0, 0, tiny.width, tiny.height, x, y, w, h);
      ctx.imageSmoothingEnabled = true;
      ctx.fillStyle = 'rgba(20, 24, 28, 0.12)';
      ctx.fillRect(x, y, w, h);
    }
    const webp = out.toDataURL('image/webp', 0.86);
    // An engine without a WebP encoder answers PNG; JPEG keeps the copy small instead.
    return webp.startsWith('data:image/webp') ? webp : out.toDataURL('image/jpeg', 0.86);
  }

  // --- the decision ----------------------------------------------------------------------

  // Time spent in each stage of the last decision, for the benchmark's breakdown.
  function stages() {
    const times = {};
    let last = performance.now();
    info.last = times;
    return (name) => {
      const now = performance.now();
      times[name] = Math.round((times[name] || 0) + now - last);
      last = now;
    };
  }

  async function decide(bitmap, req, o, t) {
    const stamp = stages();
    const W = bitmap.width;
    const H = bitmap.height;
    if (W < 20 || H < 20) return SAFE();
    const small = Math.max(W, H) < C.SMALL_SIDE;
    const video = req.video === true;
    const classifier = await currentClassifier();
    const whole = { x: 0, y: 0, w: W, h: H };
    const closer = (o.explicit || o.immodest) && !video && !small;
    const parts = core.wantParts(o);
    const people = core.wantPeople(o);
    const lookCloser = closer && Math.max(W, H) >= 360;
    // The whole picture and its extra views in one batch. Worst scores only grow, so testing
    // them together answers as testing view after view would.
    const views = [whole].concat(closer ? core.extraViews(W, H) : []);
    const scoring = classifyViews(classifier, bitmap, views);

    // Thumbnails are enlarged for the detectors; fractions stay the same.
    let src = bitmap;
    let sw = W;
    let sh = H;
    if (small && (people || lookCloser)) {
      const k = 320 / Math.max(W, H);
      sw = Math.round(W * k);
      sh = Math.round(H * k);
      src = canvas(sw, sh);
      const ectx = src.getContext('2d');
      ectx.imageSmoothingQuality = 'high';
      ectx.drawImage(bitmap, 0, 0, sw, sh);
    }
    // The people search and, when it finds nobody, the face gate: the decision needs them
    // only once the classifier has passed the picture, but with the classifier in its worker
    // they run meanwhile on this thread, and most pictures pass.
    let stopped = false;
    const search = async () => {
      let found = [];
      try {
        found = await findPeople(src, sw, sh, Math.min(0.35, t.person));
      } catch (e) {
        found = [];
      }
      stamp('people');
      const gate = people && !small && !found.length && !stopped && !o.legacyStrict;
      const mayFaces = gate ? await mayHaveFaces(src, sw, sh) : true;
      if (gate) stamp('faceGate');
      return { persons: found, mayFaces };
    };
    const ahead = classifier.parallel && (people || lookCloser) ? search() : null;
    let scores;
    try {
      scores = (await scoring).reduce(core.worstScores);
    } catch (e) {
      stopped = true;
      throw e;
    }
    stamp('classifier');
    if (core.isBad(scores, o, t)) {
      // The search ahead is not waited for; it skips its gate.
      stopped = true;
      return UNSAFE();
    }
    if (!people && !lookCloser) return SAFE();
    const searched = await (ahead || search());
    const persons = searched.persons;

    let closerLook = null;
    if (lookCloser) {
      const rects = persons.filter((p) => core.area(p) < 0.6 && (p.y1 - p.y0) * H >= 90)
        .sort((a, b) => core.area(b) - core.area(a)).slice(0, 3)
        .map((p) => {
          const gw = (p.x1 - p.x0) * 0.08;
          const gh = (p.y1 - p.y0) * 0.06;
          const g = core.clip({ x0: p.x0 - gw, y0: p.y0 - gh, x1: p.x1 + gw, y1: p.y1 + gh });
          return { x: g.x0 * W, y: g.y0 * H, w: Math.max(1, (g.x1 - g.x0) * W), h: Math.max(1, (g.y1 - g.y0) * H) };
        });
      if (rects.length) {
        closerLook = classifyViews(classifier, bitmap, rects).then((all) => all.some((s) => core.isBad(s, o, t)));
        // Waited for below; marked handled so that a failure on an early return is not loud.
        closerLook.catch(() => {});
        if (!classifier.parallel) {
          const bad = await closerLook;
          closerLook = null;
          if (bad) return UNSAFE();
        }
        stamp('personViews');
      }
    }
    // With the classifier in its worker, the people's own views are judged there while this
    // thread looks for faces; a bad view still hides the picture whatever the faces say.
    const verdict = await judgePeople();
    if (closerLook && (await closerLook)) return UNSAFE();
    return verdict;

    async function judgePeople() {
      if (!people) return SAFE();

      const fullRect = { x: 0, y: 0, w: sw, h: sh };
      const faceScale = (side) => Math.min(1, side / Math.max(sw, sh));
      if (o.legacyStrict) {
        if (persons.length) return UNSAFE();
        if (small) {
          try {
            const side = core.faceSide(persons);
            if ((await findFaces(src, fullRect, faceScale(side), t.face, sw, sh)).length) return UNSAFE();
          } catch (e) {
            // No faces found.
          }
        }
        return SAFE();
      }

      let faces = [];
      // Most pictures show nobody; for them the cheap gate stands in for the full face search.
      const lookForFaces = !(small && !persons.length) && (persons.length > 0 || searched.mayFaces);
      if (lookForFaces) {
        try {
          faces = await findFaces(src, fullRect, faceScale(core.faceSide(persons)), t.face, sw, sh);
        } catch (e) {
          faces = [];
        }
        stamp('faces');
      }
      if (!persons.length && !faces.length) return SAFE();

      const lonely = persons.filter((p) => !faces.some((f) => core.centreIn(f, p)) && p.y1 - p.y0 > 0.12)
        .sort((a, b) => core.area(b) - core.area(a)).slice(0, video ? 2 : C.MAX_PERSON_CROPS);
      for (const p of lonely) {
        try {
          const rect = core.personCropRect(p, sw, sh);
          faces = core.mergeFaces(faces, await findFaces(src, rect, rect.scale, Math.max(0.2, t.face - 0.1), sw, sh));
        } catch (e) {
          // This crop finds nothing.
        }
      }
      if (lonely.length) stamp('personFaces');

      const plan = core.planCovers(core.pairPeople(persons, faces), o, t, small);
      let masks = [];
      if (parts && plan.skinTargets.length) masks = skinMasks(src, sw, sh, plan.skinTargets, o);
      stamp('skin');
      let partBoxes = [];
      if (o.precise && (parts || persons.length)) {
        try {
          partBoxes = await findParts(src, sw, sh, o);
        } catch (e) {
          partBoxes = [];
        }
      }
      if (!plan.covers.length && !masks.length && !partBoxes.length) return SAFE();

      const share = core.coverage(plan.covers, partBoxes, masks);
      if (video && !small && share <= 0.8) {
        const boxes = plan.covers.map((c) => core.roundBox(c, !!c.face))
          .concat(partBoxes.map((b) => core.roundBox(b, false)), masks.map((m) => core.roundBox(m.box, false)));
        const scale = Math.min(1, C.SKIN_SIDE / Math.max(W, H));
        const fw = Math.max(1, Math.round(W * scale));
        const fh = Math.max(1, Math.round(H * scale));
        const frame = pixelsOf(context(canvas(fw, fh)), bitmap, whole, fw, fh);
        return { verdict: 'regions', boxes, text: pixels.textAreas(frame, boxes, faces, C.TEXT_CELL) };
      }
      if (small || req.noCache === true || share > 0.72) return UNSAFE();
      // A redrawn copy is costly; not for a picture that a person's own view hides whole.
      if (closerLook && (await closerLook)) return UNSAFE();
      const image = render(bitmap, plan.covers, partBoxes, masks);
      stamp('render');
      return { verdict: 'regions', image };
    }
  }

  // --- reading pictures ------------------------------------------------------------------

  async function readBody(res) {
    const declared = Number(res.headers.get('content-length'));
    if (declared > C.MAX_BODY_BYTES) throw new Error('picture larger than 15 MiB');
    const bytes = new Uint8Array(await res.arrayBuffer());
    if (bytes.length > C.MAX_BODY_BYTES) throw new Error('picture larger than 15 MiB');
    if (!bytes.length) throw new Error('empty picture');
    return bytes;
  }

  async function readPicture(req) {
    const dataUrl = typeof req.dataUrl === 'string' && /^data:/i.test(req.dataUrl) ? req.dataUrl : '';
    const url = typeof req.url === 'string' && /^https?:\/\//i.test(req.url) ? req.url : '';
    if (!dataUrl && !url) throw new Error('no picture address');
    const src = dataUrl || window.ORVEX_PROXY(url);
    let res = await fetch(src, { credentials: 'include', cache: 'force-cache' });
    if (res.status === 404 && !dataUrl) {
      // No copy yet: load the picture once as this view's own request, which the host copies,
      // then wait for that copy.
      try {
        const direct = await fetch(url, { mode: 'no-cors', cache: 'reload', credentials: 'include', referrerPolicy: 'no-referrer' });
        await direct.arrayBuffer();
      } catch (e) {
        // The copy, if any, is what counts.
      }
      res = await fetch(window.ORVEX_PROXY(url) + '&w=1', { credentials: 'include', cache: 'no-store' });
    }
    if (!res.ok) throw new Error('HTTP ' + res.status);
    const type = res.headers.get('content-type') || '';
    if (core.isSvgType(type)) return { svg: true };
    const bytes = await readBody(res);
    const size = core.pictureSize(bytes);
    if (size && size.w * size.h > C.MAX_PIXELS) throw new Error('picture of ' + size.w + 'x' + size.h + ' pixels is too large');
    const bitmap = await createImageBitmap(new Blob([bytes], { type }));
    return { bitmap, bytes, type };
  }

  async function laterFramesVerdict(pic, req, o, t) {
    if (typeof window.ImageDecoder !== 'function' || pic.bytes.length > C.ANIMATION_MAX_BYTES) return 'safe';
    if (!core.isAnimated(pic.type, pic.bytes)) return 'safe';
    let decoder;
    try {
      decoder = new window.ImageDecoder({ data: pic.bytes, type: pic.type.split(';')[0].trim() });
      await decoder.tracks.ready;
      const n = decoder.tracks.selectedTrack ? decoder.tracks.selectedTrack.frameCount : 0;
      for (const index of core.laterFrames(n)) {
        let frame = null;
        let bitmap = null;
        try {
          frame = (await decoder.decode({ frameIndex: index })).image;
          bitmap = await createImageBitmap(frame);
          const v = await decide(bitmap, req, o, t);
          if (v.verdict !== 'safe') return 'unsafe';
        } catch (e) {
          // A frame that cannot be read counts as safe.
        } finally {
          if (bitmap) bitmap.close();
          if (frame) frame.close();
        }
      }
    } catch (e) {
      return 'safe';
    } finally {
      if (decoder) decoder.close();
    }
    return 'safe';
  }

  async function judge(job) {
    const pic = await readPicture(job.req);
    if (pic.svg) return SAFE();
    try {
      const first = await decide(pic.bitmap, job.req, job.o, job.t);
      if (first.verdict !== 'safe' || job.req.video === true || job.req.noCache === true) return first;
      // An animation cannot be redrawn frame by frame: one bad later frame hides it whole.
      return (await laterFramesVerdict(pic, job.req, job.o, job.t)) === 'safe' ? first : UNSAFE();
    } finally {
      pic.bitmap.close();
    }
  }

  // --- queue and caches ------------------------------------------------------------------

  function localStore() {
    try {
      return window.localStorage;
    } catch (e) {
      return null;
    }
  }

  const verdictCache = new core.Lru(C.VERDICT_CACHE_SIZE);
  const imageCache = new core.Lru(C.IMAGE_CACHE_SIZE);
  const remembered = new core.Remembered(localStore(), Date.now, (fn, ms) => setTimeout(fn, ms));
  const queue = new core.JobQueue();
  let running = 0;

  function finish(job, verdict) {
    if (job.key) {
      if (verdict.verdict === 'regions' && verdict.image) imageCache.set(job.key, verdict.image);
      if (verdict.verdict === 'safe' || verdict.verdict === 'unsafe') {
        verdictCache.set(job.key, verdict.verdict);
        remembered.set(job.key, verdict.verdict === 'safe');
      }
    }
    job.resolve(verdict);
  }

  function pump() {
    while (running < C.MAX_CONCURRENCY && queue.length) {
      const job = queue.shift();
      if (Date.now() - job.at > C.JOB_MAX_WAIT) {
        finish(job, BUSY());
        continue;
      }
      running++;
      judge(job).then((v) => finish(job, v), (e) => {
        console.debug('[Mirevo] analyse failed:', e);
        finish(job, ERROR());
      }).then(() => {
        running--;
        pump();
      });
    }
  }

  function classify(req) {
    const r = req && typeof req === 'object' ? req : {};
    const o = core.hideOptions(r);
    const t = core.thresholds(r.sensitivity);
    const key = core.cacheKey(r, o);
    if (key) {
      const v = verdictCache.get(key);
      if (v) return Promise.resolve({ verdict: v });
      const image = imageCache.get(key);
      if (image) return Promise.resolve({ verdict: 'regions', image });
      const safe = remembered.get(key);
      if (safe !== undefined) return Promise.resolve({ verdict: safe ? 'safe' : 'unsafe' });
    }
    return new Promise((resolve) => {
      const job = { req: r, o, t, key, at: Date.now(), resolve };
      for (const dropped of queue.push(job)) finish(dropped, BUSY());
      pump();
    });
  }

  // --- warm-up ---------------------------------------------------------------------------

  async function preload(people, precise) {
    const tasks = [loadClassifier()];
    if (people) {
      tasks.push(loadPersonDetector().then(async (model) => {
        const side = personSide(model);
        const input = tf.zeros([1, side, side, 3]);
        try {
          tf.dispose(await model.executeAsync(input, 'tower_0/detections'));
        } finally {
          input.dispose();
        }
      }));
      tasks.push(loadFaceGate().then(async (net) => {
        const input = tf.zeros([FACE_GATE_SIDE, FACE_GATE_SIDE, 3], 'int32');
        try {
          await faceapi.detectAllFaces(input, new faceapi.TinyFaceDetectorOptions({ inputSize: FACE_GATE_SIDE, scoreThreshold: 0.9 }));
        } finally {
          input.dispose();
        }
        return net;
      }));
      tasks.push(loadFaceNets().then(async () => {
        const input = tf.zeros([64, 64, 3], 'int32');
        try {
          await faceapi.detectAllFaces(input, new faceapi.SsdMobilenetv1Options({ minConfidence: 0.9, maxResults: 40 })).withAgeAndGender();
        } finally {
          input.dispose();
        }
      }));
    }
    if (precise) {
      tasks.push(loadPartDetector().then(async (model) => {
        const input = tf.zeros([1, C.NUDE_SIDE, C.NUDE_SIDE, 3]);
        try {
          tf.dispose(await model.executeAsync(input, ['output1', 'output2', 'output3']));
        } finally {
          input.dispose();
        }
      }));
    }
    // Warm-up failures are not the picture's business; the loaders report them.
    await Promise.all(tasks.map((p) => p.catch(() => {})));
  }

  runtime.onMessage.addListener((msg, sender, reply) => {
    if (!msg || typeof msg !== 'object' || msg.target !== 'offscreen') return false;
    if (msg.type === 'classify') {
      classify(msg.req).then(reply, () => reply(ERROR()));
      return true;
    }
    if (msg.type === 'preload') {
      preload(msg.people === true, msg.precise === true);
      reply({ ok: true });
      return true;
    }
    return false;
  });

  window.VXEngine = { classify, preload, info, decide, readPicture };

  loadClassifier().catch((e) => console.warn('[Mirevo] model failed to load:', e));
})();
