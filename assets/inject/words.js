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
 * matched on normalised text with whole-word boundaries of their own scripts. */
function vxWordsImpl() {
  // Built on first use: most frames never judge a word, and the page script may call in
  // before the line that pastes this file has run.
  return vxWordsImpl.impl || (vxWordsImpl.impl = vxMakeWords());
}

function vxMakeWords() {
  'use strict';

  // ---------------------------------------------------------------------------------------
  // Latin: the typed-word patterns, tested against a word already reduced to a–z.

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
  // Written for the reduced word (so "ph" is already "f"); the same sources also serve the
  // page-text mask, where "ph" is still "ph". Left out on purpose because an innocent
  // reading is common: chod/chodo/choda (romanised "leave it"), lund (a Swedish town),
  // lauda (a surname), randi (a given name), gand (Ghent), gashti (patrol), khanki (a place).
  const ROMANISED = [
    'm+a+d+h*[ae]+r+c+h+o+[dt]+',
    'b+(?:h+|a+h+|e+h+)?[ea]+n+c+h+o+[dt]+',
    'c+h+(?:u+|o+)t+i+y*(?:a+|e+|a+p+a+)',
    'b+h+o+s+a*d+(?:i+|a+|e+)(?:k+e+|w+a+l+[ae]+)?',
    'g+a+a+n+d+u*', 'g+a+n+d+u+',
    'l+[ao]+[wv]+d+[aey]+',
    'r+a+n+d+i+(?:b+a+a*z+|k+h+a+n+a+)',
    'b+h+a+[dr]+w+[aei]+',
    'c+h+u+d+a+i+',
    'j+h+a+a*t+u+',
    'h+a+r+a+a*m+[zj]+a+a*d+[aeiy]+',
    'c+h+h*i+n+a+a*l+',
    '(?:p+h+|f+)u+d+d*i+',
    'k+h+a+n+k+i+r+',
    'b+o+k+a+c+h+o+d+a+',
    'c+h+u+[dt]+m+a+r+a+n+i+',
    's+h+a+r+m+[ou]+u*t+[ae]+h*', 'c+h+a+r+m+o+u*t+a+',
    'k+[ou]+s+s*[ou]+m+m*[ae]*k+',
  ];

  const TYPED = new RegExp('^(?:' + FAMILIES.concat([XXX, X_SITES, PLAIN_LIST]).join('|') + ')$');
  const TYPED_ROMANISED = new RegExp('^(?:' + ROMANISED.join('|') + ')$');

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
  const LATIN_MASK = new RegExp('\\b(?:' + MASK_ALTS.concat(ROMANISED).join('|') + ')\\b', 'gi');
  const LATIN_TEST = new RegExp(LATIN_MASK.source, 'i');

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
      if (/[a-z]/.test(s)) s = s.replace(HOMOGLYPH_RE, (c) => HOMOGLYPH[c]);
      s = s.normalize('NFKD').replace(/[\u0300-\u036f]/g, '');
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

  // Folds applied to page text and to the lists alike. One character for one, so offsets in
  // the folded text are offsets in the page's text.
  const FOLD = {
    // Arabic: alef with hamza or madda, teh marbuta, alef maqsura, hamza seats.
    'أ': 'ا', 'إ': 'ا', 'آ': 'ا', 'ٱ': 'ا', 'ة': 'ه', 'ى': 'ي', 'ؤ': 'و', 'ئ': 'ي',
    // Urdu spellings of heh that people type interchangeably.
    'ھ': 'ه', 'ہ': 'ه', 'ۃ': 'ه', 'ۂ': 'ه',
    // Devanagari letters with nukta (their decomposed nukta is dropped below), candrabindu.
    '\u0958': 'क', '\u0959': 'ख', '\u095a': 'ग', '\u095b': 'ज', '\u095c': 'ड', '\u095d': 'ढ', '\u095e': 'फ',
    '\u095f': 'य', 'ँ': 'ं',
    // Bangla letters with nukta.
    '\u09dc': 'ড', '\u09dd': 'ঢ', '\u09df': 'য',
  };
  const FOLD_RE = /[أإآٱةىؤئھہۃۂ\u0958-\u095fँ\u09dc\u09dd\u09df]/g;
  // Dropped: Arabic harakat, Quranic marks and tatweel, Indic nukta signs, zero-width
  // joiners and spaces, direction marks, soft hyphens, combining accents. A decomposed
  // Bangla o or au vowel sign (two parts) is joined into its single-character form.
  const DROP = '\\u064b-\\u065f\\u0670\\u0640\\u06d6-\\u06dc\\u06df-\\u06e4\\u06e7\\u06e8\\u06ea-\\u06ed' +
    '\\u093c\\u09bc\\u200b-\\u200f\\u2060\\ufeff\\u00ad\\u0300-\\u036f';
  const DROP_CHAR = new RegExp('[' + DROP + ']');
  const NEEDS_SLOW = new RegExp('[' + DROP + ']|\\u09c7[\\u09be\\u09d7]');
  const SCRIPTS = /[\u0600-\u06ff\u0900-\u09ff]/;

  // Returns the folded text and, when characters were dropped, the map from each folded
  // index to its index in the original text (null when the two line up one for one).
  function foldScript(text) {
    const folded = text.replace(FOLD_RE, (c) => FOLD[c]);
    if (!NEEDS_SLOW.test(folded)) return { text: folded, map: null };
    let out = '';
    const map = [];
    for (let i = 0; i < folded.length; i++) {
      const c = folded[i];
      if (DROP_CHAR.test(c)) continue;
      if ((c === '\u09be' || c === '\u09d7') && out.endsWith('\u09c7')) {
        out = out.slice(0, -1) + (c === '\u09be' ? '\u09cb' : '\u09cc');
        continue;
      }
      out += c;
      map.push(i);
    }
    return { text: out, map };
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

  const escapeRe = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const alt = (list) => list.map((w) => escapeRe(foldScript(w.normalize('NFC')).text))
    .sort((a, b) => b.length - a.length).join('|');
  const SCRIPT_SOURCE = '(?<![\\p{L}\\p{M}\\p{N}])(?:' + SCRIPT_GROUPS.map((g) =>
    (g.pre.length ? '(?:' + alt(g.pre) + ')?' : '') + '(?:' + alt(g.words) + ')' +
    (g.suf.length ? '(?:' + alt(g.suf) + ')?' : '')).join('|') + ')(?![\\p{L}\\p{M}\\p{N}])';
  const SCRIPT_MASK = new RegExp(SCRIPT_SOURCE, 'gu');
  const SCRIPT_TEST = new RegExp(SCRIPT_SOURCE, 'u');

  function scriptBad(word) {
    return SCRIPTS.test(word) && SCRIPT_TEST.test(foldScript(word).text);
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

  function badTyped(text, partial) {
    const s = String(text == null ? '' : text);
    const words = s.split(/\s+/).filter(Boolean);
    if (partial && words.length && !/\s$/.test(s)) words.pop(); // still being typed
    const found = [];
    for (let i = 0; i < words.length; i++) {
      const w = words[i];
      if (badWord(w) || badPieces(w.split(PIECE_SPLIT))) {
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
    const f = foldScript(text);
    if (!SCRIPT_TEST.test(f.text)) return text;
    let out = '';
    let last = 0;
    SCRIPT_MASK.lastIndex = 0;
    let m;
    while ((m = SCRIPT_MASK.exec(f.text))) {
      const start = f.map ? f.map[m.index] : m.index;
      const endF = m.index + m[0].length;
      const end = f.map ? (endF < f.map.length ? f.map[endF] : text.length) : endF;
      out += text.slice(last, start) + starred(text.slice(start, end));
      last = end;
    }
    return out + text.slice(last);
  }

  function maskText(text) {
    let s = String(text == null ? '' : text);
    if (LATIN_TEST.test(s)) s = s.replace(LATIN_MASK, starred);
    if (SCRIPTS.test(s)) s = maskScripts(s);
    return s;
  }

  // Cheap test for the page walk: is there anything to mask in this text at all?
  function maskable(text) {
    return LATIN_TEST.test(text) || (SCRIPTS.test(text) && SCRIPT_TEST.test(foldScript(text).text));
  }

  return { plainWord, badWord, badPieces, badTyped, cleanTyped, maskText, maskable };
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
