// Turns face-api's ES module build that imports TensorFlow.js into a classic script that uses
// the page's global `tf` (TensorFlow.js loaded just before it) and defines `globalThis.faceapi`.
// The module has exactly three imports (tfjs and its two extra backends, merged into one
// namespace) and one export list; anything else means the package changed and the build stops.

const IMPORTS = [
  ['import*as ', ' from"@tensorflow/tfjs/dist/index.js";', 'globalThis.tf'],
  ['import*as ', ' from"@tensorflow/tfjs-backend-webgl/dist/index.js";', '{}'],
  ['import*as ', ' from"@tensorflow/tfjs-backend-wasm/dist/index.js";', '{}'],
];

export function transformFaceApi(source) {
  let text = source;
  const bindings = [];
  for (const [head, tail, value] of IMPORTS) {
    const re = new RegExp(escape(head) + '([A-Za-z_$][\\w$]*)' + escape(tail));
    const m = text.match(re);
    if (!m) throw new Error('import of' + tail.slice(5, -1) + ' not found');
    // The backends are already part of the global engine; only the core namespace is needed.
    // Imports are bound before any module code runs, so the bindings go first.
    bindings.push(`var ${m[1]}=${value};`);
    text = text.replace(re, '');
  }
  text = bindings.join('') + '\n' + text;
  const exp = text.match(/export\{([^}]*)\};?\s*$/);
  if (!exp) throw new Error('export list not found at the end');
  const members = exp[1].split(',').map((pair) => {
    const m = pair.trim().match(/^([A-Za-z_$][\w$]*)(?: as ([A-Za-z_$][\w$]*))?$/);
    if (!m) throw new Error('unexpected export ' + pair);
    return `${JSON.stringify(m[2] || m[1])}:${m[1]}`;
  });
  text = text.slice(0, exp.index) + `globalThis.faceapi={${members.join(',')}};`;
  if (/(^|[;}\s])(import\s*[*{(]|export\s*\{)/.test(text)) throw new Error('a module statement is left');
  if (!text.includes('globalThis.tf')) throw new Error('tf binding missing');
  return '/* @vladmandic/face-api 1.7.15 (MIT), bound to the global TensorFlow.js by the Mirevo build. */\n' +
    '(function(){"use strict";\nif(!globalThis.tf)throw new Error("face-api needs TensorFlow.js loaded first");\n' +
    text + '\n})();\n';
}

function escape(s) {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}
