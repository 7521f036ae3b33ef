// One interface event measured in the page itself, the same way in the window
// and in a browser on the development server: a click on the side bar that
// opens the catalogue or the stocks screen, timed from the click to the page
// patched with the opened module. __NOMBRE__ clicks, alternately on both,
// __PAUSE__ ms apart (a user reading the screen before the next click).
// Evaluated as one expression; gives the durations in ms as a JSON text.
(async () => {
  const nombre = __NOMBRE__, pause = __PAUSE__;
  const ouvert = (id) => document.querySelector(`[data-module-ouvert="${id}"]`);
  const attendre = (id) => new Promise((resolve) => {
    if (ouvert(id)) { resolve(); return; }
    const o = new MutationObserver(() => { if (ouvert(id)) { o.disconnect(); resolve(); } });
    o.observe(document.body, { subtree: true, childList: true, attributes: true });
  });
  const durees = [];
  for (let i = 0; i < nombre; i++) {
    const id = i % 2 ? 'stocks' : 'catalogue';
    await new Promise((r) => setTimeout(r, pause));
    const debut = performance.now();
    document.querySelector(`[data-module="${id}"]`).click();
    await attendre(id);
    durees.push(Math.round((performance.now() - debut) * 100) / 100);
  }
  return JSON.stringify(durees);
})()
