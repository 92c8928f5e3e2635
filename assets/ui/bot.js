/* The product mark: a lowercase "h" whose stem is a slender flame and whose arch ends in a
 * flicked tail, drawn in the current text colour. The ringed variant is the AI persona; its
 * state is a class on the element (idle, busy, boot, off). Gradient ids must be unique per
 * drawing because several marks share one document. */
(function (root) {
  'use strict';
  const doc = root.document;
  let counter = 0;

  const STEM = 'M31.5 88C29.6 70 29.2 52 31 36C32.6 22.5 36.4 13.5 41.5 7.5C40.2 15 40.3 22 41.6 29.5' +
    'C43 38 43.6 48 43.3 60C43.1 70 42.6 79 42.1 88Z';
  const ARCH = 'M42.4 60.5C46.2 49.4 53.6 42.6 62 42.6C71.6 42.6 76.2 49.4 76.2 59.6V75.2C76.2 80.6 78.3 83.6 83.4 84.6' +
    'C80.6 88.8 74.2 90.2 69.8 87.2C66.7 85.1 65.4 81.6 65.4 76.6V61.2C65.4 55.2 63.2 52.2 58.8 52.2' +
    'C53.2 52.2 48 57 44 65Z';

  function ids(uid) {
    counter += 1;
    const base = 'vxm-' + String(uid || 'm').replace(/[^A-Za-z0-9_-]/g, '') + '-' + counter;
    return { stem: base + '-s', arch: base + '-a' };
  }

  function letter(id) {
    // The shading layers are transparent unless the mark is drawn large (class vx-mark-large).
    return '<defs>' +
      '<linearGradient id="' + id.stem + '" x1="0" y1="0" x2="1" y2="0">' +
      '<stop offset="0" stop-color="#000" stop-opacity=".28"/><stop offset=".55" stop-color="#000" stop-opacity="0"/>' +
      '<stop offset="1" stop-color="#fff" stop-opacity=".22"/></linearGradient>' +
      '<linearGradient id="' + id.arch + '" x1="0" y1="0" x2="0" y2="1">' +
      '<stop offset="0" stop-color="#fff" stop-opacity=".22"/><stop offset=".6" stop-color="#000" stop-opacity="0"/>' +
      '<stop offset="1" stop-color="#000" stop-opacity=".3"/></linearGradient></defs>' +
      '<path class="vx-mark-stem" d="' + STEM + '" fill="currentColor"/>' +
      '<path class="vx-mark-arch" d="' + ARCH + '" fill="currentColor"/>' +
      '<path class="vx-shade" d="' + STEM + '" fill="url(#' + id.stem + ')"/>' +
      '<path class="vx-shade" d="' + ARCH + '" fill="url(#' + id.arch + ')"/>';
  }

  function mark(uid) {
    return '<svg class="vx-mark" viewBox="0 0 100 100" aria-hidden="true" focusable="false">' + letter(ids(uid)) + '</svg>';
  }

  function svg(uid) {
    return '<svg class="vx-mark vx-bot" viewBox="0 0 100 100" aria-hidden="true" focusable="false">' +
      '<circle class="vx-bot-ring" cx="50" cy="50" r="49" fill="none" stroke="currentColor" stroke-width="3"/>' +
      '<circle class="vx-bot-scan" cx="50" cy="50" r="49" fill="none" stroke="currentColor" stroke-width="3" ' +
      'stroke-linecap="round" pathLength="100" stroke-dasharray="22 78"/>' +
      '<g transform="translate(50 50) scale(.8) translate(-50 -50)">' + letter(ids(uid)) + '</g></svg>';
  }

  function fill(scope) {
    const els = (scope || doc).querySelectorAll('[data-mark]:not([data-mark-done])');
    els.forEach((el, i) => {
      const live = el.getAttribute('data-mark') === 'live';
      el.innerHTML = live ? svg('f' + i) : mark('f' + i);
      el.setAttribute('data-mark-done', '');
      if (live) el.classList.add('bot', 'idle');
      const size = Math.max(el.offsetWidth || 0, el.offsetHeight || 0);
      if (size >= 64) el.classList.add('vx-mark-large');
    });
  }

  root.VXBot = { svg, mark, fill };
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', () => fill());
  else fill();
})(window);
