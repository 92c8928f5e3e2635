// The build step that makes the reader's built-in Qur'an text: the pinned text passes its check
// against quran-meta and is copied unchanged; every kind of damage fails the build and says where.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, mkdtempSync, mkdirSync, writeFileSync, existsSync, cpSync } from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildQuranText, foldName, QuranCheckError } from '../../tools/quran/quran-data.mjs';

const ROOT = fileURLToPath(new URL('../../', import.meta.url));
const NM = join(ROOT, 'node_modules');
const TOOL = join(ROOT, 'tools/quran/build-quran.mjs');
const TEXT = JSON.parse(readFileSync(join(NM, 'quran-json/dist/quran.json'), 'utf8'));
const CHAPTERS = JSON.parse(readFileSync(join(NM, 'quran-json/dist/chapters/en/index.json'), 'utf8'));
const META = await import(join(NM, 'quran-meta/dist/hafs.js'));
const clone = (v) => JSON.parse(JSON.stringify(v));

test('the pinned text passes and is copied verse for verse', () => {
  const q = buildQuranText({ text: TEXT, chapters: CHAPTERS, meta: META });
  assert.equal(q.surahs.length, 114);
  assert.equal(q.surahs.reduce((n, s) => n + s.ayahs.length, 0), 6236);
  assert.deepEqual(q.surahs.map((s) => s.ayahs.length), q.surahs.map((s) => META.getAyahCountInSurah(s.n)));
  for (const s of q.surahs) assert.deepEqual(s.ayahs, TEXT[s.n - 1].verses.map((v) => v.text), 'surah ' + s.n);
  assert.deepEqual(q.surahs[1], { ...q.surahs[1], n: 2, name: 'البقرة', en: 'Al-Baqarah', meaning: 'The Cow', type: 'Medinan' });
  assert.equal(q.surahs[0].type, 'Meccan');
  assert.match(q.source, /Uthmani/);
  assert.match(q.source, /quran-json 3\.1\.2/);
});

// Each row damages a copy of the real data and names a problem the check must report.
const DAMAGE = [
  ['a verse missing from one surah', (t) => { t[1].verses.pop(); t[1].total_verses = 285; },
    [/surah 2: 285 verses, quran-meta counts 286/, /6235 verses in all, not 6236/]],
  ['a verse moved to the next surah', (t) => { t[3].verses.unshift(t[2].verses.pop()); },
    [/surah 3: 199 verses/, /surah 4: 177 verses/]],
  ['a surah missing', (t) => { t.pop(); }, [/113 surahs, not 114/, /in all, not 6236/]],
  ['two surahs swapped', (t) => { [t[112], t[113]] = [t[113], t[112]]; },
    [/surah 113: numbered 114/, /surah 113: named/]],
  ['an empty verse', (t) => { t[0].verses[3].text = '  '; }, [/verse 1:4: empty/]],
  ['markup in a verse', (t) => { t[0].verses[0].text += '<b>'; }, [/verse 1:1: holds control characters or markup/]],
  ['a verse without Arabic', (t) => { t[0].verses[1].text = 'lorem ipsum'; }, [/verse 1:2: holds no Arabic letter/]],
  ['verses numbered out of order', (t) => { t[0].verses[2].id = 9; }, [/verse 1:3: numbered 9/]],
  ['a wrong revelation type', (t) => { t[0].type = 'medinan'; }, [/surah 1: medinan, quran-meta says meccan/]],
  ['a stated count that disagrees', (t) => { t[4].total_verses = 1; }, [/surah 5: says it has 1 verses but holds 120/]],
  ['no verse list', (t) => { delete t[5].verses; }, [/surah 6: has no verse list/, /surah 6: 0 verses/]],
];

test('every kind of damage fails the check and says where', () => {
  for (const [what, damage, expected] of DAMAGE) {
    const text = clone(TEXT);
    damage(text);
    assert.throws(() => buildQuranText({ text, chapters: CHAPTERS, meta: META }), (e) => {
      assert.ok(e instanceof QuranCheckError, what);
      for (const re of expected) assert.ok(e.problems.some((p) => re.test(p)), `${what}: no problem matches ${re}\n${e.message}`);
      return true;
    }, what);
  }
});

test('the chapter names and a metadata package that lost count fail too', () => {
  const chapters = clone(CHAPTERS);
  chapters[9].translation = '';
  chapters[10].name = 'x';
  assert.throws(() => buildQuranText({ text: TEXT, chapters, meta: META }),
    (e) => /surah 10: no English meaning/.test(e.message) && /surah 11: the English chapter list names it x/.test(e.message));
  const meta = { ...META, meta: { ...META.meta, numAyahs: 6000 } };
  assert.throws(() => buildQuranText({ text: TEXT, chapters: CHAPTERS, meta }), /quran-meta counts 6000 verses, not 6236/);
  assert.throws(() => buildQuranText({ text: {}, chapters: CHAPTERS, meta: META }), /not a list of surahs/);
});

test('names agree across the two spellings of hamza and final ya', () => {
  assert.equal(foldName('ابراهيم'), foldName('إِبْرَاهِيم'));
  assert.equal(foldName('الشورى'), foldName('الشُّورَي'));
  assert.notEqual(foldName('الفلق'), foldName('النَّاس'));
});

test('the command writes compact JSON, and fails with its reasons leaving no output', () => {
  const dir = mkdtempSync(join(tmpdir(), 'quran-build-'));
  const out = join(dir, 'out', 'quran-ar.json');
  execFileSync(process.execPath, [TOOL, NM, join(ROOT, 'package.json'), out]);
  const text = readFileSync(out, 'utf8');
  assert.doesNotMatch(text, /\n|": /);
  assert.equal(JSON.parse(text).surahs[113].ayahs.length, 6);

  // A node_modules whose text lost a verse: the build stops and the old output is gone.
  const nm = join(dir, 'nm');
  mkdirSync(join(nm, 'quran-json/dist/chapters/en'), { recursive: true });
  cpSync(join(NM, 'quran-meta'), join(nm, 'quran-meta'), { recursive: true });
  cpSync(join(NM, 'quran-json/package.json'), join(nm, 'quran-json/package.json'));
  cpSync(join(NM, 'quran-json/dist/chapters/en/index.json'), join(nm, 'quran-json/dist/chapters/en/index.json'));
  const damaged = clone(TEXT);
  damaged[17].verses.pop();
  writeFileSync(join(nm, 'quran-json/dist/quran.json'), JSON.stringify(damaged));
  let r = spawnSync(process.execPath, [TOOL, nm, join(ROOT, 'package.json'), out], { encoding: 'utf8' });
  assert.notEqual(r.status, 0);
  assert.match(r.stderr, /surah 18: 109 verses, quran-meta counts 110/);
  assert.equal(existsSync(out), false);

  // A version other than the pinned one is refused before anything is read.
  const pkg = join(dir, 'package.json');
  writeFileSync(pkg, JSON.stringify({ dependencies: { 'quran-json': '3.1.1', 'quran-meta': '6.0.17' } }));
  r = spawnSync(process.execPath, [TOOL, NM, pkg, out], { encoding: 'utf8' });
  assert.notEqual(r.status, 0);
  assert.match(r.stderr, /quran-json 3\.1\.2 is installed but 3\.1\.1 is pinned/);
});
