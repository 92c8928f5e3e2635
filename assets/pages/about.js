/* The about page: a fixed presentation of the browser. It asks the host only for the theme and
 * language and for the version; without an answer it keeps its defaults and never complains. */
(function (root) {
  'use strict';
  const P = root.VXPage;
  const version = root.document.getElementById('version');

  P.follow();
  const ready = P.call('getInfo').then((info) => {
    const v = info && typeof info === 'object' && typeof info.version === 'string' ? info.version.trim() : '';
    if (v) version.textContent = v;
  }, () => { /* the dash stays */ });

  root.VXAbout = { ready };
})(window);
