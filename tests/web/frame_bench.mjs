// The page's speed in headless chromium, as figures beside their goals (no
// timed assertion): page start to the first frame, and keydown to frame
// with the CPU slowed 4x (Emulation.setCPUThrottlingRate), goal within one
// display refresh (16 ms). A key's time runs from its event's timestamp to
// the end of the drawing it causes (the page's marks qvu-key and
// qvu-frame), and to the next animation frame after that.
import {launch, serve, site, waitForText, skipUnlessBrowser} from './browser.mjs';

skipUnlessBrowser();

const Loads = 7, Keys = 60, RefreshMs = 16;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const ms = (value) => `${value.toFixed(1)} ms`;

const server = await serve(site);
const browser = await launch();

async function slowedPage(rate) {
  const page = await browser.newPage();
  await page.setViewport({width: 1000, height: 760});
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', {rate});
  return page;
}

for (const rate of [1, 4]) {
  const firstFrames = [];
  for (let i = 0; i < Loads; i++) {
    const page = await slowedPage(rate);
    await page.goto(server.url);
    await waitForText(page, 1, 1, '\xd5');
    firstFrames.push(await page.evaluate(() => performance.getEntriesByName('qvu-frame')[0].startTime));
    await page.close();
  }
  console.log(`page start to first frame, CPU x${rate}: median ${ms(median(firstFrames))}, ` +
              `slowest ${ms(Math.max(...firstFrames))} (${Loads} loads)`);
}

{
  const page = await slowedPage(4);
  await page.goto(server.url);
  await waitForText(page, 1, 1, '\xd5');
  await page.focus('#screen');
  // The animation frames, to see in which one a key's drawing is shown.
  await page.evaluate(() => {
    window.benchFrames = [];
    const tick = (time) => {
      window.benchFrames.push(time);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  // Up and Down in the main menu's window: each moves the highlight.
  for (let i = 0; i < Keys; i++) {
    await page.keyboard.press(i % 2 ? 'ArrowDown' : 'ArrowUp');
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  }
  const {keys, frames, shown} = await page.evaluate(() => ({
    keys: performance.getEntriesByName('qvu-key').map((entry) => entry.startTime),
    frames: performance.getEntriesByName('qvu-frame').map((entry) => entry.startTime),
    shown: window.benchFrames,
  }));
  const drawn = [], displayed = [];
  for (const key of keys) {
    const frame = frames.find((time) => time >= key);
    const next = frame === undefined ? undefined : shown.find((time) => time >= frame);
    if (frame !== undefined) drawn.push(frame - key);
    if (next !== undefined) displayed.push(next - key);
  }
  console.log(`keydown to frame drawn, CPU x4: median ${ms(median(drawn))}, 95th percentile ` +
              `${ms(percentile(drawn, 0.95))}, slowest ${ms(Math.max(...drawn))} (${drawn.length} keys; ` +
              `goal: within ${RefreshMs} ms)`);
  console.log(`keydown to the animation frame that shows it, CPU x4: median ${ms(median(displayed))}, ` +
              `95th percentile ${ms(percentile(displayed, 0.95))} (goal: within ${RefreshMs} ms)`);
  await page.close();
}

await browser.close();
server.close();
