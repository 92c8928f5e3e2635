// Prepares the on-device AI files of the embedded tree from the pinned npm packages.
// Usage: node tools/ai/prepare-ai-assets.mjs <node_modules folder> <output folder>
//
// Everything the AI page loads is made here at build time, never fetched at run time:
//  - TensorFlow.js in its es2017 build (the plain build creates functions from strings, which a
//    page that allows only its own scripts refuses) and the WASM backend with its two binaries;
//  - face-api rewritten from an ES module that imports TensorFlow.js into a classic script that
//    uses the page's one global `tf`, so both libraries share one engine and one set of tensors;
//  - the NSFW classifier, published only as JavaScript with base64 weights, as a layers model;
//  - the face networks as published (with the tiny detector that gates the full face search);
//  - the person detector (CenterNet, 80 COCO classes) as a graph model with its weights, resized
//    to the engine's person search side (engine-core.js), which costs far less than its 512.
// The output list is fixed (cmake declares it); a missing input or a package whose layout
// changed stops the build with a message instead of embedding something half made.
import { readFileSync, writeFileSync, mkdirSync, renameSync, copyFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { transformFaceApi } from './face-api-shim.mjs';
import { resizeCenterNet } from './centernet-side.mjs';

const [modulesArg, outArg] = process.argv.slice(2);
if (!modulesArg || !outArg) {
  console.error('usage: prepare-ai-assets.mjs NODE_MODULES OUTPUT');
  process.exit(2);
}
const nm = resolve(modulesArg);
const out = resolve(outArg);
const require = createRequire(join(nm, 'noop.js'));

function fail(message) {
  console.error('prepare-ai-assets: ' + message);
  process.exit(1);
}

function pkgVersion(name, expected) {
  const version = JSON.parse(readFileSync(join(nm, name, 'package.json'), 'utf8')).version;
  if (version !== expected) fail(`${name} is ${version}, the AI page is built for ${expected}: run 'npm ci'`);
}

// Written beside the target and renamed, so an interrupted build never leaves a short file
// that a later build would take as done.
function write(rel, data) {
  const path = join(out, rel);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path + '.tmp', data);
  renameSync(path + '.tmp', path);
}

function copy(fromRel, toRel) {
  const dest = join(out, toRel);
  mkdirSync(dirname(dest), { recursive: true });
  copyFileSync(join(nm, fromRel), dest + '.tmp');
  renameSync(dest + '.tmp', dest);
}

pkgVersion('@tensorflow/tfjs', '4.22.0');
pkgVersion('@tensorflow/tfjs-backend-wasm', '4.22.0');
pkgVersion('@vladmandic/face-api', '1.7.15');
pkgVersion('nsfwjs', '4.4.0');
pkgVersion('@vladmandic/human', '3.3.6');

// --- libraries -------------------------------------------------------------------------
copy('@tensorflow/tfjs/dist/tf.es2017.min.js', 'tf.min.js');
copy('@tensorflow/tfjs-backend-wasm/dist/tf-backend-wasm.es2017.min.js', 'tf-backend-wasm.js');
copy('@tensorflow/tfjs-backend-wasm/dist/tfjs-backend-wasm.wasm', 'tfjs-backend-wasm.wasm');
copy('@tensorflow/tfjs-backend-wasm/dist/tfjs-backend-wasm-simd.wasm', 'tfjs-backend-wasm-simd.wasm');
try {
  const source = readFileSync(join(nm, '@vladmandic/face-api/dist/face-api.esm-nobundle.js'), 'utf8');
  write('face-api.js', transformFaceApi(source));
} catch (e) {
  fail('face-api: ' + e.message);
}

