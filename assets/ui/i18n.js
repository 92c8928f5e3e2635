/* Interface language of the browser's own pages: English as written in the pages, or Bangla
 * from the dictionary data/i18n-bn.json. Every text node and the attributes placeholder,
 * title and aria-label are translated in place; the page's own English is remembered per
 * node so that switching back restores it exactly. Text the page changes later is taken as
 * its new English source. */
(function (root) {
  'use strict';
  const doc = root.document;
  const ATTRS = ['placeholder', 'title', 'aria-label'];
  const SKIP_TAGS = new Set(['SCRIPT', 'STYLE', 'CODE', 'KBD', 'TEXTAREA']);

  // Resolved against this script's own address, so it works from ui/ and pages/ alike.
  const scriptSrc = doc && doc.currentScript && doc.currentScript.src;
  const DICT_URL = scriptSrc ? new URL('../data/i18n-bn.json', scriptSrc).href : '/data/i18n-bn.json';

  let lang = 'en';
  let wanted = 'en';
  let dict = null;
  let loading = false;
  let observer = null;
  const textState = new WeakMap(); // text node -> {src, shown}
  const attrState = new WeakMap(); // element -> {attr: {src, shown}}
  let titleState = null;

  const collapse = (s) => String(s).replace(/\s+/g, ' ').trim();
  const norm = (l) => (l === 'bn' ? 'bn' : 'en');

  function t(text) {
    if (lang !== 'bn' || !dict) return text;
    const key = collapse(text);
    return Object.prototype.hasOwnProperty.call(dict, key) ? dict[key] : text;
  }

  // Keeps the source's own surrounding blanks around the translation.
  function translated(src) {
    const key = collapse(src);
    if (!key || !dict || !Object.prototype.hasOwnProperty.call(dict, key)) return src;
    const lead = /^\s*/.exec(src)[0];
    const trail = /\s*$/.exec(src)[0];
    return lead + dict[key] + trail;
  }

  function skipped(el) {
    for (let e = el; e && e.nodeType === 1; e = e.parentElement) {
      if (SKIP_TAGS.has(e.tagName)) return true;
      if (e.getAttribute('lang') === 'ar' || e.hasAttribute('data-no-i18n')) return true;
      if (e.isContentEditable || e.getAttribute('contenteditable') === 'true' || e.getAttribute('contenteditable') === '') return true;
    }
    return false;
  }

  function doText(node) {
    if (!node.parentElement || skipped(node.parentElement)) return;
    const cur = node.nodeValue;
    let st = textState.get(node);
    if (!st || cur !== st.shown) st = { src: cur, shown: cur };
    const want = lang === 'bn' ? translated(st.src) : st.src;
    st.shown = want;
    textState.set(node, st);
    if (cur !== want) node.nodeValue = want;
  }

  function doAttrs(el) {
    if (skipped(el)) return;
    let map = attrState.get(el);
    for (const a of ATTRS) {
      if (!el.hasAttribute(a)) continue;
      const cur = el.getAttribute(a);
      if (!map) { map = {}; attrState.set(el, map); }
      let st = map[a];
      if (!st || cur !== st.shown) st = { src: cur, shown: cur };
      const want = lang === 'bn' ? translated(st.src) : st.src;
      st.shown = want;
      map[a] = st;
      if (cur !== want) el.setAttribute(a, want);
    }
  }

  function walk(rootNode) {
    if (!rootNode) return;
    if (rootNode.nodeType === 3) { doText(rootNode); return; }
    if (rootNode.nodeType !== 1) return;
    if (skipped(rootNode)) return;
    doAttrs(rootNode);
    const it = doc.createTreeWalker(rootNode, 5 /* elements and text */, {
      acceptNode(n) {
        if (n.nodeType === 1 && (SKIP_TAGS.has(n.tagName) || n.getAttribute('lang') === 'ar' ||
            n.hasAttribute('data-no-i18n') || n.isContentEditable)) return 2; // reject subtree
        return 1;
      },
    });
    for (let n = it.nextNode(); n; n = it.nextNode()) {
      if (n.nodeType === 3) doText(n); else doAttrs(n);
    }
  }

  function doTitle() {
    const cur = doc.title;
    if (!titleState || cur !== titleState.shown) titleState = { src: cur, shown: cur };
    const want = lang === 'bn' ? translated(titleState.src) : titleState.src;
    titleState.shown = want;
    if (cur !== want) doc.title = want;
  }

  function onMutations(list) {
    if (lang !== 'bn') return;
    for (const m of list) {
      if (m.type === 'childList') m.addedNodes.forEach(walk);
      else if (m.type === 'characterData') doText(m.target);
      else if (m.type === 'attributes') doAttrs(m.target);
    }
  }

  function watch() {
    if (observer || !doc.body || typeof root.MutationObserver !== 'function') return;
    observer = new root.MutationObserver(onMutations);
    observer.observe(doc.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ATTRS });
  }

  function switchTo(l) {
    lang = l;
    doc.documentElement.setAttribute('lang', l);
    doc.documentElement.classList.toggle('lang-bn', l === 'bn');
    if (doc.body) walk(doc.body);
    doTitle();
    watch();
    try { root.dispatchEvent(new root.CustomEvent('vx-lang', { detail: { lang: l } })); } catch (e) { /* old engines */ }
  }

  function load() {
    if (loading) return;
    loading = true;
    const done = (obj) => {
      dict = obj && typeof obj === 'object' && !Array.isArray(obj) ? obj : {};
      loading = false;
      if (wanted === 'bn') switchTo('bn');
    };
    const viaXhr = () => {
      try {
        const x = new root.XMLHttpRequest();
        x.open('GET', DICT_URL);
        x.onload = () => { try { done(JSON.parse(x.responseText)); } catch (e) { done({}); } };
        x.onerror = () => done({});
        x.send();
      } catch (e) { done({}); }
    };
    if (typeof root.fetch === 'function') {
      root.fetch(DICT_URL).then((r) => (r.ok ? r.json() : Promise.reject(new Error(String(r.status)))))
        .then(done, viaXhr);
    } else viaXhr();
  }

  function apply(language) {
    const l = norm(language);
    wanted = l;
    if (l === lang && (l === 'en' || dict)) return;
    if (l === 'bn' && !dict) { load(); return; }
    switchTo(l);
  }

  root.VXI18n = {
    apply,
    t,
    get lang() { return lang; },
    // Lets a page (or a test) hand over the dictionary it already has.
    setDictionary(obj) { dict = obj && typeof obj === 'object' ? obj : {}; if (wanted === 'bn') switchTo('bn'); },
    collapse,
  };
})(window);
