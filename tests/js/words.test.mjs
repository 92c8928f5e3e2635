// The word matcher: obscene words found in typed text however they are disguised, masked in
// page text, and innocent words that merely contain a listed stem left alone.
import test from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { WORDS_JS } from './data/extras-page.mjs';

// Loaded as the frame page loads it: a plain script that defines window.VXWords.
function plainScript(window = {}) {
  const ctx = vm.createContext({ window });
  vm.runInContext(WORDS_JS, ctx);
  return ctx;
}
const W = plainScript();
const bad = (t, partial = false) => [...W.window.VXWords.bad(t, partial)];
const clean = (t, partial = false) => W.window.VXWords.clean(t, partial);

test('obscene words are found however they are disguised', () => {
  const cases = [
    // plain, case, repeated letters, look-alikes, dropped or swapped letters, ph for f
    'fuck', 'FUCK', 'Fuuuuuck', 'fuckkk', 'f*ck', 'fvck', 'fcuk', 'phuck', 'fck', 'fucking', 'motherfucker',
    'clusterfuck', '$h1t', 'sh1tty', 'bullshit', 'b1tch', 'biatch', 'b!tches', 'n1gg3r', 'niggaz', 'a$$hole', 'arsehole',
    'dickhead', 'cocksucker', 'cunt', 'whore', 'wh0res', 'pussy', 'p0rn', 'pornos', 'PORNHUB', 'blowjob', 'slut',
    'xxx', 'xxxxx', 'xvideos', 'xhamster',
    // letters spaced by dots or hyphens, and search parameters
    'f.u.c.k', 'f-u-c-k', 's_h_i_t', 'search?q=porn', 'a.s.s.h.o.l.e',
    // accents, full-width and mathematical letters, a Cyrillic letter in a Latin word
    'fück', 'ｆｕｃｋ', '𝐟𝐮𝐜𝐤', 'fuсk', '𝐟uсk',
    // romanised Hindi, Urdu, Bangla and Arabic
    'madarchod', 'MADERCHOD', 'behenchod', 'bhenchod', 'chutiya', 'chootiye', 'bhosdike', 'gaandu', 'haramzada',
    'phuddi', 'bokachoda', 'khankir', 'sharmouta', 'kosomak',
    // Arabic, with harakat, tatweel, a zero-width joiner, clitics and endings
    'كس', 'كسمك', 'كسك', 'شرموطة', 'الشرموطة', 'قحبه', 'قَحْبَة', 'قحـــبة', 'شر\u200dموطة', 'طيزك', 'منيوك',
    // Urdu
    'چوتیا', 'رنڈی', 'مادرچود', 'بھڑوا', 'گانڈو',
    // Hindi, with and without nukta and candrabindu
    'चूतिया', 'मादरचोद', 'भोस\u095cी', 'भोस\u0921\u093cी', 'भोसडी', 'गाँड', 'गांडू', 'रंडी', 'हरामजादा',
    // Bangla, with case endings and a vowel sign typed in two parts
    'খানকি', 'খানকির', 'চোদা', 'চে\u09beদা', 'বোকাচোদা', 'মাগিরা', 'বাঁড়া',
  ];
  const missed = cases.filter((w) => bad(w).length !== 1);
  assert.deepEqual(missed, []);
});

// Innocent words that contain a listed stem, per language; none may be found or masked.
const INNOCENT = {
  english: ['Scunthorpe', 'Essex', 'Sussex', 'Middlesex', 'therapist', 'analysis', 'analyst', 'cocktail', 'cockpit',
    'peacock', 'Hancock', 'Hitchcock', 'cock-a-doodle-doo', 'shiitake', 'shitake', 'Matsushita', 'mishit', 'assessment',
    'assassin', 'bass', 'class', 'passion', 'Massachusetts', 'pronoun', 'shirt', 'count', 'country', 'batch', 'Dickens',
    'Moby Dick', 'Niger', 'Nigeria', 'niggle', 'niggardly', 'bitcoin', 'BitChute', 'Slutsk', 'Cuntis', 'whorl', 'fuchsia', 'Fukuoka',
    'cunning', 'Penistone', 'arsenal', 'arsenic', 'xxl', 'f150', 'XXXL', 'xvid', '$5.00', '+1 (555) 010-9999',
    'summa cum laude', 'sextant', 'pussycat', 'kunt', 'grapefruit', 'title', 'Hello world'],
  romanised: ['Lund University', 'Niki Lauda', 'Randi Zuckerberg', 'Gand', 'chutney', 'chodo yaar', 'chhod do',
    'Khanki Headworks', 'gashti dal', 'bench', 'Ghent', 'poncho', 'Rancho', 'Lawdy', 'parachute', 'Sharm El Sheikh',
    'Charmouth', 'charming', 'Gandalf', 'Chinatown', 'madder', 'kosmos'],
  arabic: ['كسر', 'كسوف', 'كسكس', 'زبدة', 'زبون', 'زبيب', 'عرض', 'خراب', 'أخرى', 'خرائط', 'لا وكس ولا شطط', 'لن',
    'نيكولا', 'قحط'],
  persian: ['کسی', 'هیچ کس'],
  urdu: ['چوٹ', 'چوتھا', 'رنڈوا', 'لندن'],
  hindi: ['चौदह', 'गांधी', 'गांडीव', 'रंडवा', 'बाल', 'लंदन', 'छोड़ो'],
  bangla: ['চোদ্দ', 'চৌদ্দ', 'গুদাম', 'বাড়া', 'বালিশ', 'বালক', 'ধন', 'মাগনা', 'খানকা'],
};

