// The engine's plumbing around the models, on a page with stand-in libraries: how pictures
// are read (the proxy, the one direct load, refusals), what a failing model load answers and
// reports, the caches, and jobs that waited too long. The models themselves are judged in
// the real engine by tools/bench-ai.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM, VirtualConsole } from 'jsdom';
import { readFileSync } from 'node:fs';

const AI = new URL('../../assets/ai/', import.meta.url);
const SCRIPTS = ['ai-bridge.js', 'engine-core.js', 'engine-pixels.js', 'engine.js'];

function response(status, type, bytes) {
  const body = bytes instanceof Uint8Array ? bytes : new TextEncoder().encode(bytes || '');
  return {
    status,
    ok: status >= 200 && status < 300,
    headers: { get: (name) => (name.toLowerCase() === 'content-type' ? type : name.toLowerCase() === 'content-length' ? String(body.length) : null) },
    arrayBuffer: async () => body.buffer.slice(body.byteOffset, body.byteOffset + body.length),
    json: async () => JSON.parse(new TextDecoder().decode(body)),
  };
}

const PNG_HEADER = (w, h) => {
  const b = new Uint8Array(33);
  b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(b.buffer).setUint32(16, w);
  new DataView(b.buffer).setUint32(20, h);
  return b;
};

// Loads the page scripts with a fetch that answers from `routes` (address -> function giving
// a response or a promise) and a TensorFlow.js stand-in whose model loads fail.
function loadEngine(routes, { Worker } = {}) {
  // jsdom has no 2D canvas and says so; the engine's canvases are not used here.
  const dom = new JSDOM('<!doctype html><title>Mirevo AI</title>', { url: 'mirevo://localhost/ai/ai.html', runScripts: 'outside-only', virtualConsole: new VirtualConsole() });
  const w = dom.window;
  const posted = [];
  const fetched = [];
  const bitmaps = [];
  let clock = 1000000;
  w.ipc = { postMessage: (text) => posted.push(JSON.parse(text)) };
  w.fetch = async (url, init) => {
    fetched.push({ url: String(url), init });
    const route = routes[String(url)];
    if (!route) return response(404, 'text/plain', 'Not found');
    return route(init);
  };
  w.createImageBitmap = async (blob) => {
    bitmaps.push(blob);
    throw new Error('undecodable');
  };
  const loads = { layers: 0 };
  w.tf = {
    env: () => ({ set() {} }),
    setBackend: async () => false,
    ready: async () => {},
    findBackend: () => null,
    loadLayersModel: async () => { loads.layers++; throw new Error('model.json: 404'); },
    loadGraphModel: async () => { throw new Error('no graph'); },
  };
  if (Worker) {
    // WASM can be set and computes: the engine then tries its classifier worker.
    const value = { relu: () => value, mean: () => value, data: async () => [1], dispose() {} };
    Object.assign(w.tf, {
      setBackend: async (name) => name === 'wasm',
      randomUniform: () => value,
      conv2d: () => value,
      tidy: (fn) => fn(),
      removeBackend() {},
    });
    w.Worker = Worker;
  }
  w.faceapi = { nets: {} };
  w.console.warn = () => {};
  w.console.debug = () => {};
  w.Date.now = () => clock;
  for (const f of SCRIPTS) w.eval(readFileSync(new URL(f, AI), 'utf8') + '\n//# sourceURL=' + f);
  return { w, posted, fetched, bitmaps, loads, advance: (ms) => { clock += ms; } };
}

// Objects made in the page's realm compare by their JSON.
const plain = (v) => JSON.parse(JSON.stringify(v));
const proxied = (u, extra = '') => '/proxy?u=' + encodeURIComponent(u) + extra;

