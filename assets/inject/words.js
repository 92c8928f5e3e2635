/* The word matcher: finds obscene words in typed text and masks them in page text.
 *
 * This file is loaded two ways. The frame page and the new tab page load it as a plain
 * script and use `window.VXWords`. The page script pastes it into its own function scope,
 * where the `vx…` functions below become local names of that scope. Everything else lives
 * inside one closure so that neither way adds stray names, and `window.VXWords` is only
 * defined where nothing of that name exists yet.
 *
 * Latin text is judged on the word reduced to the letters a–z (look-alike digits and
 * symbols mapped, accents and fancy letter forms folded), against whole-word patterns with
 * closed lists of endings, so innocent words that merely contain a listed stem
 * (Scunthorpe, cocktail, shiitake) never match. Bangla, Arabic, Hindi and Urdu words are
 * matched as whole words of their own scripts (no \b, which knows only ASCII letters), with
 * each letter's interchangeable spellings, nukta signs, harakat, tatweel and zero-width
 * characters allowed, so Unicode's composed and decomposed forms both match. */
function vxWordsImpl() {
  // Built on first use: most frames never judge a word, and the page script may call in
  // before the line that pastes this file has run.
  return vxWordsImpl.impl || (vxWordsImpl.impl = vxMakeWords());
}

