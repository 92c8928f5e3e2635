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
