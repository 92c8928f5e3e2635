// The frame page driven as the host drives it: snapshots in, command messages out.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadShell, snapshot, tab } from './shell-harness.mjs';

const wait = (ms) => new Promise((r) => setTimeout(r, ms));

// Animation frames under the test's control: `frame()` runs the callbacks waiting for the
// next frame, then lets the zero-delay timers they set run.
function holdFrames(s) {
  const waiting = [];
  s.w.requestAnimationFrame = (fn) => waiting.push(fn);
  return async () => {
    waiting.splice(0).forEach((fn) => fn(0));
    await wait(5);
  };
}

function withShell(opts, fn) {
  return async () => {
    const s = loadShell(opts);
    try { await fn(s); } finally { s.close(); }
  };
}

test('the page announces itself last and works without the host channel', () => {
  const s = loadShell();
  try {
    assert.equal(s.sent.at(-1).cmd, 'shellReady');
    assert.equal(s.cmds('shellReady').length, 1);
  } finally { s.close(); }
  const bare = loadShell({ ipc: false });
  try {
    bare.w.VXShell.update(snapshot());
    bare.$('backBtn').click();
    assert.equal(bare.doc.querySelectorAll('.tab').length, 2);
  } finally { bare.close(); }
});

test('the tab strip draws the snapshot: order, groups, folded groups, pinned, active and badges', withShell({}, (s) => {
  s.w.VXShell.update(snapshot({
    groups: [{ id: 3, name: 'Study', color: '#3b82f6', collapsed: false }, { id: 4, name: '', color: '#ef4444', collapsed: true }],
    tabs: [tab(1, { pinned: true }), tab(2, { group: 3, title: '' , url: 'https://www.two.example/' }), tab(3, { group: 3, hidden: 150, dev: 2 }),
      tab(4, { group: 4 }), tab(5, { url: 'mirevo://localhost/pages/newtab.html', title: '' }), tab(6, { loading: true, muted: true, private: true })],
    active: 3,
  }));
  const items = [...s.$('tabstrip').children].map((el) => (el.classList.contains('group-chip') ? 'g' + el.dataset.group : 't' + el.dataset.id));
  assert.deepEqual(items, ['t1', 'g3', 't2', 't3', 'g4', 't5', 't6']);
  const el = (id) => s.doc.querySelector('.tab[data-id="' + id + '"]');
  assert.ok(el(1).classList.contains('pinned'));
  assert.equal(el(2).querySelector('.tab-title').textContent, 'www.two.example');
  assert.equal(el(2).querySelector('.letter').textContent, 'T');
  assert.ok(el(3).classList.contains('active') && el(3).getAttribute('aria-selected') === 'true');
  assert.equal(el(3).querySelector('.tab-count').textContent, '99+');
  assert.equal(el(3).querySelector('.tab-dev').hidden, false);
  assert.equal(s.doc.querySelector('[data-group="4"]').getAttribute('title'), 'unnamed · 1 — click to open');
  assert.ok(el(5).querySelector('.tab-icon').classList.contains('mark'), 'internal pages show the mark');
  assert.equal(el(5).querySelector('.tab-title').textContent, 'New tab');
  assert.ok(el(6).querySelector('.spinner'));
  assert.equal(el(6).querySelector('.tab-muted').hidden, false);

  // A later snapshot that drops a tab removes it and keeps the others' elements.
  const keep = el(3);
  s.w.VXShell.update({ tabs: [tab(3, { group: 3 })], active: 3 });
  assert.equal(s.doc.querySelectorAll('.tab').length, 1);
  assert.equal(el(3), keep);
}));

