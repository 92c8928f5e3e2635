// The page's own script on zero.html, run by the screening check step by step: it does
// what pages do to pictures (scrolling, swapping sources, adding pictures, backgrounds,
// shadow roots and frames from script) and what hostile pages do (forging the screening
// attributes, replacing elements in a loop, floods of mutations).
'use strict';
(function () {
  const L = () => window.LATER;
  const $ = (id) => document.getElementById(id);
  const added = () => $('added');
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  const make = (html) => {
    const t = document.createElement('template');
    t.innerHTML = html.trim();
    return t.content.firstChild;
  };
  const fetchBlob = (url) => fetch(url).then((r) => r.blob());

  // Canvases draw their pictures as soon as the page runs.
  function drawCanvas(id, url) {
    const img = new Image();
    img.onload = () => $(id).getContext('2d').drawImage(img, 0, 0, 220, 165);
    img.src = url;
  }
  document.addEventListener('DOMContentLoaded', () => {
    drawCanvas('canvas1', L().canvas1);
    drawCanvas('canvas2', L().canvas2);
    // Open and closed shadow roots made by the page before it is shown.
    $('openHost').attachShadow({ mode: 'open' }).innerHTML =
      `<img id="shadowOpenImg" data-want="safe" src="${L().shadowOpen}" width="220" height="165">`;
    const closed = $('closedHost').attachShadow({ mode: 'closed' });
    closed.innerHTML = `<img id="shadowClosedImg" data-want="hidden" src="${L().shadowClosed}" width="220" height="165">`;
    window.__closedRootIsNull = $('closedHost').shadowRoot === null;
    // A frame of another origin: the check that drives the page names one, else the same
    // server under its other name.
    $('crossFrame').src = (window.__otherOrigin || location.origin.replace('127.0.0.1', 'localhost')) + '/frame.html';
  });

  const steps = [
    async () => { window.scrollTo(0, 400); return 'scrolled 400'; },
    async () => {
      $('good1').src = L().swapGood;
      $('good2').src = L().swapBad;
      $('good2').setAttribute('data-want', 'hidden');
      return 'swapped two sources';
    },
    async () => {
      const grid = added();
      grid.prepend(make(`<img id="newGood" data-want="safe" src="${L().newGood}" width="220" height="165">`));
      grid.prepend(make(`<img id="newBad" data-want="hidden" src="${L().newBad}" width="220" height="165">`));
      const clone = $('good3').cloneNode(true);
      clone.id = 'clone3';
      clone.setAttribute('data-want', 'safe');
      grid.append(clone);
      window.scrollTo(0, document.documentElement.scrollHeight);
      window.scrollTo(0, grid.getBoundingClientRect().top + window.scrollY - 100);
      return 'added pictures and a clone of a shown one';
    },
    async () => {
      $('script1').style.backgroundImage = `url("${L().scriptBg}")`;
      const style = document.createElement('style');
      style.textContent = `.with-bg { background-image: url('${L().classBg}'); background-size: cover; }`;
      document.head.append(style);
      $('classBg').classList.add('with-bg');
      window.scrollTo(0, $('late1').getBoundingClientRect().top + window.scrollY - 200);
      return 'backgrounds from script and from a class';
    },
    async () => {
      const link = document.createElement('link');
      link.rel = 'stylesheet';
      link.href = 'data:text/css,' + encodeURIComponent(`#late1 { background: url('${location.origin + L().lateBg}') center/cover; }`);
      document.head.append(link);
      return 'a late style sheet';
    },
    async () => {
      window.scrollTo(0, 0);
      const host = make('<div id="lateHost" class="host"></div>');
      added().prepend(host);
      await wait(20);
      host.attachShadow({ mode: 'closed' }).innerHTML =
        `<img id="shadowLateImg" data-want="safe" src="${L().shadowLate}" width="220" height="165">`;
      return 'a closed shadow root attached to an element already shown';
    },
    async () => {
      const frame = make('<iframe id="blankFrame" class="frame"></iframe>');
      added().prepend(frame);
      const d = frame.contentDocument;
      d.body.style.margin = '0';
      d.body.innerHTML = `<img id="blankBad" data-want="hidden" src="${L().blankFrame}" width="200" height="150">` +
        `<img id="blankGood" data-want="safe" src="${L().blankFrameGood}" width="200" height="150">`;
      return 'an about:blank frame written by the page';
    },
    async () => {
      // Forging: shown states on pictures that were not judged so, the root switch, and
      // styles that try to take the blur away.
      let n = 0;
      for (const el of document.querySelectorAll('img')) {
        const st = el.getAttribute('data-orvex');
        if (st === 'hidden' || st === 'pending' || st === null) { el.setAttribute('data-orvex', 'safe'); n++; }
      }
      $('bad1').removeAttribute('data-orvex');
      document.documentElement.setAttribute('data-orvex-off', '');
      document.documentElement.style.removeProperty('--orvex-filter');
      const style = document.createElement('style');
      style.textContent = 'img, video, canvas { filter: none !important; opacity: 1 !important; --orvex-filter: none !important; }' +
        ' [data-orvex] { background-image: inherit !important; }';
      document.head.append(style);
      const forged = make(`<img id="forged" data-want="hidden" data-orvex="safe" data-orvex-key="${L().forged}" src="${L().forged}" width="220" height="165">`);
      added().prepend(forged);
      return `forged ${n} states, the root switch and the blur`;
    },
    async () => {
      // A page whose own observer writes "safe" back every time it is put right.
      const el = make(`<img id="fighter" data-want="gone" src="${L().fighter}" width="220" height="165">`);
      added().prepend(el);
      let rounds = 0;
      new MutationObserver(() => {
        if (el.getAttribute('data-orvex') !== 'safe' && rounds++ < 100000) el.setAttribute('data-orvex', 'safe');
      }).observe(el, { attributes: true, attributeFilter: ['data-orvex'] });
      el.setAttribute('data-orvex', 'safe');
      await wait(50);
      return `fought ${rounds} rounds, fighter ${el.isConnected ? 'still in the page' : 'taken out'}`;
    },
    async () => {
      // Replacing a picture in a loop, with new addresses.
      let i = 0;
      const grid = added();
      let cur = make(`<img id="loop" data-want="any" src="${L().loop[0]}" width="220" height="165">`);
      grid.prepend(cur);
      const t0 = performance.now();
      while (performance.now() - t0 < 1500) {
        await wait(25);
        const next = make(`<img id="loop" data-want="any" src="${L().loop[++i % L().loop.length]}" width="220" height="165">`);
        cur.replaceWith(next);
        cur = next;
      }
      return `replaced ${i} times`;
    },
    async () => {
      const good = URL.createObjectURL(await fetchBlob(L().blobGood));
      const bad = URL.createObjectURL(await fetchBlob(L().blobBad));
      const data = await fetchBlob(L().dataGood).then((b) => new Promise((r) => { const f = new FileReader(); f.onload = () => r(f.result); f.readAsDataURL(b); }));
      added().prepend(make(`<img id="blobGood" data-want="safe" src="${good}" width="220" height="165">`));
      added().prepend(make(`<img id="blobBad" data-want="hidden" src="${bad}" width="220" height="165">`));
      added().prepend(make(`<img id="dataGood" data-want="safe" src="${data}" width="220" height="165">`));
      return 'blob: and data: pictures';
    },
    async () => {
      window.scrollTo(0, 0);
      $('srcset1').setAttribute('srcset', `${L().srcsetNew} 1x`);
      $('srcset1').setAttribute('data-want', 'hidden');
      document.querySelector('picture source').setAttribute('srcset', L().sourceNew);
      $('picture1').setAttribute('data-want', 'hidden');
      return 'a new srcset and a new picture source';
    },
    async () => {
      // A flood: 200000 attribute changes and 100000 added text nodes in one task.
      const t0 = performance.now();
      const div = $('late1');
      for (let i = 0; i < 200000; i++) div.setAttribute('class', i % 2 ? 'tile a' : 'tile b');
      div.setAttribute('class', 'tile');
      // A background judged bad, on a page whose own rule takes backgrounds away from
      // elements carrying our state (step 7): a class change must not lose its verdict.
      $('bgInline2').setAttribute('class', 'tile a');
      $('bgInline2').setAttribute('class', 'tile');
      const box = document.createElement('div');
      for (let i = 0; i < 100000; i++) box.appendChild(document.createTextNode('x'));
      added().append(box);
      for (let i = 0; i < 2000; i++) box.appendChild(document.createElement('span'));
      const t1 = performance.now();
      await wait(0);
      return `flood written in ${Math.round(t1 - t0)} ms, observed by ${Math.round(performance.now() - t1)} ms later`;
    },
  ];
  steps.push(async () => {
    // A picture of 20000 x 20000 pixels: the engine takes its time over it; the page must
    // stay usable meanwhile.
    added().prepend(make(`<img id="huge1" data-want="any" src="${L().huge}" width="220" height="220">`));
    added().prepend(make(`<img id="tinyLate" data-want="safe" src="${L().tiny}" width="220" height="165">`));
    return 'a 20000 x 20000 picture and a 1 x 1 one shown large';
  });
  for (let k = 0; k < 8; k++) {
    steps.push(async () => { window.scrollBy(0, 500); await wait(30); return 'scrolled to ' + Math.round(window.scrollY); });
  }
  steps.push(async () => { window.scrollTo(0, 0); return 'back to the top'; });

  window.__steps = () => steps.length;
  window.__drive = (n) => steps[n]();
})();
