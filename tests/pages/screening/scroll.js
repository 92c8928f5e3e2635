// The page's own script on scroll200.html: scrolls through the page in animation frames
// and reports the longest gap between frames and between tasks, which is where a slow
// screening script would show.
'use strict';
window.__scrollTest = (ms) => new Promise((resolve) => {
  const end = document.documentElement.scrollHeight - innerHeight;
  const t0 = performance.now();
  let last = t0;
  let worst = 0;
  let over100 = 0;
  let frames = 0;
  let lastTask = t0;
  let worstTask = 0;
  let running = true;
  (function taskProbe() {
    const t = performance.now();
    worstTask = Math.max(worstTask, t - lastTask);
    lastTask = t;
    if (running) setTimeout(taskProbe, 0);
  })();
  function frame(t) {
    const gap = t - last;
    last = t;
    frames++;
    if (frames > 2) {
      worst = Math.max(worst, gap);
      if (gap > 100) over100++;
    }
    const p = Math.min(1, (t - t0) / ms);
    window.scrollTo(0, end * p);
    if (p < 1) requestAnimationFrame(frame);
    else {
      running = false;
      resolve({ frames, worst: Math.round(worst), over100, worstTask: Math.round(worstTask), fps: Math.round(frames / (ms / 1000)) });
    }
  }
  requestAnimationFrame(frame);
});
