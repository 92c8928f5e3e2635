/* The new tab page's search box: the engine menu (a keyboard-driven menu of the four engines,
 * each asked for its strictest safe search), the search itself with the word guard, the "/"
 * key, and the faint phrase typed out behind the caret while the box is empty. */
(function (root) {
  'use strict';
  const doc = root.document;
  const R = root.VXNewTab;
  const page = root.VXNewTabPage;
  const $ = (id) => doc.getElementById(id);
  if (!R || !page) return;
  const { t, save, notice, nav, reducedMotion } = page;
  const state = page.state;

  const TYPING = ['Search safely or type a URL', 'Tafsir of Surah Al-Kahf', 'Halal recipes for iftar', 'Learn something beneficial today',
    'Seerah of the Prophet ﷺ', 'Islamic stories for kids', 'Nearest masjid'];
  const WORD_NOTICE = 'That word is not allowed. Guard your tongue as you guard your gaze.';

  const input = $('searchInput');

  function engineBadge(key, big) {
    const e = R.ENGINES[key];
    const wrap = doc.createElement('span');
    wrap.className = 'engine-badge' + (big ? ' big' : '');
    const letter = doc.createElement('span');
    letter.className = 'engine-letter';
    letter.textContent = e.letter;
    letter.style.color = e.color;
    const img = doc.createElement('img');
    img.alt = '';
    img.className = 'engine-img';
    img.addEventListener('load', () => { if (img.naturalWidth >= 2) wrap.classList.add('has-img'); else img.remove(); });
    img.addEventListener('error', () => img.remove());
    img.src = '/icons/engines/' + key + '.png';
    wrap.append(letter, img);
    return wrap;
  }

  const menu = $('engineMenu');
  const engineBtn = $('engineBtn');

  function buildMenu() {
    for (const key of R.ENGINE_KEYS) {
      const item = doc.createElement('button');
      item.type = 'button';
      item.className = 'engine-item';
      item.setAttribute('role', 'menuitemradio');
      item.tabIndex = -1;
      item.dataset.engine = key;
      const words = doc.createElement('span');
      words.className = 'engine-words';
      const name = doc.createElement('b');
      name.textContent = R.ENGINES[key].name;
      const safe = doc.createElement('small');
      safe.textContent = 'Safe search on';
      words.append(name, safe);
      item.append(engineBadge(key), words);
      item.addEventListener('click', () => chooseEngine(key));
      menu.append(item);
    }
  }

  function drawEngine() {
    const key = R.engineKey(state.settings.searchEngine);
    const e = R.ENGINES[key];
    if (engineBtn.dataset.engine !== key) {
      engineBtn.dataset.engine = key;
      $('engineIcon').replaceChildren(engineBadge(key, true));
    }
    engineBtn.setAttribute('aria-label', t('Search engine') + ': ' + e.name);
    engineBtn.title = e.name;
    for (const item of menu.children) item.setAttribute('aria-checked', String(item.dataset.engine === key));
    $('searchNote').textContent = t('SafeSearch enforced on') + ' ' + e.name;
  }

  const menuItems = () => Array.from(menu.children);

  function openMenu() {
    menu.hidden = false;
    engineBtn.setAttribute('aria-expanded', 'true');
    const checked = menuItems().find((i) => i.getAttribute('aria-checked') === 'true') || menuItems()[0];
    checked.focus();
  }

  function closeMenu(focusButton) {
    if (menu.hidden) return;
    menu.hidden = true;
    engineBtn.setAttribute('aria-expanded', 'false');
    if (focusButton) engineBtn.focus();
  }

  function chooseEngine(key) {
    closeMenu(true);
    if (R.engineKey(state.settings.searchEngine) === key) return;
    save({ searchEngine: key });
    drawEngine();
  }

  engineBtn.addEventListener('click', () => { if (menu.hidden) openMenu(); else closeMenu(false); });
  engineBtn.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') { e.preventDefault(); openMenu(); }
  });
  menu.addEventListener('keydown', (e) => {
    const items = menuItems();
    const i = items.indexOf(doc.activeElement);
    let to = -1;
    if (e.key === 'ArrowDown') to = (i + 1) % items.length;
    else if (e.key === 'ArrowUp') to = (i - 1 + items.length) % items.length;
    else if (e.key === 'Home') to = 0;
    else if (e.key === 'End') to = items.length - 1;
    else if (e.key === 'Escape') { e.preventDefault(); closeMenu(true); return; }
    else if (e.key === 'Tab') { closeMenu(false); return; }
    if (to >= 0) { e.preventDefault(); items[to].focus(); }
  });
  doc.addEventListener('click', (e) => {
    if (!menu.hidden && !menu.contains(e.target) && !engineBtn.contains(e.target)) closeMenu(false);
  });

  $('searchForm').addEventListener('submit', (e) => {
    e.preventDefault();
    const text = input.value.trim();
    if (!text) return;
    const W = root.VXWords;
    if (state.settings.filterWords !== false && W && typeof W.bad === 'function' && W.bad(text, false).length) {
      input.value = W.clean(input.value, false);
      input.dispatchEvent(new root.Event('input', { bubbles: true }));
      notice(WORD_NOTICE);
      return;
    }
    nav.go(R.addressOf(text) || R.searchUrl(state.settings.searchEngine, text));
  });

  const isField = (el) => !!el && (el.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(el.tagName));
  doc.addEventListener('keydown', (e) => {
    if (e.key !== '/' || e.ctrlKey || e.metaKey || e.altKey || isField(e.target)) return;
    if (!$('welcome').hidden || !$('linkDialog').hidden) return;
    e.preventDefault();
    input.focus();
  });

  input.addEventListener('input', () => input.parentElement.classList.toggle('has-text', input.value !== ''));

  /* A faint phrase typed out behind the caret while the box is empty; it only ever runs with
   * motion allowed, and never while the box has text or the page is hidden. */
  function startTyping() {
    if (reducedMotion()) return;
    const ghost = $('searchGhost');
    const field = input.parentElement;
    const wait = (ms) => new Promise((r) => root.setTimeout(r, ms));
    const busy = () => input.value !== '' || doc.hidden;
    let i = 0;
    (async () => {
      await wait(700);
      for (;;) {
        while (busy()) await wait(400);
        field.classList.add('ghosting');
        ghost.classList.remove('lift');
        ghost.textContent = '';
        let cut = false;
        for (const ch of Array.from(t(TYPING[i % TYPING.length]))) {
          if (busy()) { cut = true; break; }
          ghost.textContent += ch;
          await wait(45 + Math.random() * 70 + (ch === ' ' ? 60 : 0));
        }
        if (!cut) {
          await wait(2200);
          ghost.classList.add('lift');
          await wait(420);
          i++;
        }
        ghost.textContent = '';
        ghost.classList.remove('lift');
        if (!cut) await wait(480);
      }
    })();
  }

  buildMenu();
  page.part({ draw: drawEngine, lang: drawEngine, start: startTyping });
})(window);
