#!/usr/bin/env node
// Writes data/quran-ar.json for the embedded tree from the pinned npm packages, or fails the
// build with every problem the check found. Usage:
//   node build-quran.mjs <node_modules> <package.json> <output file>
import { readFileSync, writeFileSync, renameSync, rmSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { buildQuranText, QuranCheckError } from './quran-data.mjs';

const TEXT_PKG = 'quran-json';
const META_PKG = 'quran-meta';

function die(message) {
  process.stderr.write('build-quran: ' + message + '\n');
  process.exit(1);
}

const [nodeModules, packageJson, output] = process.argv.slice(2);
if (!nodeModules || !packageJson || !output) die('usage: build-quran.mjs <node_modules> <package.json> <output file>');

const readJson = (path) => {
  try {
    return JSON.parse(readFileSync(path, 'utf8'));
  } catch (e) {
    return die(`cannot read ${path}: ${e.message}`);
  }
};

// The text must be exactly the version the project pinned: another version may number or
// spell verses differently, and nobody would have looked at it.
const pins = readJson(packageJson).dependencies || {};
for (const name of [TEXT_PKG, META_PKG]) {
  const installed = readJson(join(nodeModules, name, 'package.json')).version;
  if (!pins[name]) die(`${name} is not pinned in ${packageJson}`);
  if (installed !== pins[name]) die(`${name} ${installed} is installed but ${pins[name]} is pinned: run 'npm ci'`);
}

const text = readJson(join(nodeModules, TEXT_PKG, 'dist', 'quran.json'));
const chapters = readJson(join(nodeModules, TEXT_PKG, 'dist', 'chapters', 'en', 'index.json'));
let meta;
try {
  meta = await import(pathToFileURL(join(nodeModules, META_PKG, 'dist', 'hafs.js')).href);
} catch (e) {
  die(`cannot load ${META_PKG}: ${e.message}`);
}

let quran;
try {
  quran = buildQuranText({ text, chapters, meta });
} catch (e) {
  // Nothing stale may stay behind for the embedding step to pick up.
  rmSync(output, { force: true });
  die(e instanceof QuranCheckError ? e.message : `unexpected failure: ${e.stack || e}`);
}

mkdirSync(dirname(output), { recursive: true });
const tmp = output + '.tmp';
writeFileSync(tmp, JSON.stringify(quran));
renameSync(tmp, output);
