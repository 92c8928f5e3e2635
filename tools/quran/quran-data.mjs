// Builds the reader's built-in Qur'an text from the pinned text package and checks it against
// a second, independent package of Qur'an metadata. The text is data and is copied unchanged;
// what is checked is that nothing is missing, doubled, shifted or out of order: 114 surahs,
// 6236 verses, each surah's own verse count, its name and its revelation type. Every
// disagreement is reported, not only the first, so one build run shows the whole problem.

export const SURAHS = 114;
export const VERSES = 6236;

export const SOURCE =
  "Uthmani text (Hafs) of The Noble Qur'an Encyclopedia (quranenc.com), as published in the npm package " +
  'quran-json 3.1.2 by Risan Bagja Pradana (CC BY-SA 4.0), copied without change; checked at build time ' +
  'against the surah and verse counts of quran-meta 6.0.17.';

export class QuranCheckError extends Error {
  constructor(problems) {
    super('The Qur\'an text failed its check:\n  - ' + problems.join('\n  - '));
    this.problems = problems;
  }
}

// Names are compared with vowel signs, Qur'anic marks and tatweel taken out and the spellings
// of hamza on alif and of final ya folded, since the two packages spell names differently
// (ابراهيم, إبراهيم); what must agree is the name, so a shifted list cannot pass.
export function foldName(s) {
  return String(s).normalize('NFC')
    .replace(/[\u064b-\u065f\u0670\u06d6-\u06ed\u0640]/g, '')
    .replace(/[\u0622\u0623\u0625\u0671]/g, '\u0627')
    .replace(/\u0649/g, '\u064a')
    .replace(/\s+/g, ' ')
    .trim();
}

const ARABIC_LETTER = /[\u0621-\u064a\u0671]/;
// Control characters or markup in a verse mean the file is not the text it claims to be.
const FOREIGN = /[\u0000-\u001f\u007f<>{}]/;

const nonEmpty = (v) => typeof v === 'string' && v.trim() !== '';

/* text: quran-json's dist/quran.json; chapters: its dist/chapters/en/index.json; meta: the
 * quran-meta Hafs module (meta.numSurahs, meta.numAyahs, getSurahMeta(n)). Returns the
 * object to write, or throws QuranCheckError listing every problem found. */
export function buildQuranText({ text, chapters, meta }) {
  const problems = [];
  const fail = (msg) => problems.push(msg);

  if (!meta || !meta.meta || typeof meta.getSurahMeta !== 'function') {
    throw new QuranCheckError(['quran-meta does not offer its Hafs metadata (meta, getSurahMeta)']);
  }
  if (meta.meta.numSurahs !== SURAHS) fail(`quran-meta counts ${meta.meta.numSurahs} surahs, not ${SURAHS}`);
  if (meta.meta.numAyahs !== VERSES) fail(`quran-meta counts ${meta.meta.numAyahs} verses, not ${VERSES}`);
  if (!Array.isArray(text)) throw new QuranCheckError([...problems, 'quran-json: the text is not a list of surahs']);
  if (text.length !== SURAHS) fail(`quran-json has ${text.length} surahs, not ${SURAHS}`);
  if (!Array.isArray(chapters)) fail('quran-json: the English chapter list is not a list');
  else if (chapters.length !== SURAHS) fail(`quran-json's English chapter list has ${chapters.length} entries, not ${SURAHS}`);

  const surahs = [];
  let total = 0;
  text.forEach((s, i) => {
    const n = i + 1;
    const where = `surah ${n}`;
    if (!s || typeof s !== 'object') { fail(`${where}: not an object`); return; }
    if (s.id !== n) fail(`${where}: numbered ${JSON.stringify(s.id)} (out of order)`);
    let want = null;
    try { want = n <= SURAHS ? meta.getSurahMeta(n) : null; } catch (e) { want = null; }
    const verses = Array.isArray(s.verses) ? s.verses : [];
    if (!Array.isArray(s.verses)) fail(`${where}: has no verse list`);
    total += verses.length;
    if (want) {
      if (verses.length !== want.ayahCount) fail(`${where}: ${verses.length} verses, quran-meta counts ${want.ayahCount}`);
      if (foldName(s.name) !== foldName(want.name)) fail(`${where}: named ${s.name}, quran-meta names it ${want.name}`);
      const type = want.isMeccan ? 'meccan' : 'medinan';
      if (String(s.type).toLowerCase() !== type) fail(`${where}: ${s.type}, quran-meta says ${type}`);
    } else {
      fail(`${where}: quran-meta has no such surah`);
    }
    if (s.total_verses !== verses.length) fail(`${where}: says it has ${s.total_verses} verses but holds ${verses.length}`);
    const ayahs = verses.map((v, j) => {
      const at = `${n}:${j + 1}`;
      if (!v || v.id !== j + 1) fail(`verse ${at}: numbered ${JSON.stringify(v && v.id)}`);
      const t = v && v.text;
      if (!nonEmpty(t)) { fail(`verse ${at}: empty`); return ''; }
      if (!ARABIC_LETTER.test(t)) fail(`verse ${at}: holds no Arabic letter`);
      if (FOREIGN.test(t)) fail(`verse ${at}: holds control characters or markup`);
      return t;
    });
    const ch = Array.isArray(chapters) ? chapters[i] : null;
    if (!ch || ch.id !== n) fail(`${where}: the English chapter list has ${JSON.stringify(ch && ch.id)} in its place`);
    else if (ch.name !== s.name) fail(`${where}: the English chapter list names it ${ch.name}, the text ${s.name}`);
    const en = ch && nonEmpty(ch.transliteration) ? ch.transliteration.trim() : '';
    const meaning = ch && nonEmpty(ch.translation) ? ch.translation.trim() : '';
    if (!en) fail(`${where}: no transliterated name`);
    if (!meaning) fail(`${where}: no English meaning of its name`);
    const type = String(s.type).toLowerCase() === 'meccan' ? 'Meccan' : 'Medinan';
    surahs.push({ n, name: String(s.name), en, meaning, type, ayahs });
  });
  if (total !== VERSES) fail(`quran-json holds ${total} verses in all, not ${VERSES}`);

  if (problems.length) throw new QuranCheckError(problems);
  return { source: SOURCE, surahs };
}