function vxMakeWords() {
  'use strict';

  // ---------------------------------------------------------------------------------------
  // Latin: the typed-word patterns, tested against a word already reduced to a–z.

  const escapeRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

  // Every letter may be repeated ("fuuuck"): "abc" -> "a+b+c+".
  const rep = (s) => s.replace(/[a-z]/g, '$&+');
  const any = (list) => '(?:' + list.join('|') + ')';
  const reps = (list) => any(list.map(rep));

  // Nine word families. Each is a stem with its disguised spellings, then a closed list of
  // endings that may follow one another; no ending is an open wildcard.
  const FAMILIES = [
    // The only family with prefixes.
    reps(['mother', 'motha', 'mutha', 'muther', 'cluster', 'dumb']) + '?' +
      any(['f+[uv]+c+k+', 'f+[uv]+k+', 'f+c+k+', 'f+c+u+k+']) +
      any(['s', 'e', 'es', 'er', 'ers', 'a', 'ah', 'in', 'ing', 'ings', 'ed', 'd', 'y', 'ie', 'ies', 'wit', 'face',
        'head', 'hole', 'tard', 'boy', 'buddy', 'off', 'up', 'you', 'wad', 'ery', 'nut', 'stick']) + '*',
    any(['s+h+i+t+', 's+h+y+t+']) +
      any(['s', 'e', 'es', 'y', 'ty', 'tier', 'tiest', 'tiness', 'ting', 'tings', 'ted', 'ter', 'ters', 'head', 'hole',
        'face', 'load', 'storm', 'show', 'bag', 'stain', 'fest', 'house', 'list', 'post', 'talk']) + '*',
    'c+[uv]+n+t+' + any(['s', 'y', 'ies', 'ing', 'face', 'head', 'hole', 'ish', 'ed']) + '*',
    // A bare "dick" is a name and a bare "cock" a rooster: these need one of their tails.
    any(['d+i+c+k+', 'c+o+c+k+']) +
      reps(['head', 'face', 'wad', 'weed', 'hole', 'sucker', 'suck', 'sucking', 'block', 'less']) +
      any(['s', 'ed', 'ing', 'er', 'ers']) + '*',
    any(['p+u+s+s+y+', 'p+u+s+s+i+e+s+', 'p+u+s+y+', 'p+u+s+s+i+']) + any(['s', 'hole', 'lick', 'licker', 'licking']) + '*',
    any(['b+i+t+c+h+', 'b+[iy]+a+t+c+h+']) +
      any(['s', 'es', 'y', 'ie', 'ier', 'iest', 'ing', 'ed', 'ass', 'face', 'slap']) + '*',
    // "whore" but not "whorl".
    'w+h+o+r+e*' + any(['s', 'd', 'ing', 'ish', 'house', 'monger', 'dom', 'face']) + '*',
    // Two g's at least: Niger and niggle stay clear.
    'n+i+g+g+' + any(['e+r+', 'a+h*', 'u+h+']) + any(['s', 'z', 'ish']) + '*',
    // The same for "ass": bass, class and assessment never match.
    any(['a+s+s+', 'a+r+s+e+']) +
      reps(['hole', 'wipe', 'hat', 'clown', 'face', 'head', 'lick', 'licker']) + any(['s', 'ed', 'ing']) + '*',
  ];

  const XXX = 'x{3,}';
  const X_SITES = 'x+' + reps(['videos', 'video', 'hamster', 'nxx', 'tube']);
  // Pornographic and sexual terms, each with an optional plural.
  const PLAIN = ['porn', 'porno', 'pornhub', 'hentai', 'milf', 'dildo', 'blowjob', 'handjob', 'rimjob', 'footjob',
    'cumshot', 'creampie', 'bukkake', 'gangbang', 'slut', 'bullshit', 'horseshit', 'dipshit', 'wanker', 'twat', 'jizz',
    'camgirl'];
  const PLAIN_LIST = any(PLAIN) + 's?';

  // Romanised Hindi, Urdu, Bangla and Arabic abuse, as people type it in Latin letters.
  // Written for the reduced word (so "ph" is already "f"); the same patterns also serve the
  // page-text mask, where "ph" is still "ph". Each comes with the head that every plain
  // spelling of it begins with, for the page-text prefilter below. Left out on purpose
  // because an innocent reading is common: chod/chodo/choda (romanised "leave it"), lund (a
  // Swedish town), lauda (a surname), randi (a given name), gand (Ghent), gashti (patrol),
  // khanki (a place), harami (thief in Arabic).
  const ROMANISED = [
    ['m+a+d+h*[ae]+r+c+h+o+[dt]+', 'madh?[ae]rcho'],
    ['b+(?:h+|a+h+|e+h+)?[ea]+n+c+h+o+[dt]+', 'b(?:h|ah|eh)?[ea]ncho'],
    ['c+h+(?:u+|o+)t+i+y*(?:a+|e+|a+p+a+)', 'ch(?:u|oo?)ti'],
    ['b+h+o+s+a*d+(?:i+|a+|e+)(?:k+e+|w+a+l+[ae]+)?', 'bhosa?d'],
    ['g+a+a+n+d+u*', 'gaand'], ['g+a+n+d+u+', 'gandu'],
    ['l+[ao]+[wv]+d+[ae]+', 'l[ao][wv]d'],
    ['r+a+n+d+i+(?:b+a+a*z+|k+h+a+n+a+)', 'randi(?:b|kh)'],
    ['b+h+a+[dr]+w+[aei]+', 'bha[dr]w'],
    ['c+h+u+d+a+i+', 'chudai'],
    ['j+h+a+a*t+u+', 'jhaa?tu'],
    ['h+a+r+a+a*m+[zj]+a+a*d+[aeiy]+', 'haraa?m[zj]'],
    ['c+h+h*i+n+a+a*l+', 'chh?inaa?l'],
    ['(?:p+h+|f+)u+d+d*i+', '(?:ph|f)udd?i'],
    ['k+h+a+n+k+i+r+', 'khankir'],
    ['b+o+k+a+c+h+o+d+a+', 'bokachod'],
    ['c+h+u+[dt]+m+a+r+a+n+i+', 'chu[dt]marani'],
    ['s+h+a+r+m+[ou]+u*t+[ae]+h*', 'sharm[ou]'], ['c+h+a+r+m+o+u*t+a+', 'charmo'],
    ['k+[ou]+s+s*[ou]+m+m*[ae]*k+', 'k[ou]ss?[ou]m'],
  ];

  const TYPED = new RegExp('^(?:' + FAMILIES.concat([XXX, X_SITES, PLAIN_LIST]).join('|') + ')$');
  const TYPED_ROMANISED = new RegExp('^(?:' + ROMANISED.map((r) => r[0]).join('|') + ')$');

  // The page-text mask matches plain spellings only, between word boundaries (Scunthorpe,
  // Matsushita). Stems that no innocent word begins with may run on; the others take a
  // closed list of endings (BitChute, Slutsk, Cuntis, shiitake), then the romanised list.
  const MASK_ALTS = [
    'fu+ck\\w*', 'motherfuck\\w*', 'whore\\w*', 'nigg(?:er\\w*|az?|ah|as)',
    'cunt(?:s|y|ies|ing|ed|ish|face|faces|head|heads|hole|holes)?',
    'bitch(?:es|y|ier|iest|ing|ed|ass|face|slap)?',
    'slut(?:s|ty|tier|tiest|tish)?',
    '(?:bull|horse|dip)?shit(?:s|e|ty|tier|tiest|ting|ted|ter|ters|head|heads|hole|holes|face|faces|load|loads|storm|show)?',
    '(?:ass|arse|dick)(?:hole|head|wipe|face)s?',
  ];
  const ENGLISH_MASK = new RegExp('\\b(?:' + MASK_ALTS.join('|') + ')\\b', 'gi');
  const ROMANISED_MASK = new RegExp('\\b(?:' + ROMANISED.map((r) => r[0]).join('|') + ')\\b', 'gi');
  // The head of every match: engines run a short list like this over a page many times
  // faster than the whole expression, which then runs only on text where it hits. Plain
  // spellings only (letters not repeated), as for the mask itself.
  const ENGLISH_HEAD = /\b(?:fu+ck|motherfuck|whore|nigg|cunt|bitch|slut|(?:bull|horse|dip)?shit|(?:ass|arse|dick)(?:hole|head|wipe|face))/i;
  const ROMANISED_HEAD = new RegExp('\\b(?:' + ROMANISED.map((r) => r[1]).join('|') + ')', 'i');

  // Look-alike characters typed in place of letters.
  const LOOK = { '0': 'o', '1': 'i', '!': 'i', '|': 'i', '3': 'e', '4': 'a', '@': 'a', '5': 's', '$': 's', '7': 't',
    '+': 't', '8': 'b', '9': 'g' };
  // Cyrillic and Greek letters that look Latin. Used only inside a word that also has Latin
  // letters (a disguise), never on Russian or Greek words themselves.
  const HOMOGLYPH = { 'а': 'a', 'в': 'b', 'е': 'e', 'ё': 'e', 'к': 'k', 'м': 'm', 'н': 'h', 'о': 'o', 'р': 'p',
    'с': 'c', 'т': 't', 'у': 'y', 'х': 'x', 'і': 'i', 'ј': 'j', 'ѕ': 's', 'ԁ': 'd', 'ɡ': 'g', 'α': 'a', 'ε': 'e',
    'ι': 'i', 'κ': 'k', 'ν': 'v', 'ο': 'o', 'ρ': 'p', 'τ': 't', 'υ': 'u', 'χ': 'x' };
  const HOMOGLYPH_RE = /[авеёкмнорстухіјѕԁɡαεικνορτυχ]/g;

  // Lower case, compatibility forms (full-width, mathematical letters) and accents folded.
  function latinFold(word) {
    let s = String(word == null ? '' : word).toLowerCase();
    if (/[^\x00-\x7f]/.test(s)) {
      s = s.normalize('NFKD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
      if (/[a-z]/.test(s)) s = s.replace(HOMOGLYPH_RE, (c) => HOMOGLYPH[c]);
    }
    return s;
  }

  function plainWord(word) {
    const s = latinFold(word).replace(/ph/g, 'f');
    let out = '';
    for (const ch of s) {
      const c = LOOK[ch] || ch;
      if (c >= 'a' && c <= 'z') out += c;
    }
    return out;
  }

  // ---------------------------------------------------------------------------------------
  // Bangla, Arabic, Hindi and Urdu.

  // Spellings of one letter that people use interchangeably, each folded to the first
  // of its row: Arabic alef with hamza or madda, teh marbuta and the Urdu hehs, alef
  // maqsura and hamza seats; Devanagari and Bangla letters written with their nukta in one
  // character; candrabindu for anusvara.
  const SAME = ['اأإآٱ', 'هةھہۃۂ', 'يىئ', 'وؤ', 'क\u0958', 'ख\u0959', 'ग\u095a', 'ज\u095b', 'ड\u095c', 'ढ\u095d',
    'फ\u095e', 'य\u095f', 'ंँ', 'ড\u09dc', 'ঢ\u09dd', 'য\u09df'];
  const SCRIPTS = /[\u0600-\u06ff\u0900-\u09ff]/;

  // What each character from U+0600 to U+09FF is to a word: 0 a break between words, 1 a
  // letter or vowel sign (FOLDED holds the code it counts as), 2 ignorable, 3 a digit (part
  // of the word, so the word is no listed one). A table, because every character of every
  // page in these scripts passes through it. Everything in these blocks is a letter or sign
  // but for the ranges below (from Unicode's categories; unassigned points count as letters,
  // which no listed word contains).
  const BASE = 0x600;
  const KIND = new Uint8Array(0xa00 - BASE).fill(1);
  const FOLDED = new Uint16Array(0xa00 - BASE);
  for (const [from, to, kind] of [
    // Arabic: number signs, punctuation and symbols; digits; tatweel, harakat, Quranic marks.
    [0x600, 0x60f, 0], [0x61b, 0x61f, 0], [0x66a, 0x66d, 0], [0x6d4, 0x6d4, 0], [0x6dd, 0x6de, 0], [0x6e9, 0x6e9, 0],
    [0x6fd, 0x6fe, 0], [0x660, 0x669, 3], [0x6f0, 0x6f9, 3], [0x640, 0x640, 2], [0x64b, 0x65f, 2], [0x670, 0x670, 2],
    [0x6d6, 0x6dc, 2], [0x6df, 0x6e4, 2], [0x6e7, 0x6e8, 2], [0x6ea, 0x6ed, 2],
    // Devanagari: dandas, abbreviation sign; digits; nukta.
    [0x964, 0x965, 0], [0x970, 0x970, 0], [0x966, 0x96f, 3], [0x93c, 0x93c, 2],
    // Bangla: currency signs and symbols; digits and currency numerators; nukta.
    [0x9f2, 0x9f3, 0], [0x9fa, 0x9fb, 0], [0x9fd, 0x9fd, 0], [0x9e6, 0x9ef, 3], [0x9f4, 0x9f9, 3], [0x9bc, 0x9bc, 2],
  ]) KIND.fill(kind, from - BASE, to - BASE + 1);
  for (let c = BASE; c < 0xa00; c++) FOLDED[c - BASE] = c;
  for (const row of SAME) for (const ch of row) FOLDED[ch.charCodeAt(0) - BASE] = row.charCodeAt(0);
  const WORD_CHAR = /[\p{L}\p{M}\p{N}]/u;

  // 0 break, 1 letter of these scripts, 2 ignorable, 3 any other letter, mark or digit.
  // Ignorable characters sit inside a word without changing it: tatweel, harakat and nukta
  // signs (in the table), zero-width spaces and joiners, direction marks, soft hyphens,
  // combining accents.
  function kindOf(c) {
    if (c >= BASE && c < 0xa00) return KIND[c - BASE];
    if (c < 0x80) return (c >= 48 && c <= 57) || (c >= 65 && c <= 90) || (c >= 97 && c <= 122) ? 3 : 0;
    if ((c >= 0x300 && c <= 0x36f) || (c >= 0x200b && c <= 0x200f) || c === 0x2060 || c === 0xfeff || c === 0xad) return 2;
    return WORD_CHAR.test(String.fromCharCode(c)) ? 3 : 0;
  }

  // The letters of a word as the matcher counts them, as a string: spellings folded,
  // ignorable characters left out, a Bangla o or au vowel sign typed in two parts joined.
  const fromCode = String.fromCharCode;
  function foldKey(text, from, to) {
    let out = '';
    let prev = 0;
    for (let i = from; i < to; i++) {
      const c = text.charCodeAt(i);
      if (c < BASE || c >= 0xa00 || KIND[c - BASE] !== 1) continue;
      const f = FOLDED[c - BASE];
      if ((f === 0x9be || f === 0x9d7) && prev === 0x9c7) {
        prev = f === 0x9be ? 0x9cb : 0x9cc;
        out = out.slice(0, -1) + fromCode(prev);
      } else {
        prev = f;
        out += fromCode(f);
      }
    }
    return out;
  }

  // Each group: optional attached prefixes, the words, optional attached suffixes.
  const SCRIPT_GROUPS = [
    // Arabic. The article and "and" attach to the word.
    { pre: ['وال', 'ال', 'و'], suf: [], words: ['شرموط', 'شرموطة', 'شراميط', 'قحبة', 'قحاب', 'قحبات', 'منيوك',
      'منيوكة', 'متناك', 'متناكة', 'معرص', 'معرصين', 'عرص', 'ينيك', 'نيكني', 'انيكك', 'خرا', 'كسمك', 'كسختك'] },
    // Arabic words that take a possessive ending ("your …"). No prefixes: وكس is a
    // classical word of its own, and a trailing ي would catch someone (كسي) in Persian
    // written with Arabic letters.
    { pre: [], suf: ['ك', 'ه', 'ها', 'كم', 'هم', 'مك', 'ختك'], words: ['كس'] },
    { pre: [], suf: ['ك', 'ه', 'ها', 'كم', 'هم', 'ي'], words: ['زب', 'طيز'] },
    // Urdu. ٹ and ت stay apart, so چوٹ (injury) is not چوت.
    { pre: [], suf: [], words: ['چوت', 'چوتیا', 'چوتیے', 'چوتیہ', 'چوتیاپا', 'مادرچود', 'بہنچود', 'بھینچود', 'بھنچود',
      'چود', 'چودو', 'چودنا', 'چدائی', 'گانڈ', 'گانڈو', 'لوڑا', 'لوڑے', 'لنڈ', 'رنڈی', 'رنڈیاں', 'رنڈیوں', 'بھڑوا',
      'بھڑوے', 'حرامزادہ', 'حرامزادے', 'حرامزادی', 'پھدی', 'پھدے'] },
    // Hindi.
    { pre: [], suf: [], words: ['चूत', 'चुत', 'चूतिया', 'चुतिया', 'चूतिये', 'चुतिये', 'चूतिए', 'चुतिए', 'चूतियापा',
      'चुतियापा', 'मादरचोद', 'मादरचोदों', 'बहनचोद', 'बहनचोदों', 'भेनचोद', 'बेहनचोद', 'भैनचोद', 'चोद', 'चोदू',
      'चोदना', 'चोदा', 'चोदी', 'चोदो', 'चोदने', 'चुदाई', 'चुदना', 'चुदवाना', 'चुदक्कड़', 'भोसड़ी', 'भोसड़ीके',
      'भोसड़ीवाले', 'भोसड़ा', 'भोसड़े', 'गांड', 'गांडू', 'गांडु', 'लंड', 'लण्ड', 'लौड़ा', 'लौड़े', 'रंडी', 'रण्डी',
      'रंडियां', 'रंडियों', 'रंडीबाज', 'हरामज़ादा', 'हरामज़ादे', 'हरामज़ादी', 'भड़वा', 'भड़वे', 'भड़वी', 'छिनाल',
      'झाटू', 'झांट'] },
    // Bangla, with its case and plural endings. চোদ্দ (fourteen) and গুদাম (store) run on
    // past the stem and stay clear.
    { pre: [], suf: ['র', 'ের', 'রা', 'দের', 'কে', 'টা', 'টি', 'গুলো', 'গুলা', 'ই', 'ও'], words: ['চোদা', 'চোদন',
      'চোদো', 'চুদি', 'চুদে', 'চুদবো', 'চুদলো', 'চুদতে', 'চোদাচুদি', 'চুদাচুদি', 'চুদমারানি', 'চুতমারানি', 'বোকাচোদা',
      'মাদারচোদ', 'খানকি', 'খানকী', 'মাগি', 'মাগী', 'গুদ', 'ধোন', 'বাঁড়া', 'হারামজাদা', 'হারামজাদি'] },
  ];

  // Every listed form, with each of its group's prefixes and endings, by its folded letters,
  // and a hash of those letters: nearly every word of a page is turned away on its hash,
  // computed as the text is read, before any string is built.
  // Built the first time a text in these scripts is read: most pages never hold one.
  let KEYS = null;
  let HASHES = null;
  let longest = 0;
  // Kept to 30 bits so the engine holds every hash as a small integer, never a boxed number.
  const imul = Math.imul;
  const step = (h, code) => (imul(h, 31) + code) & 0x3fffffff;
  function buildKeys() {
    KEYS = new Set();
    HASHES = new Set();
    for (const g of SCRIPT_GROUPS) {
      for (const pre of [''].concat(g.pre)) {
        for (const w of g.words) {
          for (const suf of [''].concat(g.suf)) {
            const form = pre + w + suf; // composed or not: the fold reads both alike
            const key = foldKey(form, 0, form.length);
            KEYS.add(key);
            let h = 0;
            for (let i = 0; i < key.length; i++) h = step(h, key.charCodeAt(i));
            HASHES.add(h);
            longest = Math.max(longest, key.length);
          }
        }
      }
    }
  }

  // Calls `hit(start, end)` for each listed word in the text, a whole word of its script
  // (no letter, mark or digit of any script touching it); stops when `hit` returns true.
  function eachScriptWord(text, hit) {
    if (!KEYS) buildKeys();
    let start = -1;
    let foreign = false;
    let letters = 0;
    let hash = 0;
    let before = 0; // the hash before the last letter, to take that letter back
    let prev = 0;
    const n = text.length;
    for (let i = 0; i <= n; i++) {
      const c = i < n ? text.charCodeAt(i) : 32;
      const kind = c >= BASE && c < 0xa00 ? KIND[c - BASE] : kindOf(c);
      if (kind !== 0) {
        if (start < 0) { start = i; foreign = false; letters = 0; hash = 0; prev = 0; }
        if (kind === 3) {
          foreign = true;
        } else if (kind === 1) {
          let f = FOLDED[c - BASE];
          if ((f === 0x9be || f === 0x9d7) && prev === 0x9c7) {
            f = f === 0x9be ? 0x9cb : 0x9cc;
            hash = step(before, f);
          } else {
            before = hash;
            hash = step(hash, f);
            letters++;
          }
          prev = f;
        }
        continue;
      }
      if (start < 0) continue;
      if (!foreign && letters >= 2 && letters <= longest && HASHES.has(hash) && KEYS.has(foldKey(text, start, i)) &&
        hit(start, i)) return;
      start = -1;
    }
  }

  function hasScriptWord(text) {
    let found = false;
    eachScriptWord(text, () => (found = true));
    return found;
  }

  function scriptBad(word) {
    return SCRIPTS.test(word) && hasScriptWord(word);
  }

  // ---------------------------------------------------------------------------------------
  // Typed text.

  function badWord(word) {
    const w = String(word == null ? '' : word);
    if (scriptBad(w)) return true;
    if (!/[a-z]/.test(latinFold(w))) return false; // a price or a phone number is never a word
    const p = plainWord(w);
    if (p.length < 3 || p.length > 24) return false;
    return TYPED.test(p) || TYPED_ROMANISED.test(p);
  }

  function badPieces(pieces) {
    let run = '';
    let runLen = 0;
    const flush = () => {
      const hit = runLen >= 3 && badWord(run);
      run = '';
      runLen = 0;
      return hit;
    };
    for (const piece of pieces) {
      if (!piece) continue;
      if (badWord(piece)) return true;
      if ([...piece].length === 1) {
        run += piece;
        runLen++;
      } else if (flush()) {
        return true;
      }
    }
    return flush();
  }

  const PIECE_SPLIT = /[-_/.,;:?()"'&=#]+/;

  // A field is judged again on every keystroke, so the verdict on each word is kept for
  // the next time (the matcher is a pure function of the word).
  const verdicts = new Map();
  function badTypedWord(w) {
    let v = verdicts.get(w);
    if (v === undefined) {
      v = badWord(w) || (PIECE_SPLIT.test(w) && badPieces(w.split(PIECE_SPLIT)));
      if (verdicts.size >= 5000) verdicts.clear();
      verdicts.set(w, v);
    }
    return v;
  }

  function badTyped(text, partial) {
    const s = String(text == null ? '' : text);
    const words = s.split(/\s+/).filter(Boolean);
    if (partial && words.length && !/\s$/.test(s)) words.pop(); // still being typed
    const found = [];
    for (let i = 0; i < words.length; i++) {
      const w = words[i];
      if (badTypedWord(w)) {
        found.push(w);
        continue;
      }
      if ([...w].length !== 1) continue;
      let j = i;
      while (j < words.length && [...words[j]].length === 1) j++;
      if (j - i >= 3 && badWord(words.slice(i, j).join(''))) {
        found.push(words.slice(i, j).join(' '));
        i = j - 1;
      }
    }
    return found;
  }

  // Takes each found word out where it stands as a whole word (between white space or the
  // ends of the text), so "cunt" found in a text never cuts "Scunthorpe" beside it.
  function cleanTyped(text, partial) {
    let s = String(text == null ? '' : text);
    for (const w of badTyped(s, partial)) {
      const pat = escapeRe(w).replace(/ /g, '\\s+'); // a spaced-out run may have had wider gaps
      s = s.replace(new RegExp('(^|\\s)' + pat + '(?=\\s|$)', 'g'), '$1 ');
    }
    return s.replace(/\s{2,}/g, ' ').replace(/^\s+/, '');
  }

  // ---------------------------------------------------------------------------------------
  // Page text.

  function starred(match) {
    const chars = [...match];
    return chars[0] + '*'.repeat(chars.length - 1);
  }

  function maskScripts(text) {
    const out = [];
    let last = 0;
    eachScriptWord(text, (start, end) => {
      out.push(text.slice(last, start), starred(text.slice(start, end)));
      last = end;
      return false;
    });
    return last === 0 ? text : out.join('') + text.slice(last);
  }

  function maskText(text) {
    let s = String(text == null ? '' : text);
    if (ENGLISH_HEAD.test(s)) s = s.replace(ENGLISH_MASK, starred);
    if (ROMANISED_HEAD.test(s)) s = s.replace(ROMANISED_MASK, starred);
    if (SCRIPTS.test(s)) s = maskScripts(s);
    return s;
  }

  return { plainWord, badWord, badPieces, badTyped, cleanTyped, maskText };
}

function vxPlainWord(word) { return vxWordsImpl().plainWord(word); }
function vxBadWord(word) { return vxWordsImpl().badWord(word); }
function vxBadPieces(pieces) { return vxWordsImpl().badPieces(Array.isArray(pieces) ? pieces : []); }
function vxBadTyped(text, partial) { return vxWordsImpl().badTyped(text, !!partial); }
function vxCleanTyped(text, partial) { return vxWordsImpl().cleanTyped(text, !!partial); }
function vxMaskText(text) { return vxWordsImpl().maskText(text); }

if (typeof window !== 'undefined' && window && !window.VXWords) {
  try { window.VXWords = Object.freeze({ bad: vxBadTyped, clean: vxCleanTyped }); } catch (e) { /* sealed window */ }
}
