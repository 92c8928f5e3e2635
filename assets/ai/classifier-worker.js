/* The explicit-image classifier in a worker of its own, so that it runs on a second processor
 * while the page's script thread searches the same picture for people and faces (WASM threads
 * would need a cross-origin isolated page, which this engine gives no custom-scheme page).
 *
 * Messages from the page:
 *   {type: 'init', base}        load TensorFlow.js and the model from `base` (the AI folder)
 *   {type: 'classify', id, n, pixels}
 *                               n frames of 224 x 224 RGBA (an ArrayBuffer, transferred)
 * Answers: {type: 'ready', backend} or {type: 'failed', error} once; {type: 'scores', id,
 * values} (5 scores per frame, a Float32Array) or {type: 'scores', id, error} per request. */
'use strict';

const SIDE = 224;
let model = null;

function errorText(e) {
  return String((e && e.message) || e || 'unknown error').slice(0, 300);
}

async function init(base) {
  importScripts(base + 'tf.min.js', base + 'tf-backend-wasm.js');
  const tf = self.tf;
  try {
    tf.env().set('PROD', true);
  } catch (e) {
    // Only quiets checks.
  }
  tf.wasm.setWasmPaths(base);
  // Only WASM is worth a second thread here; without it the page keeps the classifier.
  if (!(await tf.setBackend('wasm'))) throw new Error('no WASM backend in the worker');
  await tf.ready();
  model = await tf.loadLayersModel(base + 'models/nsfw/model.json');
  // One run prepares the backend's buffers before the first picture.
  const out = tf.tidy(() => model.predict(tf.zeros([1, SIDE, SIDE, 3])));
  await out.data();
  out.dispose();
  return tf.getBackend();
}

async function classify(n, pixels) {
  const tf = self.tf;
  const rgba = new Uint8Array(pixels);
  if (!(n >= 1) || rgba.length !== n * SIDE * SIDE * 4) throw new Error('frames of the wrong size');
  const out = tf.tidy(() => {
    const frames = tf.tensor4d(rgba, [n, SIDE, SIDE, 4], 'int32').slice([0, 0, 0, 0], [n, SIDE, SIDE, 3]);
    return model.predict(frames.toFloat().div(255));
  });
  try {
    return await out.data();
  } finally {
    out.dispose();
  }
}

self.onmessage = (event) => {
  const msg = event.data || {};
  if (msg.type === 'init' && !model) {
    init(String(msg.base)).then(
      (backend) => self.postMessage({ type: 'ready', backend }),
      (e) => self.postMessage({ type: 'failed', error: errorText(e) }));
  } else if (msg.type === 'classify') {
    if (!model) {
      self.postMessage({ type: 'scores', id: msg.id, error: 'not ready' });
      return;
    }
    classify(msg.n, msg.pixels).then(
      (values) => self.postMessage({ type: 'scores', id: msg.id, values }, [values.buffer]),
      (e) => self.postMessage({ type: 'scores', id: msg.id, error: errorText(e) }));
  }
};
