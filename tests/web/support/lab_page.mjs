// The laboratory's page in a browser tab, driven as a user drives it: clicks at page pixels of
// the canvas wherever the page shows it (scaled by CSS, at any devicePixelRatio), keys, and
// the canvas read back with getImageData. The page's side of the contract: <canvas id="screen">
// of 890 x 820, window.lumivar_paints counting paints, body[data-state] "loading", "running",
// "ended".
import { HEIGHT, WIDTH, in_timing_cell } from './reference.mjs';

// A page of its own context; the first screen shown (state "running") before it returns.
// Options: deviceScaleFactor, serviceWorkers ("allow" or "block"), stub_print (window.print
// counts its calls in window.lumivar_test_prints instead of opening the dialog), time_paints
// (the time of each putImageData call, in ms, in window.lumivar_test_paint_times), wait (false:
// return at once after navigation).
export async function open_lab(browser, url, options = {}) {
  const context = await browser.newContext({
    viewport: { width: 1200, height: 1000 },
    deviceScaleFactor: options.deviceScaleFactor || 1,
    serviceWorkers: options.serviceWorkers || 'block',
    acceptDownloads: true,
  });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  if (options.time_paints)
    await page.addInitScript(() => {
      window.lumivar_test_paint_times = [];
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        const start = performance.now();
        put.apply(this, args);
        window.lumivar_test_paint_times.push(performance.now() - start);
      };
    });
  if (options.stub_print)
    await page.addInitScript(() => {
      window.lumivar_test_prints = 0;
      window.print = () => {
        window.lumivar_test_prints += 1;
      };
    });
  await page.goto(url);
  if (options.wait !== false) {
    await wait_for_state(page, 'running', problems);
    // Keys go where a user's would after looking at the program: to the canvas.
    await page.locator('#screen').focus();
  }
  return { context, page, problems };
}

export async function wait_for_state(page, state, problems = [], timeout = 20000) {
  try {
    await page.waitForFunction((s) => document.body && document.body.dataset.state === s, state, { timeout });
  } catch (error) {
    const now = await page.evaluate(() => document.body && document.body.dataset.state);
    throw new Error(`the page did not reach state "${state}" (it is "${now}")` +
                    (problems.length ? `; page errors: ${problems.join('; ')}` : ''));
  }
}

// Where page pixel (x, y) of the canvas is on the page, in CSS pixels: its centre.
export async function page_point(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x + ((x + 0.5) * box.width) / WIDTH, y: box.y + ((y + 0.5) * box.height) / HEIGHT };
}

export async function click_pixel(page, x, y, button = 'left') {
  const p = await page_point(page, x, y);
  await page.mouse.click(p.x, p.y, { button });
}

export async function paints(page) {
  return page.evaluate(() => window.lumivar_paints || 0);
}

// The canvas's pixels, RGBA rows, as a Buffer.
export async function read_canvas(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    let context = canvas.getContext('2d');
    if (!context) {
      const copy = new OffscreenCanvas(canvas.width, canvas.height);
      context = copy.getContext('2d');
      context.drawImage(canvas, 0, 0);
    }
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

// Differences between a canvas (RGBA) and a reference screen (BGRA), outside the timing cell:
// { count, first: {x, y, shown, expected} } with colours as 0xRRGGBB hex.
export function screen_differences(rgba, bgra, timing) {
  let count = 0;
  let first = null;
  if (rgba.length !== WIDTH * HEIGHT * 4) return { count: -1, first: `canvas of ${rgba.length} bytes` };
  for (let y = 0; y < HEIGHT; ++y)
    for (let x = 0; x < WIDTH; ++x) {
      if (in_timing_cell(timing, x, y)) continue;
      const i = (y * WIDTH + x) * 4;
      if (rgba[i] === bgra[i + 2] && rgba[i + 1] === bgra[i + 1] && rgba[i + 2] === bgra[i]) continue;
      if (count++ === 0) {
        const hex = (r, g, b) => ((r << 16) | (g << 8) | b).toString(16).padStart(6, '0');
        first = { x, y, shown: hex(rgba[i], rgba[i + 1], rgba[i + 2]), expected: hex(bgra[i + 2], bgra[i + 1], bgra[i]) };
      }
    }
  return { count, first };
}

// Waits until the canvas shows the reference screen (outside the timing cell), reading it after
// each paint; the differences of the last reading when it does not within the time.
export async function wait_for_screen(page, bgra, timing, timeout = 10000) {
  return (await wait_for_one_of(page, [bgra], timing, timeout)).differences;
}

// Waits until the canvas shows one of the screens: { index, differences } with index -1 and
// the differences from the first screen when none shows within the time.
export async function wait_for_one_of(page, screens, timing, timeout = 10000) {
  const until = Date.now() + timeout;
  for (;;) {
    const seen = await paints(page);
    const shown = await read_canvas(page);
    const differences = screens.map((bgra) => screen_differences(shown, bgra, timing));
    const index = differences.findIndex((d) => d.count === 0);
    if (index >= 0 || Date.now() > until) return { index, differences: differences[Math.max(index, 0)] };
    await page
      .waitForFunction((n) => (window.lumivar_paints || 0) > n, seen, { timeout: Math.max(1, until - Date.now()) })
      .catch(() => {});
  }
}

export function describe(differences) {
  if (differences.count === 0) return 'the same';
  if (differences.count < 0) return differences.first;
  const f = differences.first;
  return `${differences.count} pixels differ, the first at (${f.x}, ${f.y}): #${f.shown} shown, #${f.expected} expected`;
}
