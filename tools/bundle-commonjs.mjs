// Bundles a CommonJS package and everything it requires into one script for a bare
// JavaScript engine (no module loader). Usage:
//   node tools/bundle-commonjs.mjs <entry file> <global name> <output file> [prelude file]
// The bundle defines `globalThis[<global name>]` as the entry module's exports.
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, resolve } from 'node:path';

const [entry, globalName, output, prelude] = process.argv.slice(2);
if (!entry || !globalName || !output) {
  console.error('usage: bundle-commonjs.mjs ENTRY GLOBAL OUTPUT [PRELUDE]');
  process.exit(2);
}

const ids = new Map();   // absolute path -> module id
const modules = [];      // { id, path, deps: {spec: id} }

function add(path) {
  if (ids.has(path)) return ids.get(path);
  const id = modules.length;
  ids.set(path, id);
  const mod = { id, path, deps: {} };
  modules.push(mod);
  if (!path.endsWith('.json')) {
    const source = readFileSync(path, 'utf8');
    const req = createRequire(path);
    for (const m of source.matchAll(/require\(\s*["']([^"']+)["']\s*\)/g)) {
      const spec = m[1];
      mod.deps[spec] = add(req.resolve(spec));
    }
  }
  return id;
}

add(resolve(entry));
let out = '(function () {\n"use strict";\n';
if (prelude) out += readFileSync(prelude, 'utf8') + '\n';
out += 'var __defs = [];\n';
for (const m of modules) {
  const source = readFileSync(m.path, 'utf8');
  const body = m.path.endsWith('.json') ? `module.exports = ${source};` : source;
  out += `__defs[${m.id}] = [${JSON.stringify(m.deps)}, function (module, exports, require) {\n${body}\n}];\n`;
}
out += `var __cache = [];
function __load(id) {
  if (__cache[id]) return __cache[id].exports;
  var module = { exports: {} };
  __cache[id] = module;
  var def = __defs[id];
  def[1].call(module.exports, module, module.exports, function (spec) {
    if (!(spec in def[0])) throw new Error("not bundled: " + spec);
    return __load(def[0][spec]);
  });
  return module.exports;
}
globalThis[${JSON.stringify(globalName)}] = __load(0);
})();
`;
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, out);