test('tab mouse actions: activate, middle-click and × close after the fade, group chip folds', withShell({}, async (s) => {
  s.w.VXShell.update(snapshot({ groups: [{ id: 9, name: 'G', color: '#10b981', collapsed: false }], tabs: [tab(1), tab(2, { group: 9 })], active: 1 }));
  s.take();
  const t2 = s.doc.querySelector('.tab[data-id="2"]');
  s.mouse(t2, 'pointerdown', { button: 0 });
  s.mouse(t2, 'pointerup');
  assert.deepEqual(s.take(), [{ cmd: 'activate', id: 2 }]);
  s.mouse(t2, 'pointerdown', { button: 1 });
  t2.querySelector('.tab-close').click();
  assert.equal(s.cmds('closeTab').length, 0, 'closing waits for the fade');
  await wait(170);
  assert.deepEqual(s.cmds('closeTab'), [{ cmd: 'closeTab', id: 2 }, { cmd: 'closeTab', id: 2 }]);
  s.take();
  s.doc.querySelector('.group-chip').click();
  assert.deepEqual(s.take(), [{ cmd: 'groupSet', group: 9, collapsed: true }]);
}));

test('dragging a tab: sideways moves it, pulling it down makes a window only when there are two tabs', withShell({}, (s) => {
  const drag = (dx, dy) => {
    const t = s.doc.querySelector('.tab[data-id="1"]');
    s.mouse(t, 'pointerdown', { clientX: 100, clientY: 20 });
    s.mouse(t, 'pointermove', { clientX: 100 + dx, clientY: 20, buttons: 1 });
    s.mouse(t, 'pointermove', { clientX: 100 + dx, clientY: 20 + dy, buttons: 1 });
    s.mouse(t, 'pointerup', { clientX: 100 + dx, clientY: 20 + dy });
  };
  s.w.VXShell.update(snapshot({ tabs: [tab(1)], active: 1 }));
  s.take();
  drag(10, 50);
  assert.equal(s.cmds('tabToWindow').length, 0);
  assert.equal(s.cmds('tabMove').length, 1, 'a lone tab just drops back');

  s.w.VXShell.update(snapshot({ tabs: [tab(1), tab(2)], active: 1 }));
  s.take();
  drag(10, 50);
  assert.deepEqual(s.take(), [{ cmd: 'tabToWindow', id: 1, drag: true }]);
  drag(5, 0);
  assert.deepEqual(s.take(), [], 'less than 8 pixels is a click, not a drag');
  drag(30, 0);
  assert.deepEqual(s.take(), [{ cmd: 'tabMove', id: 1, to: 1 }]);
}));

test('toolbar: navigation buttons, stop while loading, star only on web pages', withShell({}, (s) => {
  s.w.VXShell.update(snapshot({ tabs: [tab(1, { loading: true })], active: 1, bookmarked: true }));
  s.take();
  for (const id of ['backBtn', 'fwdBtn', 'homeBtn', 'reloadBtn', 'starBtn']) s.$(id).click();
  assert.deepEqual(s.take().map((m) => m.cmd), ['back', 'forward', 'home', 'stop', 'bookmark']);
  assert.equal(s.$('starBtn').getAttribute('aria-pressed'), 'true');
  assert.equal(s.$('address').value, 'site1.example');
  s.w.VXShell.update({ tabs: [tab(1, { url: 'mirevo://localhost/pages/settings.html' })] });
  s.$('reloadBtn').click();
  assert.deepEqual(s.take(), [{ cmd: 'reload' }]);
  assert.equal(s.$('starBtn').hidden, true);
  assert.equal(s.$('address').value, '');
}));

test('a snapshot that brings nothing new but the clock is not drawn again', withShell({}, (s) => {
  s.w.VXShell.update(snapshot({ now: 1000 }));
  const title = () => s.doc.querySelector('.tab .tab-title');
  title().textContent = 'scribbled';
  s.w.VXShell.update(snapshot({ now: 2000 }));
  assert.equal(title().textContent, 'scribbled', 'the same state is not redrawn');
  s.w.VXShell.update(snapshot({ now: 3000, tabs: [tab(1, { title: 'Renamed' }), tab(2)] }));
  assert.equal(title().textContent, 'Renamed');
  // The AI figures also arrive on their own; the next snapshot puts the host's figures back.
  s.w.VXShell.ai(4, true, 0);
  s.w.VXShell.update(snapshot({ now: 4000, tabs: [tab(1, { title: 'Renamed' }), tab(2)] }));
  assert.deepEqual(s.w.VXShellContext.state.ai, { busy: 0, ready: true, done: 0 });
}));

