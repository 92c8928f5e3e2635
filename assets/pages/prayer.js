/* Prayer times for a day and a place by the usual astronomical method: the sun's position
 * from a low-precision solar model (good to about a minute), the hour angle at which the
 * sun stands a given angle below the horizon, and the shadow rule for Asr.
 *
 * The module keeps no state and touches no page, so the frame, the new tab page, the
 * settings page and the script tests all use the same code. It never throws: a place or a
 * day that cannot be read gives null, which callers show as "set your location" rather than
 * as times for some other place. */
(function (root) {
  'use strict';

  // Fajr and Isha are the sun's depression below the horizon in degrees; `ishaMin` puts Isha
  // that many minutes after Maghrib; `maghrib` is a depression angle used instead of sunset.
  // `adjust` is the precaution margin in minutes that an authority adds to the astronomical
  // times of its own timetable; without it a user who picks that authority would see Maghrib
  // up to seven minutes before the call to prayer of every mosque around them.
  const METHODS = deepFreeze({
    mwl: { name: 'Muslim World League', fajr: 18, isha: 17 },
    isna: { name: 'ISNA (North America)', fajr: 15, isha: 15 },
    egypt: { name: 'Egyptian General Authority of Survey', fajr: 19.5, isha: 17.5 },
    makkah: { name: 'Umm al-Qura University, Makkah', fajr: 18.5, ishaMin: 90 },
    karachi: { name: 'University of Islamic Sciences, Karachi', fajr: 18, isha: 18 },
    tehran: { name: 'Institute of Geophysics, Tehran', fajr: 17.7, isha: 14, maghrib: 4.5 },
    // Kemenag's ihtiyat: about two minutes after each time and before sunrise, rounded up to the
    // minute; its published tables come out three minutes after noon and sunset.
    jakarta: { name: 'Kemenag (Indonesia)', fajr: 20, isha: 18, adjust: { fajr: 2, sunrise: -2, dhuhr: 3, asr: 2, maghrib: 3, isha: 2 } },
    // Diyanet's temkin, as in its published imsakiye.
    turkey: { name: 'Diyanet (Turkey)', fajr: 18, isha: 17, adjust: { sunrise: -7, dhuhr: 5, asr: 4, maghrib: 7 } },
    gulf: { name: 'Gulf Region', fajr: 19.5, ishaMin: 90 },
    dubai: { name: 'Dubai (GAIAE)', fajr: 18.2, isha: 18.2 },
  });

  const ORDER = Object.freeze(['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha']);
  const PRAYERS = Object.freeze(['fajr', 'dhuhr', 'asr', 'maghrib', 'isha']);
  // Names in the order of ORDER; each list can also be read by key (NAMES.asr is 'Asr').
  const NAMES = keyed(['Fajr', 'Sunrise', 'Dhuhr', 'Asr', 'Maghrib', 'Isha']);
  const NAMES_AR = keyed(['الفجر', 'الشروق', 'الظهر', 'العصر', 'المغرب', 'العشاء']);

  // The upper limb of the sun touches the horizon at 0.833° below it once refraction is counted.
  const RISE_SET = 0.833;
  // First guesses, in hours, for the times that are then refined against the sun's position.
  const GUESS = { fajr: 5, sunrise: 6, dhuhr: 12, asr: 13, sunset: 18, maghrib: 18, isha: 18 };

  function keyed(list) {
    ORDER.forEach((k, i) => Object.defineProperty(list, k, { value: list[i], enumerable: false }));
    return Object.freeze(list);
  }

  function deepFreeze(o) {
    for (const v of Object.values(o)) if (v && typeof v === 'object') deepFreeze(v);
    return Object.freeze(o);
  }

  const RAD = Math.PI / 180;
  const sin = (d) => Math.sin(d * RAD);
  const cos = (d) => Math.cos(d * RAD);
  const tan = (d) => Math.tan(d * RAD);
  const asin = (x) => Math.asin(x) / RAD;
  const acos = (x) => Math.acos(x) / RAD;
  const atan2 = (y, x) => Math.atan2(y, x) / RAD;
  const acot = (x) => Math.atan(1 / x) / RAD;
  const fix = (a, b) => { const r = a - b * Math.floor(a / b); return r < 0 ? r + b : r; };
  const has = (x) => typeof x === 'number' && isFinite(x);

  /* A coordinate as the settings hold it: a number, or text that is a number. Empty values,
   * booleans and anything that does not read as a finite number are not coordinates. */
  function coordinate(v) {
    if (typeof v === 'number') return isFinite(v) ? v : null;
    if (typeof v !== 'string' || !v.trim()) return null;
    const n = Number(v.trim());
    return isFinite(n) ? n : null;
  }

  /* The place as numbers, or null when it is not a place on Earth (a latitude beyond ±90 or a
   * longitude beyond ±180 is a typing mistake, not somewhere the times could be shown for). */
  function place(lat, lng) {
    const a = coordinate(lat);
    const b = coordinate(lng);
    if (a === null || b === null || Math.abs(a) > 90 || Math.abs(b) > 180) return null;
    return { lat: a, lng: b };
  }

  function methodOf(key) {
    return typeof key === 'string' && Object.prototype.hasOwnProperty.call(METHODS, key) ? METHODS[key] : METHODS.mwl;
  }

  function julian(y, m, d) {
    if (m <= 2) { y -= 1; m += 12; }
    const A = Math.floor(y / 100);
    const B = 2 - A + Math.floor(A / 4);
    return Math.floor(365.25 * (y + 4716)) + Math.floor(30.6001 * (m + 1)) + d + B - 1524.5;
  }

  function sunPosition(jd) {
    const D = jd - 2451545.0;
    const g = fix(357.529 + 0.98560028 * D, 360);
    const q = fix(280.459 + 0.98564736 * D, 360);
    const L = fix(q + 1.915 * sin(g) + 0.020 * sin(2 * g), 360);
    const e = 23.439 - 0.00000036 * D;
    const ra = atan2(cos(e) * sin(L), cos(L)) / 15;
    return { declination: asin(sin(e) * sin(L)), equation: q / 15 - fix(ra, 24) };
  }

  /* The solar day of one place and calendar day: every time is in hours of local mean time,
   * the sun being taken at the day fraction t of the previous estimate. */
  function solarDay(jDate, lat) {
    const midDay = (t) => fix(12 - sunPosition(jDate + t).equation, 24);
    // Hours from noon at which the sun is `angle` degrees below the horizon; NaN when it never is.
    const angleTime = (angle, t, dir) => {
      const decl = sunPosition(jDate + t).declination;
      const v = (-sin(angle) - sin(decl) * sin(lat)) / (cos(decl) * cos(lat));
      if (!(v >= -1 && v <= 1)) return NaN;
      return midDay(t) + dir * acos(v) / 15;
    };
    // While the noon sun stays below the horizon (the polar night) nothing casts a shadow, so
    // there is no Asr; the shadow formula would otherwise give a time minutes after noon.
    const asrTime = (factor, t) => {
      const decl = sunPosition(jDate + t).declination;
      const zenith = Math.abs(lat - decl);
      if (zenith >= 90) return NaN;
      return angleTime(-acot(factor + tan(zenith)), t, 1);
    };
    return { midDay, angleTime, asrTime };
  }

  function computeSolar(jDate, lat, method, factor) {
    const sd = solarDay(jDate, lat);
    let t = {};
    for (let pass = 0; pass < 2; pass++) {
      const at = (k) => (has(t[k]) ? t[k] : GUESS[k]) / 24;
      t = {
        fajr: sd.angleTime(method.fajr, at('fajr'), -1),
        sunrise: sd.angleTime(RISE_SET, at('sunrise'), -1),
        dhuhr: sd.midDay(at('dhuhr')),
        asr: sd.asrTime(factor, at('asr')),
        sunset: sd.angleTime(RISE_SET, at('sunset'), 1),
        maghrib: has(method.maghrib) ? sd.angleTime(method.maghrib, at('maghrib'), 1) : NaN,
        isha: has(method.isha) ? sd.angleTime(method.isha, at('isha'), 1) : NaN,
      };
    }
    return t;
  }

  /* Fills the times the sun gave none for. During polar day or night sunrise and sunset stand
   * six hours either side of noon. Twilight times that do not exist, or that fall deep into a
   * short summer night, are limited to a share of the night given by their angle. */
  function fillGaps(t, method) {
    if (!has(t.sunrise)) t.sunrise = t.dhuhr - 6;
    if (!has(t.sunset)) t.sunset = t.dhuhr + 6;
    // Asr is always before a real sunset; only a stand-in sunset can come first (the midnight
    // sun with the Hanafi shadow), and Asr then may not fall after Maghrib.
    if (!has(t.asr) || t.asr >= t.sunset) t.asr = (t.dhuhr + t.sunset) / 2;
    const night = fix(t.sunrise - t.sunset, 24);
    const share = (angle) => (angle / 60) * night;
    const fajrMax = share(method.fajr);
    if (!has(t.fajr) || fix(t.sunrise - t.fajr, 24) > fajrMax) t.fajr = t.sunrise - fajrMax;
    if (has(method.maghrib)) {
      const most = share(method.maghrib);
      if (!has(t.maghrib) || fix(t.maghrib - t.sunset, 24) > most) t.maghrib = t.sunset + most;
    } else {
      t.maghrib = t.sunset;
    }
    if (has(method.ishaMin)) {
      t.isha = t.maghrib + method.ishaMin / 60;
    } else {
      const most = share(method.isha);
      if (!has(t.isha) || fix(t.isha - t.sunset, 24) > most) t.isha = t.sunset + most;
    }
    return t;
  }

  function dayOf(date) {
    let d = date;
    if (d === undefined || d === null) d = new Date();
    else if (typeof d === 'number') d = new Date(d);
    if (!d || typeof d.getTime !== 'function' || !isFinite(d.getTime())) return null;
    return { y: d.getFullYear(), m: d.getMonth() + 1, d: d.getDate() };
  }

  function localOffset(day) {
    return -new Date(day.y, day.m - 1, day.d, 12).getTimezoneOffset() / 60;
  }

  /* The six times of one calendar day as Dates on the minute, or null when the place or the
   * day cannot be read. `date` gives the day by its local year, month and day; the offset is
   * `tzOffsetHours`, else `opts.tzOffset`, else the local offset at noon of that day. */
  function times(date, lat, lng, opts, tzOffsetHours) {
    try {
      const p = place(lat, lng);
      const day = dayOf(date);
      if (!p || !day) return null;
      const o = opts && typeof opts === 'object' ? opts : {};
      const method = methodOf(o.method);
      const factor = o.asr === 'hanafi' ? 2 : 1;
      const tz = has(tzOffsetHours) ? tzOffsetHours : has(o.tzOffset) ? o.tzOffset : localOffset(day);
      const solar = computeSolar(julian(day.y, day.m, day.d) - p.lng / (15 * 24), p.lat, method, factor);
      const shift = tz - p.lng / 15;
      for (const k of Object.keys(solar)) solar[k] += shift;
      const t = fillGaps(solar, method);
      const adjust = method.adjust || {};
      const midnight = Date.UTC(day.y, day.m - 1, day.d);
      const out = {};
      for (const k of ORDER) out[k] = new Date(midnight + Math.round((t[k] - tz) * 60 + (adjust[k] || 0)) * 60000);
      return out;
    } catch (e) {
      return null;
    }
  }

  root.VXPrayer = Object.freeze({ METHODS, ORDER, PRAYERS, NAMES, NAMES_AR, times, place, methodOf });
})(typeof window !== 'undefined' ? window : globalThis);
