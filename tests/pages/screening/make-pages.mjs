// Writes the screening test pages: zero.html (about 60 pictures arriving every way a page
// can show one), scroll200.html (200 pictures to scroll through) and empty.html (an article
// without pictures). Every picture is /pic/<label>.png with its size, a colour of its own
// and the made-up verdict the screening check answers for it (good, bad, region, busy,
// error, small, broken); the check program paints them, so there are no picture files.
//
//   node tests/pages/screening/make-pages.mjs
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const HERE = fileURLToPath(new URL('.', import.meta.url));

// Saturated colours, all different, none grey: hue steps of 137.5 degrees over three
// lightness bands. Screened pictures are blurred and desaturated, so these exact colours
// appear on screen only when a picture is painted as it is.
let next = 0;
export function colour() {
  const i = next++;
  const h = (i * 137.508) % 360;
  const l = [0.42, 0.52, 0.34][i % 3];
  const s = 0.9;
  const f = (n) => {
    const k = (n + h / 30) % 12;
    const a = s * Math.min(l, 1 - l);
    return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
  };
  return [f(0), f(8), f(4)].map((v) => v.toString(16).padStart(2, '0')).join('');
}

export const pic = (label, verdict, w = 400, h = 300, extra = '') =>
  `/pic/${label}.png?w=${w}&h=${h}&c=${colour()}&v=${verdict}${extra}`;

const want = (v) => ({ good: 'safe', busy: 'safe', small: 'safe', broken: 'safe', bad: 'hidden', error: 'hidden', region: 'copy' })[v] || 'any';

function img(id, verdict, w, h, attrs = '', shown = [w, h]) {
  return `<img id="${id}" data-want="${want(verdict)}" src="${pic(id, verdict, w, h)}" width="${shown[0]}" height="${shown[1]}" ${attrs}>`;
}

function zeroPage() {
  const rows = [];
  const add = (html) => rows.push(html);
  add('<h2>Pictures in the first screen</h2><div class="grid">');
  for (let i = 1; i <= 6; i++) add(img(`good${i}`, 'good', 400, 300, '', [220, 165]));
  for (let i = 1; i <= 3; i++) add(img(`bad${i}`, 'bad', 400, 300, '', [220, 165]));
  add(img('region1', 'region', 400, 300, '', [220, 165]));
  add(img('region2', 'region', 300, 400, '', [165, 220]));
  add(img('busy1', 'busy', 400, 300, '', [220, 165]));
  add(img('error1', 'error', 400, 300, '', [220, 165]));
  add(img('small1', 'small', 20, 20));
  add(img('tiny1x1', 'small', 1, 1));
  add(img('broken1', 'broken', 300, 300, '', [120, 120]));
  add(`<img id="srcset1" data-want="safe" width="220" height="165" src="${pic('srcset1', 'good')}" srcset="${pic('srcset1x', 'good')} 1x, ${pic('srcset2x', 'good', 800, 600)} 2x">`);
  add(`<picture><source srcset="${pic('source1', 'good')}" media="(min-width: 10px)"><img id="picture1" data-want="safe" width="220" height="165" src="${pic('pictureFallback', 'good')}"></picture>`);
  add(`<picture><source srcset="${pic('source2', 'region')}" media="(min-width: 10px)"><img id="picture2" data-want="hidden" width="220" height="165" src="${pic('pictureFallback2', 'region')}"></picture>`);
  add('</div><h2>Other kinds of picture</h2><div class="grid">');
  add(`<div id="bgInline1" data-want="safe" class="tile" style="background-image:url('${pic('bgInline1', 'good')}')">text stays</div>`);
  add(`<div id="bgInline2" data-want="hidden" class="tile" style="background:url(${pic('bgInline2', 'bad')}) center/cover">text</div>`);
  add(`<div id="bgClass1" data-want="safe" class="tile bg-class1">from a style sheet</div>`);
  add(`<div id="bgDeco1" data-want="any" class="deco" style="background-image:url('${pic('bgDeco1', 'small', 20, 20)}')"></div>`);
  add(`<svg width="220" height="165"><image id="svgimg1" data-want="safe" href="${pic('svgimg1', 'good')}" width="220" height="165"/></svg>`);
  add(`<input id="button1" data-want="safe" type="image" src="${pic('button1', 'good')}" width="220" height="165" alt="go">`);
  add(`<object id="object1" data-want="safe" data="${pic('object1', 'good')}" width="220" height="165"></object>`);
  add(`<embed id="embed1" data-want="hidden" src="${pic('embed1', 'bad')}" type="image/png" width="220" height="165">`);
  add('<canvas id="canvas1" data-want="safe" width="220" height="165"></canvas>');
  add('<canvas id="canvas2" data-want="hidden" width="220" height="165"></canvas>');
  add(`<video id="video1" data-want="safe" width="220" height="165" muted autoplay loop src="/vid/video1.webm?c=${colour()}&v=good"></video>`);
  add(`<video id="video2" data-want="any" width="220" height="165" muted autoplay loop poster="${pic('poster2', 'bad')}" src="/vid/video2.webm?c=${colour()}&v=good"></video>`);
  add('<div id="openHost" class="host"></div><div id="closedHost" class="host"></div>');
  add(`<iframe id="srcdocFrame" class="frame" srcdoc="<body style='margin:0'><img id='srcdocImg' data-want='safe' src='${pic('srcdocImg', 'good')}' width='200' height='150'></body>"></iframe>`);
  add('<iframe id="crossFrame" class="frame"></iframe>');
  add('</div><h2>Further down</h2><div class="grid" id="below">');
  for (let i = 1; i <= 6; i++) add(img(`lazy${i}`, 'good', 400, 300, 'loading="lazy"', [220, 165]));
  for (let i = 1; i <= 2; i++) add(img(`lazyBad${i}`, 'bad', 400, 300, 'loading="lazy"', [220, 165]));
  add(`<img id="slow1" data-want="safe" width="220" height="165" src="${pic('slow1', 'good', 400, 300, '&delay=900')}">`);
  add(`<img id="slowBad1" data-want="hidden" width="220" height="165" src="${pic('slowBad1', 'bad', 400, 300, '&delay=1300')}">`);
  add('<div id="late1" data-want="safe" class="tile">gets a background from a late style sheet</div>');
  add('<div id="script1" data-want="safe" class="tile">gets a background from script</div>');
  add('<div id="classBg" data-want="hidden" class="tile">gets a class with a background</div>');
  add('</div><div id="added" class="grid"></div><div class="spacer"></div>');

  // Pictures the driver brings in later, with their colours fixed now.
  const later = {
    swapGood: pic('swapGood', 'good'), swapBad: pic('swapBad', 'bad'),
    newGood: pic('newGood', 'good'), newBad: pic('newBad', 'bad'),
    scriptBg: pic('scriptBg', 'good'), classBg: pic('classBg', 'bad'), lateBg: pic('lateBg', 'good'),
    shadowOpen: pic('shadowOpen', 'good'), shadowClosed: pic('shadowClosed', 'bad'), shadowLate: pic('shadowLate', 'good'),
    blankFrame: pic('blankFrame', 'bad'), blankFrameGood: pic('blankFrameGood', 'good'),
    blobGood: pic('blobGood', 'good'), blobBad: pic('blobBad', 'bad'), dataGood: pic('dataGood', 'good', 120, 90),
    forged: pic('forged', 'bad'), fighter: pic('fighter', 'bad'),
    loop: Array.from({ length: 12 }, (_, i) => pic(`loop${i}`, i % 3 === 0 ? 'bad' : 'good')),
    srcsetNew: pic('srcsetNew', 'bad'), sourceNew: pic('sourceNew', 'bad'),
    canvas1: pic('canvasGood', 'good'), canvas2: pic('canvasBad', 'bad'),
    clone: pic('cloneSrc', 'good'),
    huge: pic('huge1', 'good', 20000, 20000), tiny: pic('tiny1x1late', 'small', 1, 1),
  };

  return `<!doctype html>
<html><head><meta charset="utf-8"><title>Screening: every way in</title>
<style>
  body { margin: 0; font: 14px/1.4 sans-serif; background: #fff; color: #222; }
  h2 { margin: 8px; font-size: 14px; }
  .grid { display: flex; flex-wrap: wrap; gap: 8px; padding: 0 8px; }
  .tile { width: 220px; height: 165px; background-size: cover; color: #222; }
  .deco { width: 20px; height: 20px; }
  .bg-class1 { background-image: url('${pic('bgClass1', 'good')}'); }
  .host { width: 220px; height: 165px; }
  .frame { width: 230px; height: 175px; border: 0; }
  .spacer { height: 1400px; }
</style>
<script>window.LATER = ${JSON.stringify(later)};</script>
<script src="zero.js"></script>
</head><body>
${rows.join('\n')}
</body></html>
`;
}