test('a suggestion question the host never answers stops holding the next one back', withShell({}, async (s) => {
  s.w.VXShell.update(snapshot());
  const a = s.$('address');
  let clock = 10000;
  s.w.VXShellContext.now = () => clock;
  const frame = holdFrames(s);
  const type = (text) => {
    a.value = text;
    a.dispatchEvent(new s.w.InputEvent('input', { inputType: 'insertText', bubbles: true }));
  };
  a.focus();
  s.take();
  type('m');
  await frame();
  type('mi');
  await frame();
  assert.deepEqual(s.cmds('suggest').map((m) => m.q), ['m']);
  clock += 1000;
  type('mir');
  await frame();
  assert.deepEqual(s.cmds('suggest').map((m) => m.q), ['m', 'mir']);
}));

test('address bar: suggestions by sequence, inline completion, rows and submit', withShell({}, async (s) => {
  s.w.VXShell.update(snapshot());
  const a = s.$('address');
  const frame = holdFrames(s);
  const type = (text, inputType = 'insertText') => {
    a.value = text;
    a.setSelectionRange(text.length, text.length);
    a.dispatchEvent(new s.w.InputEvent('input', { inputType, bubbles: true }));
  };
  a.focus();
  s.take();
  // Keys typed before the next frame make one question.
  type('fa');
  type('fac');
  await frame();
  assert.deepEqual(s.take().map((m) => [m.q, m.seq]), [['fac', 1]]);
  // While it waits for its answer no second question is asked; the answer, for older text,
  // is dropped and the newest text asked instead.
  type('face');
  await frame();
  assert.deepEqual(s.cmds('suggest'), []);
  const rows = [{ kind: 'site', title: 'Facebook', host: 'facebook.com', url: 'https://facebook.com' },
    { kind: 'tab', title: 'Other', host: 'x', url: 'tab:42' }, { kind: 'action', title: 'Settings', host: '', url: 'settings' }];
  s.w.VXShell.suggestions(1, rows);
  assert.equal(s.$('suggest').hidden, true, 'an answer for older text is not shown');
  assert.equal(a.value, 'face', 'nor does it complete the field');
  await frame();
  assert.deepEqual(s.take().map((m) => [m.q, m.seq]), [['face', 2]]);
  s.w.VXShell.suggestions(1, rows);
  assert.equal(s.$('suggest').hidden, true, 'a stale answer is ignored');
  s.w.VXShell.suggestions(2, rows);
  assert.equal(s.$('suggest').hidden, false);
  assert.equal(a.value, 'facebook.com');
  assert.deepEqual([a.selectionStart, a.selectionEnd], [4, 12]);
  assert.equal(s.doc.querySelectorAll('.sg-row').length, 3);

  s.key('ArrowDown', {}, a);
  assert.equal(a.value, 'https://facebook.com');
  s.key('ArrowDown', {}, a);
  assert.equal(a.value, 'face', 'tab rows keep the typed text');
  s.take();
  s.key('Enter', {}, a);
  assert.deepEqual(s.take().filter((m) => m.cmd !== 'suggestOpen'), [{ cmd: 'activate', id: 42 }]);

  a.focus();
  type('  hello world ');
  await frame();
  s.w.VXShell.suggestions(s.cmds('suggest').at(-1).seq, [{ kind: 'action', title: 'Settings', host: '', url: 'settings' }]);
  s.doc.querySelector('.sg-row').click();
  assert.equal(s.cmds('settings').length, 1, 'an action row runs its command');
  a.focus();
  type('  hello world ');
  s.take();
  s.$('addrForm').dispatchEvent(new s.w.Event('submit', { cancelable: true }));
  assert.deepEqual(s.take().filter((m) => m.cmd === 'navigate'), [{ cmd: 'navigate', input: 'hello world' }]);

  a.focus();
  type('x');
  await frame();
  s.w.VXShell.suggestions(s.cmds('suggest').at(-1).seq, [{ kind: 'search', title: 'x', host: '', url: 'x' }]);
  s.key('Escape', {}, a);
  assert.equal(s.$('suggest').hidden, true);
  assert.equal(s.doc.activeElement, a, 'the first Escape only closes the list');
  s.key('Escape', {}, a);
  assert.notEqual(s.doc.activeElement, a);
  assert.equal(s.cmds('focusContent').length, 1);
}));