test('a picture without a copy is loaded once directly, then read again from the proxy with a wait', async () => {
  const url = 'https://pics.test/a.jpg';
  let direct = 0;
  const { w, fetched } = loadEngine({
    [url]: (init) => { direct++; assert.equal(init.mode, 'no-cors'); return response(200, 'image/jpeg', 'x'); },
    [proxied(url, '&w=1')]: (init) => { assert.equal(init.cache, 'no-store'); return response(200, 'image/svg+xml', '<svg/>'); },
  });
  assert.deepEqual(plain(await w.VXEngine.readPicture({ url })), { svg: true });
  assert.equal(direct, 1);
  assert.deepEqual(fetched.map((f) => f.url), [proxied(url), url, proxied(url, '&w=1')]);
  assert.equal(fetched[0].init.cache, 'force-cache');
  assert.equal(fetched[0].init.credentials, 'include');
  assert.equal(fetched[1].init.referrerPolicy, 'no-referrer');
});

test('refused reads: a forbidden address, no address, oversized, empty, a decoding bomb', async () => {
  const big = new Uint8Array(15 * 1024 * 1024 + 1);
  const { w, bitmaps } = loadEngine({
    [proxied('https://lan.test/x.png')]: () => response(403, 'text/plain', ''),
    [proxied('https://pics.test/big.jpg')]: () => response(200, 'image/jpeg', big),
    [proxied('https://pics.test/empty.jpg')]: () => response(200, 'image/jpeg', ''),
    [proxied('https://pics.test/bomb.png')]: () => response(200, 'image/png', PNG_HEADER(30000, 30000)),
    [proxied('https://pics.test/page.jpg')]: () => response(200, 'image/jpeg', '<!doctype html>'),
  });
  const read = (req) => w.VXEngine.readPicture(req).then(() => 'read', (e) => e.message);
  assert.equal(await read({ url: 'https://lan.test/x.png' }), 'HTTP 403');
  assert.equal(await read({ url: 'ftp://pics.test/x.png' }), 'no picture address');
  assert.equal(await read({ dataUrl: 'javascript:alert(1)' }), 'no picture address');
  assert.match(await read({ url: 'https://pics.test/big.jpg' }), /15 MiB/);
  assert.equal(await read({ url: 'https://pics.test/empty.jpg' }), 'empty picture');
  assert.match(await read({ url: 'https://pics.test/bomb.png' }), /30000x30000 pixels is too large/);
  assert.equal(bitmaps.length, 0);
  // A body that is not a picture reaches the decoder, which refuses it.
  assert.equal(await read({ url: 'https://pics.test/page.jpg' }), 'undecodable');
});

test('a failing classifier answers error, reports it for the browser, and is tried again next time', async () => {
  const png = (u) => ({ [proxied(u)]: () => response(200, 'image/png', PNG_HEADER(64, 64)) });
  const { w, posted, loads } = loadEngine({ ...png('https://pics.test/a.png') });
  // Nothing decodes in this stand-in page, so decide() is given a bitmap directly.
  const bitmap = { width: 300, height: 200, close() {} };
  const o = w.VXEngineCore.hideOptions({ mode: 'balanced' });
  await assert.rejects(w.VXEngine.decide(bitmap, {}, o, w.VXEngineCore.thresholds('med')), /404/);
  await assert.rejects(w.VXEngine.decide(bitmap, {}, o, w.VXEngineCore.thresholds('med')), /404/);
  assert.ok(loads.layers >= 2, 'each request tries the load again');
  const states = posted.filter((m) => m.kind === 'aiModel' && m.model === 'nsfw').map((m) => m.state);
  assert.ok(states.includes('error'));
  assert.match(posted.find((m) => m.state === 'error').error, /404/);
  // Through the relay the same failure is the verdict `error`.
  const answer = new Promise((resolve) => { w.ipc.postMessage = (t) => { const m = JSON.parse(t); if (m.kind === 'ai') resolve(m); }; });
  w.__vxAi(5, { target: 'offscreen', type: 'classify', req: { url: 'https://pics.test/a.png', cacheId: 'a' } });
  assert.deepEqual(plain(await answer), { kind: 'ai', token: 5, res: { verdict: 'error' } });
});