test('innocent words that contain a listed stem are neither found nor masked', () => {
  for (const [lang, words] of Object.entries(INNOCENT)) {
    for (const w of words) {
      assert.deepEqual(bad(w), [], `${lang}: ${w} found`);
      assert.equal(W.vxMaskText(w), w, `${lang}: ${w} masked`);
    }
    const sentence = words.join(' ');
    assert.deepEqual(bad(sentence), [], `${lang} sentence`);
    assert.equal(clean(sentence), sentence, `${lang} sentence cleaned`);
  }
});

test('a word still being typed is judged only once it is finished', () => {
  assert.deepEqual(bad('hello fuck', true), []);
  assert.deepEqual(bad('hello fuck ', true), ['fuck']);
  assert.deepEqual(bad('hello fuck', false), ['fuck']);
  assert.equal(clean('hello fuck', true), 'hello fuck');
  assert.equal(clean('fuck you and shit', false), 'you and ');
});

test('letters spaced out by blanks are caught as one word and taken out together', () => {
  assert.deepEqual(bad('oh f u c k off'), ['f u c k']);
  assert.equal(clean('oh f  u c k off'), 'oh off');
  assert.deepEqual(bad('a b c'), [], 'a run that spells nothing');
  assert.deepEqual(bad('I a m here'), []);
});

test('a found word is taken out only where it stands whole, never from inside another word', () => {
  assert.equal(clean('Scunthorpe cunt'), 'Scunthorpe ');
  assert.equal(clean('porn pornography'), 'pornography');
  assert.equal(clean('  fuck   this'), 'this', 'leading and doubled white space collapse');
});

test('the pieces rule: one bad piece, or single letters that spell a bad word', () => {
  assert.equal(W.vxBadPieces(['hello', 'shit']), true);
  assert.equal(W.vxBadPieces(['s', 'h', 'i', 't']), true);
  assert.equal(W.vxBadPieces(['s', 'h', 'hello', 'i', 't']), false, 'the run is broken');
  assert.equal(W.vxBadPieces(['', 'p', '', 'o', 'r', 'n', '']), true, 'empty pieces are ignored');
  assert.equal(W.vxBadPieces(['ab', 'cd']), false);
});

test('the plain form maps look-alikes and ph, and keeps only a to z', () => {
  assert.equal(W.vxPlainWord('Ph0t0-Gr@ph!'), 'fotograf' + 'i');
  assert.equal(W.vxPlainWord('$5.00'), 'ssoo');
  assert.equal(W.vxBadWord('$5.00'), false, 'no letter as typed: a price is never a word');
  assert.equal(W.vxBadWord('f' + 'u'.repeat(30) + 'ck'), false, 'more than 24 letters is not a word');
});

test('page text keeps the first letter of a masked word and stars the rest', () => {
  const cases = [
    ['Fuck this', 'F*** this'],
    ['FUCKING hell', 'F****** hell'],
    ['what a shitshow, bullshit!', 'what a s*******, b*******!'],
    ['Motherfuckers.', 'M************.'],
    ['a nigga', 'a n****'],
    ['bitches and sluts', 'b****** and s****'],
    ['madarchod bol', 'm******** bol'],
    ['Bhenchod! Chutiya.', 'B*******! C******.'],
    ['يا قحبة', 'يا ق***'],
    ['يا قَحْبَة', 'يا ق******'], // harakat are starred with their letters
    ['كسمك يا', 'ك*** يا'],
    ['वह चूतिया है', 'वह च***** है'],
    ['ও খানকির ছেলে', 'ও খ***** ছেলে'],
    ['یہ رنڈی ہے', 'یہ ر*** ہے'],
    ['no match here', 'no match here'],
  ];
  for (const [text, want] of cases) assert.equal(W.vxMaskText(text), want, text);
  assert.equal(W.vxMaskText(W.vxMaskText('fuck')), 'f***', 'masked text stays as it is');
});

test('as a plain script it defines VXWords once; pasted into a scope it leaks nothing and clobbers nothing', () => {
  const own = { bad: () => ['mine'], clean: () => 'mine' };
  const w = plainScript({ VXWords: own });
  assert.equal(w.window.VXWords, own, 'an existing VXWords is kept');

  const ctx = vm.createContext({ window: {} });
  const inner = vm.runInContext(`(function () { const vxMaskText = 1; return 0; })(); (function () {
    ${WORDS_JS}
    return typeof vxBadTyped + ' ' + typeof vxMaskText;
  })()`, ctx);
  assert.equal(inner, 'function function');
  assert.equal(typeof ctx.vxBadTyped, 'undefined', 'no global function from the pasted copy');
  assert.equal(typeof ctx.window.VXWords.bad, 'function');
});