test('a search with a bad word is refused in the frame and reported instead', withShell({
  before: (w) => { w.VXWords = { bad: (t) => (/\bbadword\b/.test(t) ? ['badword'] : []), clean: (t) => t.replace('badword', '').trim() }; },
}, (s) => {
  s.w.VXShell.update(snapshot());
  const a = s.$('address');
  a.focus();
  a.value = 'nice badword';
  s.take();
  s.$('addrForm').dispatchEvent(new s.w.Event('submit', { cancelable: true }));
  const sent = s.take().map((m) => m.cmd);
  assert.ok(sent.includes('wordBlocked'));
  assert.ok(!sent.includes('navigate'));
  assert.equal(a.value, 'nice');
  assert.equal(s.$('toast').textContent, 'That word is not allowed');
  a.value = 'https://example.com/badword';
  s.$('addrForm').dispatchEvent(new s.w.Event('submit', { cancelable: true }));
  assert.deepEqual(s.cmds('navigate'), [{ cmd: 'navigate', input: 'https://example.com/badword' }]);
}));

test('keyboard shortcuts send keys or open the frame\'s own surfaces', withShell({}, (s) => {
  s.w.VXShell.update(snapshot());
  s.take();
  s.key('t', { ctrlKey: true });
  s.key('h', { ctrlKey: true });
  s.key('3', { ctrlKey: true });
  assert.deepEqual(s.take(), [{ cmd: 'key', key: 'newTab' }, { cmd: 'key', key: 'history' }, { cmd: 'key', key: 'tab3' }]);
  s.key('H', { ctrlKey: true, shiftKey: true });
  assert.deepEqual(s.take(), [{ cmd: 'drawer', open: true }]);
  assert.equal(s.$('drawer').dataset.view, 'shield');
  s.key('Escape');
  assert.deepEqual(s.take(), [{ cmd: 'drawer', open: false }]);
  assert.equal(s.$('drawer').hidden, true);
  s.key('l', { ctrlKey: true });
  assert.equal(s.doc.activeElement, s.$('address'));
  s.key('k', { ctrlKey: true });
  assert.deepEqual(s.take().filter((m) => m.cmd === 'overlay'), [{ cmd: 'overlay', open: true }]);
  s.key('Escape', {}, s.$('paletteInput'));
  assert.deepEqual(s.take().filter((m) => m.cmd === 'overlay'), [{ cmd: 'overlay', open: false }]);
}));

