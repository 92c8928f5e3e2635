// Injected by bench-ai --throttle: measures, in the AI view itself, how often timers and
// animation frames run while the view is never shown, right away and again after a wait
// (the engine throttles hidden pages only after they have been hidden for a while).
window.VXThrottleProbe = async function () {
  const count = (ms) => new Promise((resolve) => {
    let zero = 0, tick = 0, frames = 0, done = false;
    const t0 = performance.now();
    const chain = () => { if (done) return; zero++; setTimeout(chain, 0); };
    chain();
    const iv = setInterval(() => { tick++; }, 10);
    const raf = () => { if (done) return; frames++; requestAnimationFrame(raf); };
    requestAnimationFrame(raf);
    setTimeout(() => {
      done = true;
      clearInterval(iv);
      resolve({ ms: Math.round(performance.now() - t0), setTimeout0: zero, setInterval10: tick, animationFrames: frames });
    }, ms);
  });
  const first = await count(2000);
  await new Promise((r) => setTimeout(r, 12000));
  const later = await count(2000);
  window.ipc.postMessage(JSON.stringify({
    kind: 'throttle', visibilityState: document.visibilityState, hidden: document.hidden, first, later,
  }));
};
