/* The first-run welcome on the new tab page: who uses the browser, where they pray, an
 * optional parent PIN and the look. It shows only while `editionChosen` is false and saves
 * the chosen preset, the theme and `editionChosen` in one patch at the end. Presets only
 * strengthen protection, so none of them waits for a PIN. */
(function (root) {
  'use strict';
  const doc = root.document;
  const R = root.VXNewTab;
  const page = root.VXNewTabPage;
  const $ = (id) => doc.getElementById(id);
  if (!R || !page) return;

  const STEPS = 4;
  const PIN_SAVED_PAUSE_MS = 700;
  const box = $('welcome');
  const steps = Array.from(box.querySelectorAll('.welcome-step'));

  const LOCATE_SAYS = {
    ok: 'Done! Prayer times are set for your location.',
    denied: 'Location permission was not given. You can set your city later in Settings → Prayer times.',
    failed: "Could not find your location (the computer's location service may be off). You can set it later in Settings.",
    unavailable: 'Location is not available on this PC. You can type your city later in Settings.',
  };

  const w = { step: 0, who: 'family', located: false, theme: 'dark', open: false };

  function show(step) {
    w.step = Math.max(0, Math.min(STEPS - 1, step));
    steps.forEach((s, i) => { s.hidden = i !== w.step; });
    Array.from($('welcomeDots').children).forEach((d, i) => {
      d.classList.toggle('on', i === w.step);
      d.classList.toggle('done', i < w.step);
    });
    $('welcomeBack').hidden = w.step === 0;
    // The last step finishes by choosing a look; it has no Next.
    $('welcomeNext').hidden = w.step === STEPS - 1;
    if (w.step === 1) page.say($('welcomeNext'), w.located ? 'Next' : 'Skip for now');
    else if (w.step === 2) page.say($('welcomeNext'), w.who === 'family' ? 'No PIN' : 'Skip (not recommended)');
    else page.say($('welcomeNext'), 'Next');
    if (w.step === 2) {
      page.say($('pinExplain'), w.who === 'family'
        ? 'Optional: set a PIN if children also use this PC. Then only a parent can turn protection off, allow a blocked site or reveal a picture.'
        : 'Recommended: set a PIN so only a parent can turn protection off, allow a blocked site or reveal a picture.');
    }
    for (const c of box.querySelectorAll('[data-who]')) c.setAttribute('aria-pressed', String(c.dataset.who === w.who));
    const first = steps[w.step].querySelector('[aria-pressed="true"], button, input');
    if (first) first.focus();
  }

  function open() {
    w.open = true;
    w.theme = doc.documentElement.dataset.theme === 'light' ? 'light' : 'dark';
    // The setting names the language: its words may still be on their way when this opens.
    markLanguage(page.state.settings.language === 'bn' ? 'bn' : 'en');
    box.hidden = false;
    doc.documentElement.classList.add('welcoming');
    show(0);
  }

  function finish(who, theme) {
    w.open = false;
    box.hidden = true;
    doc.documentElement.classList.remove('welcoming');
    page.applyTheme(theme);
    page.save(Object.assign({}, R.PRESETS[who] || {}, { theme, editionChosen: true })).then(() => page.redraw());
    $('searchInput').focus();
  }

  /* Step 1: who. */
  for (const c of box.querySelectorAll('[data-who]')) {
    c.addEventListener('click', () => { w.who = c.dataset.who; show(1); });
  }
  // Skipping keeps the recommended protection and the look the browser already has.
  $('welcomeSkip').addEventListener('click', () => finish('family', page.state.settings.theme === 'light' ? 'light' : 'dark'));

  /* Step 2: place. */
  $('welcomeLocate').addEventListener('click', () => {
    const btn = $('welcomeLocate');
    btn.disabled = true;
    page.say($('welcomeLocateMsg'), 'Finding your location…');
    page.locate().then((r) => {
      btn.disabled = false;
      page.say($('welcomeLocateMsg'), r.reason ? [r.reason, 'You can set it later in Settings.'] : LOCATE_SAYS[r.result]);
      if (r.result === 'ok') { w.located = true; page.say($('welcomeNext'), 'Next'); }
    });
  });

  /* Step 3: parent PIN. */
  $('pinSave').addEventListener('click', () => {
    const pin = $('pin1').value;
    const problem = R.pinProblem(pin, $('pin2').value);
    const msg = $('pinMsg');
    msg.classList.remove('ok');
    if (problem) { page.say(msg, problem); return; }
    $('pinSave').disabled = true;
    page.call('setPin', { current: '', pin }).then((r) => r, () => null).then((r) => {
      $('pinSave').disabled = false;
      if (r && r.ok === true) {
        $('pin1').value = '';
        $('pin2').value = '';
        page.say(msg, 'PIN saved.');
        msg.classList.add('ok');
        root.setTimeout(() => { if (w.open && w.step === 2) show(3); }, PIN_SAVED_PAUSE_MS);
        return;
      }
      // The host's own words when it gives them (a PIN already set, say).
      const error = r && typeof r.error === 'string' && r.error.trim() ? r.error : '';
      if (error) { delete msg.dataset.say; msg.textContent = error; } else page.say(msg, 'The PIN could not be saved. You can set it later in Settings.');
    });
  });
  for (const id of ['pin1', 'pin2']) {
    // Digits only, as the PIN is; anything else typed is dropped at once.
    $(id).addEventListener('input', (e) => { const v = e.target.value.replace(/\D/g, '').slice(0, 8); if (v !== e.target.value) e.target.value = v; });
    $(id).addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); $('pinSave').click(); } });
  }

  /* Step 4: look, previewed on hover and focus. */
  for (const b of box.querySelectorAll('[data-look]')) {
    const preview = () => page.applyTheme(b.dataset.look);
    const restore = () => { if (w.open) page.applyTheme(w.theme); };
    b.addEventListener('pointerenter', preview);
    b.addEventListener('focus', preview);
    b.addEventListener('pointerleave', restore);
    b.addEventListener('blur', restore);
    b.addEventListener('click', () => finish(w.who, b.dataset.look));
  }

  /* Language, at once. */
  function markLanguage(lang) {
    for (const b of box.querySelectorAll('[data-lang]')) b.setAttribute('aria-pressed', String(b.dataset.lang === lang));
  }
  root.addEventListener('vx-lang', () => markLanguage(root.VXI18n && root.VXI18n.lang === 'bn' ? 'bn' : 'en'));
  for (const b of box.querySelectorAll('[data-lang]')) {
    b.addEventListener('click', () => {
      const lang = b.dataset.lang;
      markLanguage(lang);
      page.applyLanguage(lang);
      page.save({ language: lang });
    });
  }

  $('welcomeBack').addEventListener('click', () => show(w.step - 1));
  $('welcomeNext').addEventListener('click', () => show(w.step + 1));
  box.addEventListener('keydown', (e) => page.trapTab(e, box));

  root.VXWelcome = { open, get step() { return w.step; }, get who() { return w.who; } };
})(window);
