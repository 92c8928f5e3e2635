// The AI page's relay glue, as the host drives it: globals, `__vxAi` with its one-shot reply,
// listener order and promises, and the ready message.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { readFileSync } from 'node:fs';

const BRIDGE = readFileSync(new URL('../../assets/ai/ai-bridge.js', import.meta.url), 'utf8');

function loadBridge({ ipc = true } = {}) {
  const dom = new JSDOM('<!doctype html><title>Mirevo AI</title>', { url: 'mirevo://localhost/ai/ai.html', runScripts: 'outside-only' });
  const w = dom.window;
  const sent = [];
  if (ipc) w.ipc = { postMessage: (text) => sent.push(JSON.parse(text)) };
  // The web view's own channel lives on window.chrome and must survive.
  w.chrome = { webview: { marker: 1 } };
  w.eval(BRIDGE);
  return { w, sent };
}

test('globals: getURL under /ai/, the proxy address, the downloaded-models address', () => {
  const { w } = loadBridge();
  assert.equal(w.chrome.webview.marker, 1);
  assert.equal(w.chrome.runtime.getURL('/models/nsfw/model.json'), 'mirevo://localhost/ai/models/nsfw/model.json');
  assert.equal(w.chrome.runtime.getURL('tf.min.js'), 'mirevo://localhost/ai/tf.min.js');
  assert.equal(w.ORVEX_PROXY('https://a.test/p q.jpg?x=1&y=2'), '/proxy?u=https%3A%2F%2Fa.test%2Fp%20q.jpg%3Fx%3D1%26y%3D2');
  assert.equal(w.ORVEX_EXT_MODELS, 'mirevo://localhost/ext-models/');
});

test('a listener that answers at once, or promises to answer later, ends the round; the reply counts once', async () => {
  const { w, sent } = loadBridge();
  const calls = [];
  let later;
  const senders = [];
  w.chrome.runtime.onMessage.addListener((msg, sender, reply) => {
    calls.push('first');
    senders.push(JSON.stringify(sender));
    if (msg.type === 'later') { later = reply; return true; }
    return false;
  });
  w.chrome.runtime.onMessage.addListener((msg, sender, reply) => {
    calls.push('second');
    if (msg.type === 'now') reply({ ok: true });
    return false;
  });
  w.chrome.runtime.onMessage.addListener(() => { calls.push('third'); return true; });

  w.__vxAi(0, { target: 'offscreen', type: 'now' });
  assert.deepEqual(calls, ['first', 'second']);
  assert.deepEqual(sent, [{ kind: 'ai', token: 0, res: { ok: true } }]);

  calls.length = 0;
  w.__vxAi(7, { target: 'offscreen', type: 'later' });
  assert.deepEqual(calls, ['first']);
  assert.equal(sent.length, 1);
  later({ verdict: 'safe' });
  later({ verdict: 'unsafe' });
  assert.deepEqual(sent[1], { kind: 'ai', token: 7, res: { verdict: 'safe' } });
  assert.equal(sent.length, 2);
  assert.deepEqual(senders, ['{}', '{}']);
});

test('nobody answering, a throwing listener or an undefined answer all give null', () => {
  const { w, sent } = loadBridge();
  w.__vxAi(1, { target: 'offscreen', type: 'classify' });
  assert.deepEqual(sent.pop(), { kind: 'ai', token: 1, res: null });
  w.chrome.runtime.onMessage.addListener(() => { throw new Error('boom'); });
  w.__vxAi(2, {});
  assert.deepEqual(sent.pop(), { kind: 'ai', token: 2, res: null });
  w.chrome.runtime.onMessage.addListener((m, s, reply) => { reply(undefined); });
  w.__vxAi(3, {});
  assert.deepEqual(sent.pop(), { kind: 'ai', token: 3, res: null });
});

test('load posts aiReady once; without a host channel nothing throws', () => {
  const { w, sent } = loadBridge();
  w.dispatchEvent(new w.Event('load'));
  assert.deepEqual(sent, [{ kind: 'aiReady' }]);
  const bare = loadBridge({ ipc: false });
  assert.doesNotThrow(() => bare.w.__vxAi(1, {}));
  assert.doesNotThrow(() => bare.w.dispatchEvent(new bare.w.Event('load')));
});