test('protection panel controls send the documented commands', withShell({}, (s) => {
  const settings = { enabled: true, pausedUntil: 0, hideParts: true, partFeet: false, hideMen: false, filterLevel: 'medium', allowReveal: false };
  s.w.VXShell.update(snapshot({ settings, tabs: [tab(1, { siteAllowed: false, adsOn: true })], active: 1 }));
  s.w.VXShell.openDrawer('shield');
  s.take();
  const flip = (key) => { const i = s.$('sw-' + key); i.checked = !i.checked; i.dispatchEvent(new s.w.Event('change')); };
  flip('enabled');
  flip('site');
  flip('ads');
  flip('hideMen');
  s.doc.querySelector('[data-fk="partFeet"]').click();
  s.doc.querySelector('[data-fk="lvl-high"]').click();
  const before = Date.now();
  s.doc.querySelector('[data-fk="pause"]').click();
  const got = s.take();
  assert.deepEqual(got.slice(0, 6), [
    { cmd: 'setSettings', patch: { enabled: false, pausedUntil: 0 } },
    { cmd: 'allowSite', allow: true },
    { cmd: 'adSite', block: false },
    { cmd: 'setSettings', patch: { hideMen: true } },
    { cmd: 'setSettings', patch: { partFeet: true } },
    { cmd: 'setSettings', patch: { filterLevel: 'high' } },
  ]);
  const until = got[6].patch.pausedUntil;
  assert.ok(until >= before + 900000 && until <= Date.now() + 900000);
  assert.equal(s.doc.querySelector('[data-fk="reveal"]').disabled, true, 'no reveal without the permission');

  s.w.VXShell.update({ settings: { ...settings, allowReveal: true, pausedUntil: Date.now() + 60000 } });
  assert.equal(s.$('shieldText').textContent, 'Paused');
  s.doc.querySelector('[data-fk="pause"]').click();
  assert.deepEqual(s.take(), [{ cmd: 'setSettings', patch: { pausedUntil: 0 } }]);
  s.w.VXShell.update({ settings: { ...settings, allowReveal: true } });
  s.doc.querySelector('[data-fk="reveal"]').click();
  assert.deepEqual(s.take(), [{ cmd: 'revealPage', on: true }]);
}));

test('menu: commands, staying items, tab menu and bookmark editing', withShell({}, (s) => {
  s.w.VXShell.update(snapshot({ tabs: [tab(1), tab(2, { pinned: true })], active: 1, groups: [],
    bookmarks: [{ url: 'https://b.example/', title: 'B', folder: '' }] }));
  s.$('menuBtn').click();
  s.take();
  s.doc.querySelector('[data-fk="zoomIn"]').click();
  assert.equal(s.$('drawer').hidden, false, 'zoom items keep the drawer open');
  s.doc.querySelector('[data-fk="mi-Settings"]').click();
  assert.deepEqual(s.take(), [{ cmd: 'zoomIn' }, { cmd: 'settings' }, { cmd: 'drawer', open: false }]);

  s.$('menuBtn').click();
  s.doc.querySelector('[data-fk="theme-light"]').click();
  s.doc.querySelector('[data-fk="mi-Exit"]').click();
  assert.deepEqual(s.take().filter((m) => m.cmd !== 'drawer'), [{ cmd: 'setSettings', patch: { theme: 'light' } }, { cmd: 'win', action: 'exit' }]);

  // The one-tab menu of a pinned tab has no group items.
  s.mouse(s.doc.querySelector('.tab[data-id="2"]'), 'contextmenu');
  assert.equal(s.$('drawer').dataset.view, 'tab');
  assert.equal(s.doc.querySelector('[data-fk="mi-Add to a new group"]'), null);
  s.doc.querySelector('[data-fk="mi-Move to a new window"]').click();
  assert.deepEqual(s.take().filter((m) => m.cmd !== 'drawer'), [{ cmd: 'tabToWindow', id: 2 }]);

  s.w.VXShellContext.openDrawer('menu', { view: 'bookmarks' });
  s.doc.querySelector('.bm-row [aria-label="Edit bookmark"]').click();
  const form = s.doc.querySelector('.bm-edit');
  form.querySelector('[data-fk="ed-name"]').value = 'x'.repeat(250);
  form.querySelector('[data-fk="ed-folder"]').value = '  Reading  ';
  s.take();
  form.dispatchEvent(new s.w.Event('submit', { cancelable: true }));
  assert.deepEqual(s.take(), [{ cmd: 'bmEdit', url: 'https://b.example/', title: 'x'.repeat(200), folder: 'Reading' }]);
}));