test('verdicts are cached by key; other messages and targets are not the engine\'s', async () => {
  const url = 'https://pics.test/logo.svg';
  const { w, fetched, posted } = loadEngine({ [proxied(url)]: () => response(200, 'image/svg+xml', '<svg/>') });
  const req = { url, cacheId: url, sensitivity: 'med', hide: null, mode: 'porda' };
  assert.deepEqual(plain(await w.VXEngine.classify(req)), { verdict: 'safe' });
  assert.deepEqual(plain(await w.VXEngine.classify(req)), { verdict: 'safe' });
  assert.equal(fetched.filter((f) => f.url === proxied(url)).length, 1);
  // Another sensitivity is another key; noCache is never cached.
  await w.VXEngine.classify({ ...req, sensitivity: 'high' });
  await w.VXEngine.classify({ ...req, noCache: true });
  await w.VXEngine.classify({ ...req, noCache: true });
  assert.equal(fetched.filter((f) => f.url === proxied(url)).length, 4);
  w.__vxAi(9, { target: 'page', type: 'classify', req });
  w.__vxAi(10, { target: 'offscreen', type: 'unknown' });
  assert.deepEqual(posted.filter((m) => m.kind === 'ai').map((m) => m.res), [null, null]);
});

test('jobs that waited more than 25 s are answered busy; the two running ones finish', async () => {
  const hold = [];
  const routes = {};
  for (const n of [1, 2, 3]) {
    routes[proxied(`https://pics.test/${n}.svg`)] = () => new Promise((resolve) => hold.push(() => resolve(response(200, 'image/svg+xml', '<svg/>'))));
  }
  const { w, advance } = loadEngine(routes);
  const ask = (n) => w.VXEngine.classify({ url: `https://pics.test/${n}.svg`, noCache: true });
  const first = ask(1);
  const second = ask(2);
  const third = ask(3);
  await new Promise((r) => setTimeout(r, 10));
  assert.equal(hold.length, 2, 'two jobs in flight, one waiting');
  advance(25001);
  hold[0]();
  assert.deepEqual(plain(await first), { verdict: 'safe' });
  assert.deepEqual(plain(await third), { verdict: 'busy' });
  hold[1]();
  assert.deepEqual(plain(await second), { verdict: 'safe' });
});

test('the classifier worker is started from the AI folder; when it fails, the page classifies', async () => {
  const made = [];
  class FailingWorker {
    constructor(url) {
      this.url = url;
      this.sent = [];
      this.terminated = false;
      made.push(this);
    }
    postMessage(msg) {
      this.sent.push(msg);
      if (msg.type === 'init') setTimeout(() => this.onmessage({ data: { type: 'failed', error: 'no WASM backend in the worker' } }), 0);
    }
    terminate() {
      this.terminated = true;
    }
  }
  const { w, loads } = loadEngine({}, { Worker: FailingWorker });
  const bitmap = { width: 300, height: 200, close() {} };
  const o = w.VXEngineCore.hideOptions({ mode: 'balanced' });
  // The page's own load is the stand-in's failing one: the error comes from there.
  await assert.rejects(w.VXEngine.decide(bitmap, {}, o, w.VXEngineCore.thresholds('med')), /404/);
  assert.equal(made.length, 1);
  assert.equal(made[0].url, 'mirevo://localhost/ai/classifier-worker.js');
  assert.deepEqual(plain(made[0].sent), [{ type: 'init', base: 'mirevo://localhost/ai/' }]);
  assert.equal(made[0].terminated, true);
  assert.ok(loads.layers >= 1, 'the page loaded the classifier itself');
  assert.equal(w.VXEngine.info.backend, 'wasm');
  assert.equal(w.VXEngine.info.classifierIn, 'page');
});
