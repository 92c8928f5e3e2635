/* The page a tab shows in place of a site that could not be loaded. Everything it shows comes
 * from its own address: k, what went wrong, and u, the address that failed. It keeps nothing
 * and may ask the host for three things only: the theme and language, loading the failed
 * address again, and (for a bad certificate) opening it anyway. The host decides the last one
 * itself, behind the parent's PIN, so nothing on this page is trusted to allow anything. */
(function (root) {
  'use strict';
  const doc = root.document;
  const P = root.VXPage;
  const $ = (id) => doc.getElementById(id);
  const { t } = P;

  /* ---------- what each kind of failure says ---------- */

  const kind = (heading, message, sign) => Object.freeze({ heading, message, sign });

  const KINDS = Object.freeze({
    offline: kind('You are not connected to the internet',
      'This computer has no connection to the internet. Check the cable or the Wi-Fi, then try again.', 'offline'),
    name: kind('This site could not be found',
      'No site with this name could be found. Check the address for a typing mistake, or try again in a moment.', 'search'),
    refused: kind('The site refused to connect',
      'The site did not accept the connection. It may be down for a while; try again later.', 'plug'),
    timeout: kind('The site took too long to answer',
      'The site may be busy or the connection slow. Try again in a moment.', 'clock'),
    certificate: kind("This site's security certificate is not valid",
      'Someone may be pretending to be this site, or it is set up wrongly. A child cannot go on to it; a parent can open it anyway with the PIN.',
      'lock'),
    failed: kind('This page could not be opened',
      'Something went wrong while loading it. Try again, or go back to the page before.', 'alert'),
  });

  // Line drawings on a 24-unit square, stroked in the current colour. Fixed text, never data.
  const SIGNS = {
    offline: '<path d="M2 8.5a15 15 0 0 1 5-3M11 4.1a15 15 0 0 1 11 4.4M5 12a10 10 0 0 1 4-2.3M15.5 10a10 10 0 0 1 3.5 2M8.5 15.5a5 5 0 0 1 7 0"/><path d="M3 3l18 18"/><circle class="dot" cx="12" cy="19" r="1.2"/>',
    search: '<circle cx="10.5" cy="10.5" r="6.5"/><path d="m15.3 15.3 5.2 5.2M8.5 8.5l4 4M12.5 8.5l-4 4"/>',
    plug: '<path d="M9 3v5M15 3v5M6 8h12v3a6 6 0 0 1-12 0zM12 17v4"/><path d="M4 4l16 16"/>',
    clock: '<circle cx="12" cy="12" r="8.5"/><path d="M12 7.5V12l3 2"/>',
    lock: '<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5V7.5a4 4 0 0 1 7.6-1.7M12 14.5v2.5"/>',
    alert: '<path d="M12 3.5 21.5 20h-19z"/><path d="M12 10v4.5"/><circle class="dot" cx="12" cy="17.2" r="1.1"/>',
  };

  // What the status line says while an action runs or after it failed.
  const SAYS = Object.freeze({
    retrying: 'Trying again…',
    retryFailed: 'Could not try again. Open the address again from the address bar.',
    waitingPin: 'Waiting for the parent PIN…',
    trustFailed: 'The site could not be opened.',
  });

  /* ---------- the address of this page ---------- */

  function parse(search) {
    let params;
    try { params = new URLSearchParams(search || ''); } catch (e) { params = new URLSearchParams(); }
    const k = params.get('k');
    return {
      kind: k !== null && Object.prototype.hasOwnProperty.call(KINDS, k) ? k : 'failed',
      address: (params.get('u') || '').trim(),
    };
  }

  const here = parse(root.location.search);
  const row = KINDS[here.kind];
  doc.documentElement.dataset.kind = here.kind;

  /* ---------- drawing ---------- */

  $('sign').innerHTML = SIGNS[row.sign];
  if (here.address) {
    // Shown as text only: whatever the address holds never becomes markup.
    $('address').textContent = here.address;
    $('address').title = here.address;
    $('addressLine').hidden = false;
  }
  $('trust').hidden = here.kind !== 'certificate';
  $('back').hidden = !(root.history && root.history.length > 1);

  // The status line keeps the English of what it says, so a change of language repaints it.
  let status = '';
  function say(english, error) {
    status = english || '';
    $('status').classList.toggle('error', !!error);
    $('status').textContent = status ? t(status) : '';
  }

  P.paint(() => {
    $('heading').textContent = t(row.heading);
    $('message').textContent = t(row.message);
    doc.title = t(row.heading);
    if (status) $('status').textContent = t(status);
  });

  /* ---------- actions ---------- */

  // A host answer that carries its own words (a refusal, say) is shown as the host wrote it.
  const hostError = (r) => (r && typeof r === 'object' && typeof r.error === 'string' && r.error.trim() ? r.error.trim() : '');

  function act(button, cmd, busyText, failText) {
    button.disabled = true;
    say(busyText);
    return P.call(cmd).then((r) => {
      button.disabled = false;
      const error = hostError(r);
      if (error) {
        status = '';
        $('status').classList.add('error');
        $('status').textContent = error;
      } else if (r === false || (r && typeof r === 'object' && r.ok === false)) {
        say(failText, true);
      }
    }, () => {
      button.disabled = false;
      say(failText, true);
    });
  }

  $('retry').addEventListener('click', () => act($('retry'), 'retryLoad', SAYS.retrying, SAYS.retryFailed));
  // Offered for a certificate only; whether the site opens is the host's decision, behind the PIN.
  $('trust').addEventListener('click', () => {
    if (here.kind === 'certificate') act($('trust'), 'trustCertificate', SAYS.waitingPin, SAYS.trustFailed);
  });
  $('back').addEventListener('click', () => root.history.back());

  // The chrome hides the tab while it asks for the PIN; when the tab shows again with this page
  // still in it, the question was dismissed, and the page no longer says it waits.
  doc.addEventListener('visibilitychange', () => {
    if (!doc.hidden && status === SAYS.waitingPin) say('');
  });

  P.follow();

  root.VXNetError = { KINDS, SIGNS, SAYS, parse, here };
})(window);