test('the parent PIN prompt: ask, wrong answer, cancel, success', withShell({}, (s) => {
  s.w.VXShell.update(snapshot({ settings: { enabled: true } }));
  s.w.VXShell.openDrawer('shield');
  const master = s.$('sw-enabled');
  master.checked = false;
  master.dispatchEvent(new s.w.Event('change'));
  s.w.VXShell.update(snapshot({ settings: { enabled: true } })); // the host held the change
  s.w.VXShell.askPin();
  const input = s.$('pinInput');
  assert.equal(s.$('pinPrompt').hidden, false);
  assert.equal(s.doc.activeElement, input);
  input.value = '12a34';
  input.dispatchEvent(new s.w.Event('input'));
  assert.equal(input.value, '1234', 'only digits are kept');
  s.take();
  s.$('pinForm').dispatchEvent(new s.w.Event('submit', { cancelable: true }));
  assert.deepEqual(s.take(), [{ cmd: 'unlock', pin: '1234' }]);
  s.w.VXShell.pinResult(false);
  assert.equal(s.$('pinError').textContent, 'Wrong PIN');
  s.w.VXShell.pinResult(false, 'Too many wrong tries. Wait 60s.');
  assert.equal(s.$('pinError').textContent, 'Too many wrong tries. Wait 60s.');
  s.key('k', { ctrlKey: true }, input);
  assert.equal(s.$('palette').hidden, true, 'no palette over the PIN prompt');
  s.key('Escape', {}, input);
  assert.equal(s.$('pinPrompt').hidden, true);
  assert.deepEqual(s.take(), [{ cmd: 'cancelPin' }]);
  assert.equal(s.$('sw-enabled').checked, true, 'the refused switch shows the real setting again');

  s.w.VXShell.askPin();
  assert.equal(s.$('pinError').textContent, '', 'a new prompt starts clean');
  s.w.VXShell.pinResult(true);
  assert.equal(s.$('pinPrompt').hidden, true);
  assert.equal(s.$('toast').textContent, 'Unlocked for 10 minutes');
}));

test('find bar, information bar and break card', withShell({}, async (s) => {
  s.w.VXShell.update(snapshot());
  s.w.VXShell.openFind();
  const q = s.$('findInput');
  q.value = 'cat';
  s.take();
  q.dispatchEvent(new s.w.Event('input'));
  await wait(150);
  s.key('Enter', { shiftKey: true }, q);
  s.$('findNext').click();
  assert.deepEqual(s.take(), [{ cmd: 'findText', q: 'cat' }, { cmd: 'findText', q: 'cat', back: true }, { cmd: 'findText', q: 'cat' }]);
  s.w.VXShell.findResult({ n: 1 });
  assert.equal(s.$('findCount').textContent, '1 match');
  s.w.VXShell.findResult({ n: 0 });
  assert.ok(s.$('findbar').classList.contains('none'));
  s.$('findClose').click();
  assert.deepEqual(s.take(), [{ cmd: 'findText', q: '' }, { cmd: 'focusContent' }]);

  s.w.VXShell.infobar({ id: 'p7', type: 'perm', host: 'cam.example', kind: 'camera' });
  assert.match(s.$('infobar').textContent, /cam\.example wants to use your camera/);
  const h = s.take();
  assert.equal(h[0].cmd, 'infobarH');
  assert.equal(h[0].h, 10, 'bar height plus ten');
  s.key('Escape', {}, s.doc.activeElement);
  assert.deepEqual(s.take(), [{ cmd: 'infobarAnswer', id: 'p7', yes: false }]);
  s.w.VXShell.infobar({ id: 'd2', type: 'download', host: '', name: 'setup.exe' });
  assert.match(s.$('infobar').textContent, /setup\.exe — this file can run programs on your PC/);
  assert.match(s.$('infobar').textContent, /Only keep it if you trust this site\./);
  [...s.$('infobar').querySelectorAll('button')].find((b) => b.textContent === 'Keep file').click();
  assert.deepEqual(s.take().filter((m) => m.cmd === 'infobarAnswer'), [{ cmd: 'infobarAnswer', id: 'd2', yes: true }]);
  s.w.VXShell.infobar(null);
  assert.deepEqual(s.take(), [{ cmd: 'infobarH', h: 0 }]);

  s.w.VXShell.setBreak({ kind: 'limit', label: 'video.example', end: Date.now() + 90 * 60000, pin: true });
  assert.equal(s.$('breakTitle').textContent, 'Daily limit reached');
  assert.equal(s.$('breakSkip').textContent, 'Parent: skip with PIN');
  assert.match(s.$('breakCount').textContent, /^Resets at midnight · 1 h 30 min left today$/);
  s.$('breakHome').click();
  s.$('breakSkip').click();
  assert.deepEqual(s.take(), [{ cmd: 'home' }, { cmd: 'skipBreak' }]);
  s.w.VXShell.setBreak({ kind: 'salah', label: 'Asr', end: Date.now() + 5 * 60000, pin: false });
  assert.equal(s.$('breakTitle').textContent, 'Asr prayer');
  assert.equal(s.$('breakHome').hidden, true);
  assert.match(s.$('breakCount').textContent, /^Back at \d\d:\d\d · 5 min left$/);
  s.w.VXShell.setBreak(null);
  assert.equal(s.$('breakCard').hidden, true);
}));

