/* The settings page: a thin editor of the host's settings record. Every control marked
 * data-key stands for the setting of that name; a change is sent at once as a patch and the
 * host's answer (the whole record) is what the page shows afterwards. A change that weakens
 * the protection is held by the host until the parent's PIN is given, so its control springs
 * back until then; nothing on this page decides what is allowed. */
(function (root) {
  'use strict';
  const doc = root.document;
  const P = root.VXPage;
  const R = root.VXSettingsRules;
  const $ = (id) => doc.getElementById(id);
  const { t, fmt } = P;

  const COUNTER_MS = 5000;
  const PAUSE_REDRAW_MS = 15000;
  const ARM_MS = 3500;
  const UPDATE_WAIT_MS = 20000;
  const COUNT_UP_MS = 700;
  const NARROW = 860;

  // Settings the host reads only at start: a change shows the restart note. Labels as the page
  // shows them.
  const START_ONLY = [
    ['secureDns', 'Encrypted site lookups'],
    ['familyDns', 'Family DNS'],
    ['proxyServer', 'VPN or proxy address (optional)'],
    ['blockThirdPartyCookies', 'Block cookies from other sites'],
    ['extensionsEnabled', 'Chrome extensions'],
  ];

  // Shown by a select whose setting matches none of its options.
  const SELECT_FALLBACK = { familyDns: 'off', secureDns: 'auto', trackerProtection: 'strict', adhanSound: 'chime', language: 'en' };
  const PRAYER_DEFAULT = { lat: null, lng: null, city: '', method: 'mwl', asr: 'standard' };

  /* ---------- outside the browser ---------- */

  // Opened as a file or from a development server there is no host: the page then edits a
  // record of the defaults in memory, so that it can be looked at and tried.
  P.standIn(standInHost());

  function standInHost() {
    const record = {
      enabled: true, sensitivity: 'med', hideExplicit: true, hideImmodest: true, hideWomenFaces: true, hideWomenBody: false,
      hideParts: true, partChest: true, partBelly: true, partArms: true, partLegs: true, partButtocks: true, partFeet: false,
      partsMen: false, hideMen: false, hideAll: false, preciseParts: false, filterVideos: true, cover: 'blur', blurAmount: 28,
      failClosed: true, allowReveal: true, blockAdult: true, blockBypass: true, filterLevel: 'medium', blockAds: true,
      safeSearch: true, customBlock: [], allowlist: [], allowOnly: false,
      allowOnlySites: ['quran.com', 'sunnah.com', 'wikipedia.org', 'khanacademy.org', 'kiddle.co'], adAllowSites: [],
      blockSearchWords: true, cleanLinks: true, cleanResults: true, warnInsecure: true, warnFake: true, fakeOk: [],
      guardDownloads: true, blockNotifications: true, sitePerms: [], blockThirdPartyCookies: true, trackerProtection: 'strict',
      secureDns: 'auto', familyDns: 'cloudflare', proxyServer: '', extensionsEnabled: false, savePasswords: false,
      filterWords: true, halalShopping: true, ribaWarnings: true, hideShorts: true, ytHideComments: false,
      ytHideSuggestions: false, mutedSites: [], pausedUntil: 0, desktopAlerts: true, showBookmarksBar: false, pinnedTabs: [],
      restoreSession: true, searchEngine: 'google', quickLinks: [], showPrayer: true, showAyah: true,
      prayer: { lat: null, lng: null, city: '', method: 'mwl', asr: 'standard' }, prayerAlerts: true, prayerEarly: 10,
      ramadanAlerts: true, adhanSound: 'chime', adhanFile: '', salahPause: false, salahMinutes: 10, schedules: [],
      siteLimits: [], language: 'en', theme: 'dark', editionChosen: false, onboarded: true, updateUrl: '',
    };
    const stats = { scanned: 1284, hidden: 57, blocked: 9, adsBlocked: 412 };
    let pin = false;
    const copy = (v) => JSON.parse(JSON.stringify(v));
    return (cmd, args) => {
      switch (cmd) {
        case 'getSettings': return copy(record);
        case 'setSettings':
          for (const [k, v] of Object.entries(args || {})) if (k in record) record[k] = copy(v);
          return copy(record);
        case 'getStats': return copy(stats);
        case 'resetStats': for (const k of Object.keys(stats)) stats[k] = 0; return true;
        case 'getInfo': return { version: '0.1.0', engine: '', secureDns: 'on', proxy: false };
        case 'lockStatus': return { set: pin };
        case 'setPin': pin = !!(args && args.pin); return { ok: true };
        case 'extList': return record.extensionsEnabled;
        case 'modelStatus': return { precise: false, downloading: false };
        case 'testAdhan': return { ok: false, missing: false };
        case 'checkUpdate': return { started: false };
        default: return true;
      }
    };
  }

  /* ---------- state ---------- */

  let settings = {};
  let modelState = null;
  let lockSet = false;
  let extEvent = null;
  let baseline = null; // start-only settings as this run read them
  let info = null;
  const toast = P.toaster($('toast'), 1800);

  const isRecord = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const errorText = (e) => (e && typeof e.message === 'string' && e.message ? e.message : t('unknown error'));

  /* ---------- bound controls ---------- */

  const bound = () => Array.from(doc.querySelectorAll('[data-key]'));

  function kindOf(el) {
    if (el.tagName === 'INPUT') {
      if (el.type === 'checkbox') return 'switch';
      if (el.type === 'range') return 'range';
      if (el.type === 'number') return 'number';
      return 'text';
    }
    if (el.tagName === 'TEXTAREA') return el.hasAttribute('data-list') ? 'list' : el.hasAttribute('data-lines') ? 'lines' : 'text';
    if (el.tagName === 'SELECT') return 'select';
    return 'choice';
  }

  const focused = (el) => doc.activeElement === el;
  const asText = (v) => (v == null ? '' : String(v));
  const listText = (v) => (Array.isArray(v) ? v.filter((x) => typeof x === 'string').join('\n') : '');

  function show(el) {
    const v = settings[el.dataset.key];
    switch (kindOf(el)) {
      case 'switch': el.checked = !!v; break;
      case 'choice':
        el.querySelectorAll('input[type=radio]').forEach((r) => { r.checked = v != null && String(v) === r.value; });
        break;
      case 'range': el.value = String(typeof v === 'number' && Number.isFinite(v) ? v : 28); break;
      case 'select': {
        const want = asText(v);
        const has = Array.from(el.options).some((o) => o.value === want);
        el.value = has ? want : SELECT_FALLBACK[el.dataset.key] || el.options[0].value;
        break;
      }
      case 'list': case 'lines': if (!focused(el)) el.value = listText(v); break;
      default: if (!focused(el)) el.value = asText(v);
    }
  }

  /* ---------- drawing ---------- */

  function draw() {
    bound().forEach(show);
    drawPrayerForm();
    drawDerived();
  }

  const prayerOf = (s) => ({ ...PRAYER_DEFAULT, ...(isRecord(s.prayer) ? s.prayer : {}) });
  const finite = (v) => typeof v === 'number' && Number.isFinite(v);

  function drawPrayerForm() {
    const p = prayerOf(settings);
    const set = (id, v) => { if (!focused($(id))) $(id).value = v; };
    set('prayerLat', finite(p.lat) ? String(p.lat) : '');
    set('prayerLng', finite(p.lng) ? String(p.lng) : '');
    set('prayerCity', typeof p.city === 'string' ? p.city : '');
    const pick = (id, v, fallback) => {
      const el = $(id);
      el.value = Array.from(el.options).some((o) => o.value === v) ? v : fallback;
    };
    pick('prayerMethod', p.method, 'mwl');
    pick('prayerAsr', p.asr, 'standard');
  }

  function drawDerived() {
    const s = settings;
    P.applyTheme(s.theme);
    P.applyLanguage(s.language);
    drawHero();
    doc.querySelectorAll('[data-needs]').forEach((el) => el.classList.toggle('dim', !s[el.dataset.needs]));

    const solid = s.cover === 'solid';
    $('blurAmount').disabled = solid;
    $('blurRow').classList.toggle('dim', solid);
    drawBlur(finite(s.blurAmount) ? s.blurAmount : 28);

    $('categoryLine').textContent = t(R.categoryLine(s.filterLevel));
    const sc = R.shortcutsLine(s.quickLinks);
    $('shortcutsLine').textContent = fmt(sc.text, sc.vars);
    $('adhanFileRow').hidden = s.adhanSound !== 'file';
    drawPrayerPreview();
    drawModel();
    drawCounts();
    drawRelaunch();
    if (extEvent) drawExtensions();
  }

  function drawHero() {
    const state = R.heroState(settings, Date.now());
    const row = R.HERO[state];
    const until = P.time(settings.pausedUntil);
    $('hero').dataset.state = state;
    $('heroTitle').textContent = t(row.title);
    $('heroLine').textContent = fmt(row.line, { time: until });
    $('pauseRow').hidden = state === 'off';
    $('pauseText').textContent = state === 'paused'
      ? fmt('Image filter paused until {time} · sites stay blocked', { time: until })
      : t('Need a short break for a trusted page?');
    $('resumeNow').hidden = state !== 'paused';
    $('sideStatus').dataset.state = state;
    $('sideStatusText').textContent = t(row.side);
  }

  function drawBlur(px) {
    $('blurValue').textContent = P.digits(px) + 'px';
    $('blurSample').style.setProperty('--sample-blur', Math.round(px / 5) + 'px');
  }

  function drawPrayerPreview() {
    const p = prayerOf(settings);
    const box = $('prayerPreview');
    const times = finite(p.lat) && finite(p.lng) && root.VXPrayer ? root.VXPrayer.times(new Date(), p.lat, p.lng, p) : null;
    if (!times) {
      box.replaceChildren(Object.assign(doc.createElement('p'), { className: 'preview-empty', textContent: t('Set your location to preview today\'s prayer times.') }));
      $('prayerCaption').textContent = t('Detect automatically or enter coordinates.');
      return;
    }
    const list = doc.createElement('ul');
    list.className = 'prayer-times';
    for (const k of root.VXPrayer.PRAYERS) {
      const li = doc.createElement('li');
      const name = doc.createElement('span');
      name.textContent = t(root.VXPrayer.NAMES[k]);
      const at = doc.createElement('b');
      at.textContent = P.time(times[k].getTime());
      li.append(name, at);
      list.append(li);
    }
    box.replaceChildren(list);
    const where = P.digits(p.lat.toFixed(4) + ', ' + p.lng.toFixed(4));
    const city = typeof p.city === 'string' ? p.city.trim() : '';
    $('prayerCaption').textContent = city ? city + ' · ' + where : where;
  }

  function drawModel() {
    const line = R.modelLine(settings.preciseParts === true, modelState);
    const el = $('modelStatus');
    el.classList.toggle('error', !!(line && line.error));
    if (!line) { el.textContent = ''; return; }
    const vars = line.vars ? { ...line.vars } : undefined;
    if (vars && 'error' in vars && vars.error == null) vars.error = t('unknown error');
    el.textContent = fmt(line.text, vars);
  }

  function drawCounts() {
    doc.querySelectorAll('[data-count-for]').forEach((p) => {
      const area = $(p.dataset.countFor);
      const { head, tail } = R.countLine(area.value);
      p.textContent = fmt(head.text, head.vars) + (tail ? ' · ' + fmt(tail.text, tail.vars) : '');
      p.classList.toggle('warn', !!tail);
    });
  }

  // The start-only settings that differ from what this run started with.
  function drawRelaunch() {
    if (!baseline) return;
    const changed = START_ONLY.filter(([k]) => !R.same(baseline[k] === undefined ? null : baseline[k],
      settings[k] === undefined ? null : settings[k]));
    $('relaunchBar').hidden = changed.length === 0;
    $('relaunchText').textContent = fmt('Restart Mirevo to apply: {list}.', { list: changed.map(([, label]) => t(label)).join(', ') });
  }

  /* ---------- saving ---------- */

  // Sends one patch. The page shows the change at once, then whatever the host answers: a change
  // the PIN holds comes back unchanged, and the control springs back.
  function save(patch, message) {
    settings = { ...settings, ...patch };
    drawDerived();
    return P.call('setSettings', patch).then((reply) => {
      if (!isRecord(reply)) throw new Error(t('no answer from the browser'));
      settings = reply;
      draw();
      if ('preciseParts' in patch) refreshModel();
      if (R.applied(patch, reply)) { toast(message || t('Saved')); return true; }
      // Held back: by the parent's PIN when one is set (it may have been set since this page
      // loaded), otherwise refused.
      return loadLock().then(() => {
        if (lockSet) toast(t('This change needs the parent’s PIN.'));
        else toast(t('Could not save this change'), true);
        return false;
      });
    }).catch((e) => {
      toast(fmt('Could not save — {why}', { why: errorText(e) }), true);
      // Show what the host really holds, not what was asked for.
      return P.call('getSettings').then((s) => { if (isRecord(s)) settings = s; draw(); return false; }, () => { draw(); return false; });
    });
  }

  function fieldError(key, text) {
    const el = $(key);
    const err = $('err-' + key);
    if (err) err.textContent = text || '';
    if (text) el.setAttribute('aria-invalid', 'true'); else el.removeAttribute('aria-invalid');
  }

  function onBound(el) {
    const key = el.dataset.key;
    switch (kindOf(el)) {
      case 'switch': save({ [key]: el.checked }); break;
      case 'choice': {
        const r = el.querySelector('input[type=radio]:checked');
        if (r) save({ [key]: r.value });
        break;
      }
      case 'range': {
        const v = Math.min(60, Math.max(10, Math.round(Number(el.value)) || 28));
        save({ [key]: v });
        break;
      }
      case 'number': {
        const min = Number(el.min);
        const max = Number(el.max);
        const r = R.readWhole(el.value, min, max);
        if (r.error) {
          // Refused: the setting keeps its last good value, and the field shows it again.
          const kept = finite(settings[key]) ? settings[key] : null;
          fieldError(key, kept == null ? fmt('Enter a number from {min} to {max}.', { min, max })
            : fmt('Enter a number from {min} to {max}. It stays {value}.', { min, max, value: kept }));
          el.value = kept == null ? '' : String(kept);
          return;
        }
        fieldError(key, '');
        el.value = String(r.value);
        save({ [key]: r.value });
        break;
      }
      case 'list': {
        const { list, invalid } = R.parseDomainList(el.value);
        el.value = list.join('\n');
        drawCounts();
        save({ [key]: list }, invalid ? fmt('Saved · {n} invalid ignored', { n: invalid }) : undefined);
        break;
      }
      case 'lines': {
        const { list, bad } = R.parseLines(el.value, el.dataset.lines);
        el.value = list.join('\n');
        save({ [key]: list }, bad ? fmt(bad === 1 ? 'Saved · {n} line not understood' : 'Saved · {n} lines not understood', { n: bad })
          : undefined);
        break;
      }
      case 'select': save({ [key]: el.value }); break;
      default: {
        const value = el.value.trim();
        const problem = key === 'proxyServer' ? R.proxyProblem(value) : key === 'updateUrl' ? R.feedProblem(value) : '';
        if (problem) {
          fieldError(key, t(problem));
          el.value = asText(settings[key]);
          return;
        }
        if ($('err-' + key)) fieldError(key, '');
        el.value = value;
        save({ [key]: value });
      }
    }
  }

  /* ---------- prayer location ---------- */

  function prayerNote(text, error, field) {
    const note = $('prayerStatus');
    note.textContent = text || '';
    note.classList.toggle('error', !!error);
    for (const id of ['prayerLat', 'prayerLng']) {
      if (error && field && id === (field === 'lat' ? 'prayerLat' : 'prayerLng')) $(id).setAttribute('aria-invalid', 'true');
      else $(id).removeAttribute('aria-invalid');
    }
  }

  function savePrayer() {
    const stored = prayerOf(settings);
    const city = Array.from($('prayerCity').value.trim()).slice(0, 60).join('');
    const method = $('prayerMethod').value;
    const asr = $('prayerAsr').value;
    const place = R.readPlace($('prayerLat').value, $('prayerLng').value);
    if (place.error) {
      prayerNote(t(place.error), true, place.field);
      if (city === stored.city && method === stored.method && asr === stored.asr) return Promise.resolve(false);
      // The coordinates are refused but the other choices still count; what was typed stays in
      // the fields so it can be corrected.
      const typed = [$('prayerLat').value, $('prayerLng').value];
      return save({ prayer: { ...stored, city, method, asr } }).then((ok) => {
        $('prayerLat').value = typed[0];
        $('prayerLng').value = typed[1];
        return ok;
      });
    }
    prayerNote('');
    return save({ prayer: { ...stored, lat: place.lat, lng: place.lng, city, method, asr } });
  }

  function detect() {
    const geo = root.navigator && root.navigator.geolocation;
    if (!geo || typeof geo.getCurrentPosition !== 'function') {
      prayerNote(t('Location detection is not available. Enter coordinates manually.'), true);
      return;
    }
    const button = $('detect');
    button.disabled = true;
    prayerNote(t('Detecting your location…'));
    const done = () => { button.disabled = false; };
    try {
      geo.getCurrentPosition((pos) => {
        done();
        const c = pos && pos.coords;
        if (!c || !finite(c.latitude) || !finite(c.longitude)) {
          prayerNote(t('Could not detect your location. Try again or enter coordinates.'), true);
          return;
        }
        prayerNote(t('Location detected. You can add a city label for display.'));
        const stored = prayerOf(settings);
        save({ prayer: { ...stored, lat: R.round4(c.latitude), lng: R.round4(c.longitude) } }, t('Location saved'));
      }, (err) => {
        done();
        // The engine's own reason tells more than the generic line when it has one: the browser
        // says so when the computer has no location service at all.
        const reason = err && err.code === 2 && typeof err.message === 'string' ? err.message.replace(/\s+/g, ' ').trim().slice(0, 300) : '';
        if (reason) prayerNote(t(reason) + ' ' + t('Enter coordinates manually.'), true);
        else prayerNote(t(err && err.code === 1 ? 'Permission denied. Enter coordinates manually.'
          : 'Could not detect your location. Try again or enter coordinates.'), true);
      }, { enableHighAccuracy: false, timeout: 15000, maximumAge: 600000 });
    } catch (e) {
      done();
      prayerNote(t('Location detection is not available. Enter coordinates manually.'), true);
    }
  }

  /* ---------- two-click buttons ---------- */

  // First click arms the button for a while with a warning text; a second click in that time
  // runs the action.
  function twoClick(button, armedText, action) {
    let timer = 0;
    const idle = button.textContent;
    button.setAttribute('data-no-i18n', '');
    P.paint(() => { button.textContent = t(timer ? armedText : idle); });
    const disarm = () => {
      root.clearTimeout(timer);
      timer = 0;
      button.classList.remove('armed');
      button.textContent = t(idle);
    };
    button.addEventListener('click', () => {
      if (!timer) {
        timer = root.setTimeout(disarm, ARM_MS);
        button.classList.add('armed');
        button.textContent = t(armedText);
        return;
      }
      disarm();
      action();
    });
  }

  /* ---------- counters ---------- */

  function countUp(el, to) {
    const from = Number(el.dataset.value) || 0;
    el.dataset.value = String(to);
    if (el._anim) root.cancelAnimationFrame(el._anim);
    if (from === to || P.reducedMotion() || typeof root.requestAnimationFrame !== 'function') {
      el.textContent = P.num(to);
      return;
    }
    const start = root.performance.now();
    const step = (now) => {
      const k = Math.min(1, (now - start) / COUNT_UP_MS);
      const eased = 1 - Math.pow(1 - k, 3);
      el.textContent = P.num(Math.round(from + (to - from) * eased));
      el._anim = k < 1 ? root.requestAnimationFrame(step) : 0;
    };
    el._anim = root.requestAnimationFrame(step);
  }

  function loadStats() {
    return P.call('getStats').then((s) => {
      if (!isRecord(s)) return;
      doc.querySelectorAll('[data-stat]').forEach((el) => {
        const v = Number(s[el.dataset.stat]);
        countUp(el, Number.isFinite(v) && v > 0 ? v : 0);
      });
    }, () => { /* keeps the last numbers */ });
  }

  /* ---------- information ---------- */

  function drawInfo() {
    $('version').textContent = info && typeof info.version === 'string' && info.version ? info.version : '—';
    $('engine').textContent = R.engineLine(info && info.engine);
    const net = R.networkLine(info);
    const line = $('networkLine');
    line.textContent = t(net.text) + (net.proxy ? ' ' + t('All traffic also goes through your VPN or proxy.') : '');
    line.classList.toggle('good', net.good);
    line.classList.toggle('warn', !net.good);
  }

  function loadInfo() {
    return P.call('getInfo').then((i) => {
      if (!isRecord(i)) return;
      info = i;
      // The host may say which start-only settings this run started with; without that, the
      // record the page first read stands in for it.
      if (isRecord(i.startup)) { baseline = { ...(baseline || settings), ...i.startup }; drawRelaunch(); }
      drawInfo();
    }, () => { /* the dashes stay */ });
  }

  /* ---------- PIN ---------- */

  function drawPin() {
    $('pinStatus').textContent = t(lockSet
      ? 'On. Turning protection off, pausing it, allowing sites, revealing pictures and opening DevTools need this PIN.'
      : 'Not set. Anyone using this browser can change the filter.');
    $('pinCard').classList.toggle('locked', lockSet);
    $('pinCurrentRow').hidden = !lockSet;
    $('pinRemove').hidden = !lockSet;
    $('pinSave').textContent = t(lockSet ? 'Change PIN' : 'Set PIN');
  }

  function loadLock() {
    return P.call('lockStatus').then((r) => {
      if (isRecord(r)) { lockSet = r.set === true; drawPin(); }
    }, () => { /* keeps the last state */ });
  }

  function pinError(text) { $('pinError').textContent = text || ''; }

  function savePin(remove) {
    const current = $('pinCurrent').value;
    const pin = remove ? '' : $('pinNew').value;
    if (!remove) {
      const problem = R.pinProblem(pin, $('pinConfirm').value);
      if (problem) { pinError(t(problem)); return Promise.resolve(false); }
    }
    pinError('');
    return P.call('setPin', { current, pin }).then((r) => {
      if (!(isRecord(r) && r.ok === true)) {
        pinError(isRecord(r) && typeof r.error === 'string' && r.error ? t(r.error) : t('Could not save the PIN'));
        return false;
      }
      for (const id of ['pinCurrent', 'pinNew', 'pinConfirm']) $(id).value = '';
      toast(t(remove ? 'PIN removed' : 'PIN saved'));
      lockSet = !remove;
      drawPin();
      loadLock();
      return true;
    }, () => { pinError(t('Could not save the PIN')); return false; });
  }

  /* ---------- precise detector ---------- */

  function refreshModel() {
    if (modelState && modelState.state === 'downloading') return Promise.resolve();
    return P.call('modelStatus').then((r) => {
      if (!isRecord(r)) return;
      if (r.precise === true) modelState = { state: 'ready' };
      else if (r.downloading === true) modelState = { state: 'downloading', mb: 0 };
      else if (!modelState || modelState.state === 'ready') modelState = null;
      drawModel();
    }, () => { /* keeps the last line */ });
  }

  /* ---------- extensions ---------- */

  // The engine of this platform cannot run Chrome extensions. The card says so and offers
  // nothing to add; the setting itself is kept as the user chose it. A host whose engine can
  // says so with `supported` in its listing.
  function drawExtensions() {
    const m = isRecord(extEvent) ? extEvent : {};
    const supported = m.supported === true;
    const on = m.on === true;
    const want = settings.extensionsEnabled === true;
    $('extPlatform').hidden = supported;
    let status = typeof m.note === 'string' ? m.note : '';
    if (!status && supported) {
      if (on !== want) status = 'Restart the browser to apply this change.';
      else if (on) status = Array.isArray(m.list) && m.list.length ? '' : 'No extensions yet. Add an unpacked extension folder below.';
      else status = 'Extensions are off.';
    }
    $('extStatus').textContent = t(status);
    $('extForm').hidden = !(supported && on);
    const list = $('extList');
    list.hidden = !(supported && on);
    list.replaceChildren();
    if (!(supported && on) || !Array.isArray(m.list)) return;
    for (const x of m.list) {
      if (!isRecord(x) || typeof x.id !== 'string') continue;
      const li = doc.createElement('li');
      const name = doc.createElement('span');
      name.className = 'ext-name';
      name.textContent = typeof x.name === 'string' && x.name ? x.name : x.id;
      name.setAttribute('data-no-i18n', '');
      const state = doc.createElement('span');
      state.className = 'ext-state';
      state.textContent = t(x.enabled === true ? 'On' : 'Off');
      const toggle = doc.createElement('button');
      toggle.type = 'button';
      toggle.className = 'btn sm';
      toggle.textContent = t(x.enabled === true ? 'Turn off' : 'Turn on');
      toggle.addEventListener('click', () => P.call('extChange', { id: x.id, action: x.enabled === true ? 'disable' : 'enable' }).catch(() => {}));
      const remove = doc.createElement('button');
      remove.type = 'button';
      remove.className = 'btn sm danger';
      remove.textContent = t('Remove');
      remove.addEventListener('click', () => P.call('extChange', { id: x.id, action: 'remove' }).catch(() => {}));
      li.append(name, state, toggle, remove);
      list.append(li);
    }
  }

  /* ---------- sound test and updates ---------- */

  function soundNote(text) { $('soundNote').textContent = text; }

  function playSound() {
    const kind = $('adhanSound').value;
    if (kind === 'off') { soundNote(t('The sound is switched off. Choose the chime or your own file first.')); return Promise.resolve(); }
    return P.call('testAdhan', { kind, file: $('adhanFile').value.trim() }).then((r) => {
      if (!(isRecord(r) && r.ok === true)) soundNote(t('The sound could not be played on this PC.'));
      else if (r.missing === true) soundNote(t('That file was not found (it must be a .wav or .mp3). Playing the chime instead.'));
      else soundNote(t('Playing…'));
    }, () => soundNote(t('The sound could not be played on this PC.')));
  }

  let updateTimer = 0;
  function updateLine(content) {
    $('updateLine').replaceChildren(...content);
  }

  function endUpdate(result) {
    root.clearTimeout(updateTimer);
    updateTimer = 0;
    const button = $('checkUpdate');
    button.disabled = false;
    button.textContent = t('Check for updates');
    const r = isRecord(result) ? result : { state: 'timeout' };
    const version = typeof r.version === 'string' ? r.version.slice(0, 20) : '';
    if (r.state === 'newer' && typeof r.url === 'string' && /^https:\/\//.test(r.url)) {
      const link = doc.createElement('a');
      link.href = r.url;
      link.target = '_blank';
      link.rel = 'noopener';
      link.textContent = t('Download it');
      updateLine([fmt('Version {version} is available.', { version }) + ' ', link]);
    } else if (r.state === 'current') {
      updateLine([fmt('You have the latest version ({version}).', { version })]);
    } else if (r.state === 'nofeed') {
      updateLine([t('No update feed is set. New versions come from the place where you got Mirevo.')]);
    } else if (r.state === 'timeout') {
      updateLine([t('Could not check right now. Please try again later.')]);
    } else {
      updateLine([t('Could not check right now. Please make sure you are connected to the internet.')]);
    }
  }

  function checkUpdate() {
    if (updateTimer) return Promise.resolve();
    const button = $('checkUpdate');
    button.disabled = true;
    button.textContent = t('Checking…');
    updateLine([t('Checking…')]);
    updateTimer = root.setTimeout(() => endUpdate(null), UPDATE_WAIT_MS);
    return P.call('checkUpdate').then((r) => {
      // A host that did not start a check will send no result: stop waiting now.
      if (!(isRecord(r) && r.started === true) && updateTimer) endUpdate(null);
    }, () => { if (updateTimer) endUpdate(null); });
  }

  /* ---------- navigation ---------- */

  const sections = () => Array.from(doc.querySelectorAll('.section'));
  const navLink = (id) => doc.querySelector('.nav a[data-section="' + id + '"]');

  function markSection(id) {
    doc.querySelectorAll('.nav a[data-section]').forEach((a) => {
      const on = a.dataset.section === id;
      a.classList.toggle('current', on);
      if (on) a.setAttribute('aria-current', 'true'); else a.removeAttribute('aria-current');
    });
    const link = navLink(id);
    if (link && root.innerWidth <= NARROW && typeof link.scrollIntoView === 'function') {
      link.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    }
  }

  // In a narrow window the section links sit in a bar across the top that may wrap onto more
  // rows: its height decides where a section scrolls to and where the relaunch note sticks.
  const side = doc.querySelector('.side');
  if (side && typeof root.ResizeObserver === 'function') {
    new root.ResizeObserver(() => doc.documentElement.style.setProperty('--side-h', side.offsetHeight + 'px')).observe(side);
  }

  let currentSection = '';
  function onScroll() {
    const list = sections();
    if (!list.length) return;
    const se = doc.scrollingElement || doc.documentElement;
    let id = list[0].id;
    if (se.scrollTop + root.innerHeight >= se.scrollHeight - 4) id = list[list.length - 1].id;
    else for (const s of list) if (s.getBoundingClientRect().top <= root.innerHeight * 0.3) id = s.id;
    if (id !== currentSection) { currentSection = id; markSection(id); }
  }

  /* ---------- wiring ---------- */

  // Screen readers hear a switch by its label and its explanation apart, not as one long text.
  function wireNames() {
    let n = 0;
    doc.querySelectorAll('label.row, label.hero-top').forEach((row) => {
      const input = row.querySelector('input');
      const title = row.querySelector('.row-title, .hero-title');
      const help = row.querySelector('.row-help, .hero-line');
      if (!input) return;
      n += 1;
      if (title && !input.hasAttribute('aria-label')) {
        title.id = title.id || 'rt-' + n;
        input.setAttribute('aria-labelledby', title.id);
      }
      const status = row.querySelector('.row-status');
      const described = [help, status].filter(Boolean).map((el) => { el.id = el.id || 'rh-' + n + '-' + el.className.split(' ')[0]; return el.id; });
      if (described.length) input.setAttribute('aria-describedby', described.join(' '));
    });
    doc.querySelectorAll('.choice-row[role="radiogroup"]').forEach((group) => {
      n += 1;
      const title = group.querySelector('.row-title');
      const help = group.querySelector('.row-help');
      if (title) { title.id = title.id || 'rt-' + n; group.setAttribute('aria-labelledby', title.id); }
      if (help) { help.id = help.id || 'rh-' + n; group.setAttribute('aria-describedby', help.id); }
    });
  }

  function bind() {
    wireNames();
    doc.addEventListener('change', (e) => {
      const target = e.target;
      if (!target || !target.closest) return;
      if (target.closest('#prayerForm')) { savePrayer(); return; }
      if (target.closest('#pinForm, #extForm')) return;
      const el = target.closest('[data-key]');
      if (el) onBound(el);
    });
    doc.addEventListener('input', (e) => {
      const target = e.target;
      if (target && target.id === 'blurAmount') drawBlur(Number(target.value));
      if (target && target.matches && target.matches('textarea[data-list]')) drawCounts();
      if (target && target.id === 'adhanSound') $('adhanFileRow').hidden = target.value !== 'file';
    });
    doc.querySelectorAll('[data-pause]').forEach((b) => b.addEventListener('click', () => {
      const m = Number(b.dataset.pause);
      if (!m) { save({ pausedUntil: 0 }, t('Protection resumed')); return; }
      save({ pausedUntil: Date.now() + m * 60000 },
        fmt('Image filter paused for {d} · sites stay blocked', { d: t(m === 15 ? '15 minutes' : '1 hour') }));
    }));
    $('shortcutsReset').addEventListener('click', () => save({ quickLinks: [] }));
    $('detect').addEventListener('click', detect);
    $('prayerForm').addEventListener('submit', (e) => { e.preventDefault(); savePrayer(); });

    twoClick($('statsReset'), 'Click again to reset', () => {
      P.call('resetStats').then((ok) => {
        if (ok === false || ok == null) throw new Error('refused');
        toast(t('Statistics reset'));
        loadStats();
      }).catch(() => toast(t('Could not reset statistics'), true));
    });

    // Clearing browsing data asks once more.
    const confirmBox = $('clearConfirm');
    const openClear = (open) => {
      confirmBox.hidden = !open;
      $('clearOpen').setAttribute('aria-expanded', String(open));
      if (open) $('clearCancel').focus(); else $('clearOpen').focus();
    };
    $('clearOpen').addEventListener('click', () => openClear(confirmBox.hidden));
    $('clearCancel').addEventListener('click', () => openClear(false));
    confirmBox.addEventListener('keydown', (e) => { if (e.key === 'Escape') { e.preventDefault(); openClear(false); } });
    P.paint(() => { if (!$('clearNow').disabled) $('clearNow').textContent = t('Clear now'); });
    $('clearNow').addEventListener('click', () => {
      const b = $('clearNow');
      b.disabled = true;
      b.textContent = t('Clearing…');
      P.call('clearBrowsingData').then((ok) => {
        if (ok === false || ok == null) throw new Error('refused');
        openClear(false);
        toast(t('Browsing data cleared'));
      }).catch(() => toast(t('Could not clear data'), true)).finally(() => {
        b.disabled = false;
        b.textContent = t('Clear now');
      });
    });

    $('pinForm').addEventListener('submit', (e) => { e.preventDefault(); savePin(false); });
    $('pinRemove').addEventListener('click', () => savePin(true));

    $('extForm').addEventListener('submit', (e) => {
      e.preventDefault();
      const path = $('extPath').value.trim();
      if (!path) { toast(t('Enter the extension folder'), true); return; }
      P.call('extAdd', { path }).catch(() => {});
    });
    $('extRelaunch').addEventListener('click', () => { P.call('relaunch').catch(() => {}); });
    $('relaunchNow').addEventListener('click', () => { P.call('relaunch').catch(() => {}); });

    $('soundPlay').addEventListener('click', playSound);
    $('soundStop').addEventListener('click', () => P.call('stopAdhan').then(() => soundNote(t('Stopped.')), () => soundNote(t('Stopped.'))));
    P.paint(() => { $('checkUpdate').textContent = t(updateTimer ? 'Checking…' : 'Check for updates'); });
    $('checkUpdate').addEventListener('click', checkUpdate);

    doc.querySelectorAll('.nav a[data-section]').forEach((a) => a.addEventListener('click', () => {
      currentSection = a.dataset.section;
      markSection(currentSection);
      root.setTimeout(() => {
        const h = doc.querySelector('#' + currentSection + ' h2');
        if (h) h.focus({ preventScroll: true });
      }, 400);
    }));
    root.addEventListener('scroll', onScroll, { passive: true });
    root.addEventListener('resize', onScroll);

    root.addEventListener('vx-settings', (e) => {
      if (!isRecord(e && e.detail)) return;
      settings = e.detail;
      draw();
    });
    root.addEventListener('vx-message', (e) => {
      const m = e && e.detail;
      if (!isRecord(m)) return;
      if (m.type === 'orvex:modelProgress' && isRecord(m.progress)) { modelState = m.progress; drawModel(); }
      if (m.type === 'orvex:extensions') { extEvent = m; drawExtensions(); }
    });
    root.addEventListener('vx-update', (e) => { if (updateTimer) endUpdate(e && e.detail); });
    root.addEventListener('vx-lang', () => {
      drawDerived();
      drawPin();
      if (info) drawInfo();
      doc.querySelectorAll('[data-stat]').forEach((el) => { if (!el._anim) el.textContent = P.num(Number(el.dataset.value) || 0); });
    });
    doc.addEventListener('visibilitychange', () => { if (!doc.hidden) loadStats(); });
  }

  /* ---------- start ---------- */

  bind();
  drawPin();
  drawInfo();
  const ready = P.call('getSettings').then((s) => (isRecord(s) ? s : {}), () => ({})).then((s) => {
    settings = s;
    if (!baseline) baseline = s;
    draw();
    const settle = typeof root.requestAnimationFrame === 'function' ? root.requestAnimationFrame : (fn) => root.setTimeout(fn, 16);
    settle(() => settle(() => doc.documentElement.classList.remove('still')));
    const first = root.location.hash && doc.getElementById(location.hash.slice(1));
    if (first && first.classList.contains('section') && typeof first.scrollIntoView === 'function') first.scrollIntoView();
    onScroll();
    P.call('extList').then((on) => {
      // The listing follows as an event; until then the card shows what this run started with.
      if (!extEvent) { extEvent = { on: on === true, list: [], note: '' }; drawExtensions(); }
    }, () => {});
    return Promise.all([refreshModel(), loadStats(), loadInfo(), loadLock()]);
  });

  root.setInterval(() => { if (!doc.hidden) loadStats(); }, COUNTER_MS);
  root.setInterval(() => { if (settings.pausedUntil) drawDerived(); }, PAUSE_REDRAW_MS);

  root.VXSettingsPage = { ready, get settings() { return settings; }, save, savePrayer, checkUpdate, playSound, refreshModel };
})(window);