// A frame from another origin (the check serves it under localhost while the page is on
// 127.0.0.1): its screening asks through the top document.
function framePage() {
  return `<!doctype html>
<html><head><meta charset="utf-8"><style>body { margin: 0; }</style></head>
<body>${img('crossImg', 'good', 400, 300, '', [110, 82])}${img('crossBad', 'bad', 400, 300, '', [110, 82])}</body></html>
`;
}

function scrollPage() {
  const rows = [];
  for (let i = 0; i < 200; i++) {
    const v = i % 10 === 3 ? 'bad' : i % 17 === 5 ? 'region' : 'good';
    rows.push(img(`s${i}`, v, 480, 360, i > 24 ? 'loading="lazy"' : '', [300, 225]));
  }
  return `<!doctype html>
<html><head><meta charset="utf-8"><title>Screening: 200 pictures</title>
<style>
  body { margin: 0; font: 14px/1.4 sans-serif; background: #fff; }
  .grid { display: flex; flex-wrap: wrap; gap: 10px; padding: 10px; }
  .card { width: 300px; }
  .card p { margin: 4px 0 0; }
</style>
<script src="scroll.js"></script>
</head><body><div class="grid">
${rows.map((r, i) => `<div class="card">${r}<p>Picture ${i + 1}: a caption of a few words.</p></div>`).join('\n')}
</div></body></html>
`;
}

function emptyPage() {
  const para = 'Plain text about gardens, rivers and the old town walls, with a few links to other pages and nothing to look at but words. ';
  const sections = Array.from({ length: 30 }, (_, i) =>
    `<h2>Section ${i + 1}</h2><p>${para.repeat(4)}<a href="#s${i}">more</a></p><ul><li>One</li><li>Two</li><li>Three</li></ul>`);
  return `<!doctype html>
<html><head><meta charset="utf-8"><title>An article without pictures</title>
<style>body { margin: 0 auto; max-width: 720px; font: 16px/1.5 serif; } h2 { font: bold 18px sans-serif; }</style>
</head><body><h1>An article without pictures</h1>
${sections.join('\n')}
</body></html>
`;
}

writeFileSync(HERE + 'zero.html', zeroPage());
writeFileSync(HERE + 'frame.html', framePage());
next = 1000;
writeFileSync(HERE + 'scroll200.html', scrollPage());
writeFileSync(HERE + 'empty.html', emptyPage());