test('window controls: buttons, resize edges, title-bar drag once and double-click', withShell({}, (s) => {
  s.w.VXShell.update(snapshot());
  s.take();
  s.doc.querySelectorAll('#winBtns [data-win]').forEach((b) => b.click());
  s.mouse(s.doc.querySelector('.edge.sw'), 'pointerdown');
  const space = s.$('titleSpace');
  s.mouse(space, 'pointerdown', { clientX: 10, clientY: 10 });
  s.mouse(space, 'pointermove', { clientX: 12, clientY: 11, buttons: 1 });
  s.mouse(space, 'pointermove', { clientX: 13, clientY: 11, buttons: 1 });
  s.mouse(space, 'pointermove', { clientX: 40, clientY: 11, buttons: 1 });
  s.mouse(space, 'pointerup');
  s.mouse(space, 'dblclick');
  assert.deepEqual(s.take().map((m) => m.action + (m.dir ? ':' + m.dir : '')),
    ['min', 'max', 'close', 'resize:SouthWest', 'drag', 'max']);
  s.w.VXShell.update({ maximized: true });
  assert.equal(s.$('maxBtn').getAttribute('aria-label'), 'Restore');
}));

test('break schedules are sent after an update only when they change', withShell({}, (s) => {
  s.take();
  s.w.VXShell.update(snapshot({ settings: { schedules: ['21:00-06:00 Bedtime'] } }));
  s.w.VXShell.update(snapshot({ settings: { schedules: ['21:00-06:00 Bedtime'] } }));
  const sent = s.cmds('setBreaks');
  assert.equal(sent.length, 1);
  assert.equal(sent[0].windows.length, 3);
  s.w.VXShell.update(snapshot({ settings: { schedules: [] } }));
  assert.equal(s.cmds('setBreaks').length, 2);
  assert.deepEqual(s.cmds('setBreaks')[1].windows, []);
}));

test('the first window shows the splash until a key, then reports the overlay closed', withShell({ hash: '', reducedMotion: true }, async (s) => {
  assert.equal(s.$('splash').hidden, false);
  assert.equal(s.$('splashTr').textContent, 'Bismillāhi r-Raḥmāni r-Raḥīm');
  s.take();
  s.key('t', { ctrlKey: true });
  assert.equal(s.cmds('key').length, 0, 'a key only dismisses the splash');
  await wait(20);
  assert.equal(s.$('splash').hidden, true);
  assert.deepEqual(s.take(), [{ cmd: 'overlay', open: false }]);
}));

test('later windows skip the splash', withShell({ hash: '#window' }, (s) => {
  assert.equal(s.$('splash').hidden, true);
}));