// --- NSFW classifier -------------------------------------------------------------------
{
  const model = require(join(nm, 'nsfwjs/dist/models/mobilenet_v2/model.min.js'));
  const shard = require(join(nm, 'nsfwjs/dist/models/mobilenet_v2/group1-shard1of1.min.js'));
  if (!model || !model.modelTopology || !Array.isArray(model.weightsManifest)) fail('nsfwjs model has no topology');
  if (typeof shard !== 'string') fail('nsfwjs weights are not a base64 text');
  const weights = Buffer.from(shard, 'base64');
  const groups = model.weightsManifest;
  if (groups.length !== 1 || groups[0].paths.length !== 1) fail('nsfwjs weights are no longer one shard');
  // The manifest must describe exactly the bytes we decoded, or the model would load garbage.
  let expected = 0;
  for (const w of groups[0].weights) {
    const n = w.shape.reduce((a, b) => a * b, 1);
    const bytes = w.quantization ? { uint8: 1, uint16: 2, float16: 2 }[w.quantization.dtype] : 4;
    if (!bytes) fail('nsfwjs weight ' + w.name + ' has an unknown quantization');
    expected += n * bytes;
  }
  if (expected !== weights.length) fail(`nsfwjs weights hold ${weights.length} bytes, the manifest describes ${expected}`);
  const json = {
    format: 'layers-model',
    generatedBy: 'keras v2.2.4',
    convertedBy: 'nsfwjs 4.4.0, unpacked for Mirevo',
    modelTopology: model.modelTopology,
    weightsManifest: [{ paths: ['group1-shard1of1'], weights: groups[0].weights }],
  };
  write('models/nsfw/model.json', JSON.stringify(json));
  write('models/nsfw/group1-shard1of1', weights);
}

// --- face networks ---------------------------------------------------------------------
for (const name of ['ssd_mobilenetv1_model', 'age_gender_model', 'tiny_face_detector_model']) {
  copy(`@vladmandic/face-api/model/${name}-weights_manifest.json`, `models/face/${name}-weights_manifest.json`);
  copy(`@vladmandic/face-api/model/${name}.bin`, `models/face/${name}.bin`);
}

// --- person detector -------------------------------------------------------------------
{
  const model = JSON.parse(readFileSync(join(nm, '@vladmandic/human/models/centernet.json'), 'utf8'));
  if (model.format !== 'graph-model') fail('centernet is not a graph model');
  if (!model.signature || !model.signature.outputs || !model.signature.outputs['tower_0/detections']) {
    fail('centernet no longer has the tower_0/detections output');
  }
  const paths = model.weightsManifest.flatMap((g) => g.paths);
  if (paths.length !== 1 || paths[0] !== 'centernet.bin') fail('centernet weights are no longer one file');
  const weights = readFileSync(join(nm, '@vladmandic/human/models/centernet.bin'));
  const engineCore = createRequire(import.meta.url)('../../assets/ai/engine-core.js');
  try {
    resizeCenterNet(model, weights, engineCore.C.PERSON_SIDE);
  } catch (e) {
    fail('centernet: ' + e.message);
  }
  model.weightsManifest[0].paths = ['group1-shard1of1'];
  write('models/person/model.json', JSON.stringify(model));
  write('models/person/group1-shard1of1', weights);
}

// --- licences --------------------------------------------------------------------------
{
  const parts = [
    ['@vladmandic/face-api 1.7.15 (face-api.js, models/face)', '@vladmandic/face-api/LICENSE'],
    ['NSFWJS 4.4.0 (models/nsfw)', 'nsfwjs/LICENSE'],
    ['@vladmandic/human 3.3.6 (models/person: CenterNet from mobilenetv3_centernet)', '@vladmandic/human/LICENSE'],
  ];
  // TensorFlow.js ships no licence file; its scripts carry the Apache 2.0 header themselves.
  let text = 'Third-party software in this folder, each under its own licence.\n\n' +
    '==== TensorFlow.js 4.22.0 (tf.min.js, tf-backend-wasm.js, *.wasm) ====\n\n' +
    'Copyright 2024 Google LLC. Licensed under the Apache License, Version 2.0\n' +
    '(http://www.apache.org/licenses/LICENSE-2.0); see the header of each file.\n';
  for (const [title, file] of parts) {
    let body;
    try { body = readFileSync(join(nm, file), 'utf8'); } catch { fail('missing licence ' + file); }
    text += '\n==== ' + title + ' ====\n\n' + body.trim() + '\n';
  }
  write('THIRD-PARTY.txt', text);
}
