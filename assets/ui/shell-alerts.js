/* Prayer alerts and prayer pauses need a place on Earth to work out the times from. A place
 * the settings cannot give (no numbers, a latitude beyond ±90, a longitude beyond ±180) gives
 * no times at all rather than the times of somewhere else, so the frame says what is missing
 * instead of staying silent at every prayer. */
(function (root) {
  'use strict';

  const PLACE_NOTE = 'Set your location in Settings to get prayer alerts and prayer pauses.';

  function placeSet(settings) {
    const p = ((settings || {}).prayer) || {};
    if (typeof p.lat !== 'number' || typeof p.lng !== 'number') return false;
    const P = root.VXPrayer;
    if (P && typeof P.place === 'function') return !!P.place(p.lat, p.lng);
    return isFinite(p.lat) && isFinite(p.lng) && Math.abs(p.lat) <= 90 && Math.abs(p.lng) <= 180;
  }

  // The note the protection panel shows, or '' when there is nothing to say.
  function placeNote(settings) {
    const s = settings || {};
    if (!s.prayerAlerts && !s.salahPause) return '';
    return placeSet(s) ? '' : PLACE_NOTE;
  }

  root.VXShellAlerts = Object.freeze({ placeSet, placeNote, PLACE_NOTE });
})(typeof window !== 'undefined' ? window : globalThis);
