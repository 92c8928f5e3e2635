// The build step that binds face-api to the page's global TensorFlow.js: imports are bound
// before the module's code runs, the exports become `globalThis.faceapi`, and a package whose
// layout changed stops the build instead of shipping a half-bound library.
import test from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { transformFaceApi } from '../../tools/ai/face-api-shim.mjs';

const MODULE = [
  'var n={};var copy=(t,s)=>{for(const k of Object.keys(s))t[k]=s[k]};copy(n,mn);copy(n,pn);copy(n,un);',
  'function isTensor(o){return o instanceof n.Tensor}',
  'var nets={ssd:{loaded:false}};',
  'import*as mn from"@tensorflow/tfjs/dist/index.js";',
  'import*as pn from"@tensorflow/tfjs-backend-webgl/dist/index.js";',
  'import*as un from"@tensorflow/tfjs-backend-wasm/dist/index.js";',
  'var Lb="1.7.15";export{isTensor,nets,n as tf,Lb as version};',
].join('');

test('the module becomes a script bound to the global tf, used before its import line', () => {
  const script = transformFaceApi(MODULE);
  class Tensor {}
  const ctx = vm.createContext({ tf: { Tensor } });
  ctx.globalThis = ctx;
  vm.runInContext(script, ctx);
  assert.equal(ctx.faceapi.version, '1.7.15');
  assert.equal(ctx.faceapi.isTensor(new Tensor()), true);
  assert.equal(ctx.faceapi.tf.Tensor, Tensor);
  assert.deepEqual(Object.keys(ctx.faceapi).sort(), ['isTensor', 'nets', 'tf', 'version']);
});

test('without TensorFlow.js loaded first the script says so', () => {
  const ctx = vm.createContext({});
  ctx.globalThis = ctx;
  assert.throws(() => vm.runInContext(transformFaceApi(MODULE), ctx), /TensorFlow.js loaded first/);
});

test('a changed package layout stops the build', () => {
  assert.throws(() => transformFaceApi(MODULE.replace('tfjs-backend-wasm', 'tfjs-backend-webgpu')), /not found/);
  assert.throws(() => transformFaceApi(MODULE.replace('export{', 'export default {')), /export list/);
  assert.throws(() => transformFaceApi(MODULE + 'import{x}from"y";export{x};'), /module statement|export list/);
});

// A model laid out like the published CenterNet export: a quantised weight between the
// size constants, one input of 512 square.
function centerNetFixture() {
  const consts = [
    ['tower_0/CenternetHead/c5_upsample/up_sampling2d/mul', [32, 32]],
    ['tower_0/CenternetHead/c4_upsample/up_sampling2d_1/mul', [64, 64]],
    ['tower_0/CenternetHead/c3_upsample/up_sampling2d_2/mul', [128, 128]],
    ['tower_0/strided_slice_6', [128]],
    ['tower_0/BatchGather/concat', [16384, 4]],
  ];
  const weights = [{ name: 'conv/weights', shape: [3], dtype: 'float32', quantization: { dtype: 'float16' } }];
  const parts = [Buffer.alloc(6, 7)];
  for (const [name, values] of consts) {
    weights.push({ name, shape: values.length === 1 ? [] : [values.length], dtype: 'int32' });
    const b = Buffer.alloc(4 * values.length);
    values.forEach((v, i) => b.writeInt32LE(v, 4 * i));
    parts.push(b);
  }
  const dims = () => [{ size: '1' }, { size: '512' }, { size: '512' }, { size: '3' }];
  const model = {
    format: 'graph-model',
    signature: { inputs: { 'tower_0/images': { tensorShape: { dim: dims() } } } },
    modelTopology: { node: [{ name: 'tower_0/images', op: 'Placeholder', attr: { shape: { shape: { dim: dims() } } } }] },
    weightsManifest: [{ paths: ['centernet.bin'], weights }],
  };
  return { model, weights: Buffer.concat(parts) };
}

test('the person detector is resized: its size constants and input follow the new side', async () => {
  const { resizeCenterNet } = await import('../../tools/ai/centernet-side.mjs');
  const { model, weights } = centerNetFixture();
  resizeCenterNet(model, weights, 320);
  const ints = [];
  for (let at = 6; at < weights.length; at += 4) ints.push(weights.readInt32LE(at));
  assert.deepEqual(ints, [20, 20, 40, 40, 80, 80, 80, 6400, 4]);
  assert.deepEqual(weights.subarray(0, 6), Buffer.alloc(6, 7));
  assert.deepEqual(model.signature.inputs['tower_0/images'].tensorShape.dim.map((d) => d.size), ['1', '320', '320', '3']);
  assert.deepEqual(model.modelTopology.node[0].attr.shape.shape.dim.map((d) => d.size), ['1', '320', '320', '3']);
});

test('a detector that is not the expected export stops the build', async () => {
  const { resizeCenterNet } = await import('../../tools/ai/centernet-side.mjs');
  const cases = [
    ['a side that is no multiple of 32', (f) => f, 300, /multiple of 32/],
    ['a constant with another value', (f) => f.weights.writeInt32LE(99, 6), 320, /512 value/],
    ['a constant missing', (f) => f.model.weightsManifest[0].weights.splice(5, 1), 320, /not found|bytes/],
    ['a weight file of another length', (f) => { f.weights = Buffer.concat([f.weights, Buffer.alloc(4)]); }, 320, /bytes/],
    ['another input size', (f) => { f.model.signature.inputs['tower_0/images'].tensorShape.dim[1].size = '640'; }, 320, /512 square/],
  ];
  for (const [name, spoil, side, error] of cases) {
    const f = centerNetFixture();
    spoil(f);
    assert.throws(() => resizeCenterNet(f.model, f.weights, side), error, name);
  }
});
