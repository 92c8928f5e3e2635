// The failed-load page as the host shows it: what it says for each kind of failure, the failed
// address as text, and the only calls it makes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadPage, read, flush, pending, DICT, untranslatedIn, unnamedControls } from './pages-harness.mjs';

const open = (query, opts = {}) => loadPage('neterror', { hash: query, ...opts });

test('each kind says what happened; anything else reads as a failed load; every text has Bangla', async () => {
  assert.deepEqual(untranslatedIn(read('pages/neterror.html')), []);
  const rows = [
    ['offline', 'You are not connected to the internet', false],
    ['name', 'This site could not be found', false],
    ['refused', 'The site refused to connect', false],
    ['timeout', 'The site took too long to answer', false],
    ['certificate', "This site's security certificate is not valid", true],
    ['failed', 'This page could not be opened', false],
    ['constructor', 'This page could not be opened', false],
    ['', 'This page could not be opened', false],
    [null, 'This page could not be opened', false],
  ];
  for (const [k, heading, trust] of rows) {
    const p = open(k === null ? '?u=https%3A%2F%2Fexample.com%2F' : '?k=' + k + '&u=https%3A%2F%2Fexample.com%2F');
    try {
      await flush();
      assert.equal(p.text('heading'), heading, String(k));
      assert.equal(p.doc.title, heading);
      assert.ok(p.text('message').length > 20, String(k));
      assert.equal(p.shown('trust'), trust, 'Open anyway only for a certificate: ' + k);
      assert.equal(p.text('address'), 'https://example.com/');
      assert.deepEqual(unnamedControls(p.doc), []);
    } finally { p.close(); }
  }
  const { KINDS, SAYS } = (() => { const p = open(''); const v = p.w.VXNetError; p.close(); return v; })();
  const texts = [...Object.values(KINDS).flatMap((r) => [r.heading, r.message]), ...Object.values(SAYS)];
  assert.deepEqual(texts.filter((s) => !(s in DICT)), []);
  assert.match(KINDS.certificate.message, /child cannot/);
});

test('the address is shown as text, never as markup, and only when there is one', async () => {
  const evil = 'https://x.example/<script>alert(1)</script><img src=x onerror=alert(2)>';
  const p = open('?k=name&u=' + encodeURIComponent(evil));
  try {
    assert.equal(p.$('address').textContent, evil);
    assert.equal(p.doc.querySelectorAll('#main script, #main img').length, 0);
    assert.equal(p.$('address').title, evil);
  } finally { p.close(); }
  const none = open('?k=offline');
  try {
    assert.equal(none.shown('addressLine'), false);
  } finally { none.close(); }
});

test('the buttons call the host, and Go back shows only with somewhere to go back to', async () => {
  const retry = pending();
  const p = open('?k=timeout&u=https%3A%2F%2Fslow.example%2F', { host: { getSettings: { theme: 'light' }, retryLoad: () => retry } });
  try {
    await flush();
    assert.equal(p.doc.documentElement.dataset.theme, 'light');
    assert.equal(p.shown('back'), false, 'a tab opened straight onto the failure has no history');
    p.$('retry').click();
    assert.equal(p.$('retry').disabled, true);
    assert.equal(p.text('status'), 'Trying again…');
    retry.reject(new Error('gone'));
    await flush();
    assert.equal(p.$('retry').disabled, false);
    assert.equal(p.text('status'), 'Could not try again. Open the address again from the address bar.');
    assert.ok(p.$('status').classList.contains('error'));
    p.$('trust').click();
    assert.deepEqual(p.calls.map((c) => c.cmd), ['getSettings', 'retryLoad'], 'no certificate call off the certificate page');
    assert.equal(p.sent('retryLoad')[0].args, undefined, 'retry takes no arguments');
  } finally { p.close(); }

  const c = open('?k=certificate&u=https%3A%2F%2Fself-signed.example%2F', {
    host: { trustCertificate: { ok: false, error: 'Wrong PIN' }, retryLoad: true },
    before: (w) => { w.history.pushState({}, '', w.location.href); },
  });
  try {
    await flush();
    assert.equal(c.shown('back'), true);
    let wentBack = 0;
    c.w.history.back = () => { wentBack += 1; };
    c.$('back').click();
    assert.equal(wentBack, 1);
    c.$('trust').click();
    assert.equal(c.text('status'), 'Waiting for the parent PIN…');
    await flush();
    assert.equal(c.text('status'), 'Wrong PIN', 'the host\'s own words');
    assert.equal(c.$('trust').disabled, false);
    // The PIN question hides the tab; shown again with the page still here, it was dismissed.
    c.answers.trustCertificate = true;
    c.$('trust').click();
    await flush();
    assert.equal(c.text('status'), 'Waiting for the parent PIN…');
    c.doc.dispatchEvent(new c.w.Event('visibilitychange'));
    assert.equal(c.text('status'), '');
    c.$('retry').click();
    await flush();
    assert.deepEqual(c.calls.map((x) => [x.cmd, x.args]),
      [['getSettings', undefined], ['trustCertificate', undefined], ['trustCertificate', undefined], ['retryLoad', undefined]]);
  } finally { c.close(); }
});

test('Bangla: the kind, the buttons and the status follow the language', async () => {
  const p = open('?k=refused&u=http%3A%2F%2F127.0.0.1%3A9%2F', { host: { getSettings: { language: 'bn' }, retryLoad: new Error('x') } });
  try {
    await flush(5);
    assert.equal(p.text('heading'), DICT['The site refused to connect']);
    assert.equal(p.text('retry'), DICT['Try again']);
    assert.equal(p.doc.title, DICT['The site refused to connect']);
    assert.equal(p.text('address'), 'http://127.0.0.1:9/', 'the address is never translated');
    p.$('retry').click();
    await flush();
    assert.equal(p.text('status'), DICT['Could not try again. Open the address again from the address bar.']);
    p.event('vx-settings', { language: 'en' });
    await flush(5);
    assert.equal(p.text('heading'), 'The site refused to connect');
    assert.equal(p.text('status'), 'Could not try again. Open the address again from the address bar.');
  } finally { p.close(); }
});
