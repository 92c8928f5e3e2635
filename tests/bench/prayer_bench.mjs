// Benchmark of what the new tab page and the frame compute on every load and every 30-60 s:
// a day's prayer times (the frame asks for three days), a month of them, and the Hijri
// look-ups behind the Ramadan and calendar cards. Run: node tests/bench/prayer_bench.mjs
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const pages = new URL('../../assets/pages/', import.meta.url);
vm.runInThisContext(readFileSync(new URL('prayer.js', pages), 'utf8'));
vm.runInThisContext(readFileSync(new URL('worship.js', pages), 'utf8'));
const P = globalThis.VXPrayer;
const W = globalThis.VXWorship;

function bench(name, fn, minMs = 300) {
  for (let i = 0; i < 500; i++) fn(i);
  let n = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  while (elapsed < minMs) {
    for (let i = 0; i < 50; i++) fn(n++);
    elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  }
  const us = (elapsed * 1000) / n;
  console.log(name.padEnd(48) + us.toFixed(2).padStart(10) + ' µs/op');
  return us;
}

const day = (i) => new Date(2026, 0, 1 + (i % 365), 12);
bench('times, one day (London, mwl)', (i) => P.times(day(i), 51.5074, -0.1278, { method: 'mwl' }, 0));
bench('times, one day (Tromsø, polar rules)', (i) => P.times(day(i), 69.6492, 18.9553, { method: 'isna', asr: 'hanafi' }, 1));
bench('times, a month of days', (i) => { for (let d = 0; d < 30; d++) P.times(day(i + d), 23.8103, 90.4125, { method: 'karachi' }, 6); });
bench('hijriParts', (i) => W.hijriParts(day(i)));
const skip = bench('daysUntilRamadan (just after Ramadan: worst case)', () => W.daysUntilRamadan(new Date(2026, 2, 20, 12)));
const walk = bench('  the same by a day-by-day walk', () => {
  for (let i = 1; i <= 400; i++) if (W.hijriParts(new Date(2026, 2, 20 + i, 12)).month === 9) return i;
  return null;
});
console.log('  skipping the days that cannot be in Ramadan is ' + (walk / skip).toFixed(0) + '× faster');
bench('nextIslamicEvents (3)', (i) => W.nextIslamicEvents(day(i)));
bench('qiblaBearing', (i) => W.qiblaBearing(51.5 + (i % 10), -0.1));
