#!/usr/bin/env node
// The conversion time that the web page shows, as a user reads it, and what a paint costs on
// the browser's thread: build/web served by scripts/serve-web, opened in Debian's headless
// Chromium (playwright-core from tests/web). Like bench_lab_shown_time on X11: the page is
// loaded several times for the first screen, then each model is clicked 10 times and each
// picture 3 times with a user's pause between clicks; after each click the menu column is
// awaited until it shows the click's choice (compared with the native headless screen), then
// the timing cell at (815, 795) is read off the canvas. The cells are looked up among every
// "%6.2f ms" text drawn in the program's font by the native build
// (lumivar_web_reference figures).
//
// Paints: the time of each canvas update on the browser's thread, from the page's own
// window.lumivar_paint_times (milliseconds per paint) when it keeps them, else of each call of
// the page's paint entry (lumivarShell.paint: the copy out of the program's memory and
// putImageData), else of each putImageData, measured by wrapping them. The conversion to RGBA
// runs on the window thread before and is not in these figures.
//
//   node bench/web_shown_time.mjs        (after make web and make build; npm ci in tests/web)
// LUMIVAR_BENCH_PAUSE_MS (300) sets the pause, LUMIVAR_BENCH_STARTS (10) the number of loads,
// LUMIVAR_CHROMIUM the browser. Figures in ms: medians and maxima per model, for the picture
// clicks, for the first screen and for the paints. The time from the navigation to the first
// screen ("load") and the size of the site's files, gzipped, are given too.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch_browser } from '../tests/web/support/browser.mjs';
import { click_pixel, open_lab, read_canvas } from '../tests/web/support/lab_page.mjs';
import {
  MODEL_ITEMS, MODEL_LABELS, PICTURE_ITEMS, WIDTH, reference, reference_program,
} from '../tests/web/support/reference.mjs';
import { SITE_DIR, start_server } from '../tests/web/support/site.mjs';

const PAUSE_MS = Number(process.env.LUMIVAR_BENCH_PAUSE_MS || 300);
const STARTS = Math.max(1, Number(process.env.LUMIVAR_BENCH_STARTS || 10));
// The menu column, as bench_lab_shown_time reads it.
const MENU = { x: 825, y: 15, width: WIDTH - 825, height: 280 - 15 };

function menu_matches(rgba, bgra) {
  for (let y = MENU.y; y < MENU.y + MENU.height; ++y)
    for (let x = MENU.x; x < MENU.x + MENU.width; ++x) {
      const i = (y * WIDTH + x) * 4;
      if (rgba[i] !== bgra[i + 2] || rgba[i + 1] !== bgra[i + 1] || rgba[i + 2] !== bgra[i]) return false;
    }
  return true;
}

function timing_cell(rgba, timing) {
  const cell = Buffer.alloc(timing.width * timing.height * 4);
  for (let y = 0; y < timing.height; ++y)
    rgba.copy(cell, y * timing.width * 4, ((timing.y + y) * WIDTH + timing.x) * 4,
              ((timing.y + y) * WIDTH + timing.x + timing.width) * 4);
  return cell;
}

// Polls gently until the menu shows the choice; the canvas then.
async function wait_for_menu(page, bgra) {
  const until = Date.now() + 10000;
  while (Date.now() < until) {
    const shown = await read_canvas(page);
    if (menu_matches(shown, bgra)) return shown;
    await page.waitForTimeout(2);
  }
  throw new Error('the menu never showed the choice');
}

const median = (v) => {
  if (!v.length) return NaN;
  const s = [...v].sort((a, b) => a - b);
  const n = s.length;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};
const maximum = (v) => (v.length ? Math.max(...v) : NaN);

function report(name, values, digits = 2) {
  const list = values.map((v) => v.toFixed(digits)).join(' ');
  console.log(`${name.padEnd(14)} median ${median(values).toFixed(digits).padStart(6)} ms  ` +
              `max ${maximum(values).toFixed(digits).padStart(6)} ms  (${values.length}: ${list})`);
}

async function main() {
  const r = reference();
  const server = await start_server();
  const browser = await launch_browser();
  const cells = [];   // [label, cell]
  const loads = [];   // ms from the navigation to the first screen
  const paints = [];
  try {
    for (let start = 0; start < STARTS; ++start) {
      const lab = await open_lab(browser, server.url, { time_paints: true, wait: false });
      const page = lab.page;
      const first = await wait_for_menu(page, r.first);
      loads.push(await page.evaluate(() => performance.now()));  // since the navigation began
      cells.push(['first', timing_cell(first, r.timing)]);
      if (start + 1 < STARTS) {
        await lab.context.close();
        continue;
      }
      // The last load goes on to the clicks: every click changes the menu, so the new figure
      // is on the canvas once the menu shows the click's choice.
      // The whole of a paint on the browser's thread where the page names it (the copy out of
      // the program's memory and putImageData); putImageData alone otherwise.
      const paint_source = await page.evaluate(() => {
        window.lumivar_test_paint_times.length = 0;
        if (window.lumivar_paint_times) return 'the page';
        const shell = window.lumivarShell;
        if (!shell || typeof shell.paint !== 'function') return 'putImageData';
        const paint = shell.paint;
        const times = [];
        shell.paint = function (...args) {
          const start = performance.now();
          paint.apply(this, args);
          times.push(performance.now() - start);
        };
        window.lumivar_test_paint_times = times;
        return 'lumivarShell.paint';
      });
      for (let round = 0; round < 10; ++round)
        for (let k = 1; k <= 4; ++k) {
          const m = k % 4;
          await page.waitForTimeout(PAUSE_MS);
          await click_pixel(page, MODEL_ITEMS[m].x + 2, MODEL_ITEMS[m].y + 2);
          cells.push([MODEL_LABELS[m].trim(), timing_cell(await wait_for_menu(page, r.screen(1, m)), r.timing)]);
        }
      for (let round = 0; round < 3; ++round)
        for (let k = 1; k <= 3; ++k) {
          const p = k % 3;
          await page.waitForTimeout(PAUSE_MS);
          await click_pixel(page, PICTURE_ITEMS[p].x + 2, PICTURE_ITEMS[p].y + 2);
          cells.push(['picture', timing_cell(await wait_for_menu(page, r.screen(p + 1, 0)), r.timing)]);
        }
      paints.push(...(await page.evaluate(() => window.lumivar_paint_times || window.lumivar_test_paint_times)));
      paints.source = paint_source;
      await lab.context.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }

  const folder = mkdtempSync(path.join(os.tmpdir(), 'lumivar-web-bench-'));
  const file = path.join(folder, 'cells.rgba');
  writeFileSync(file, Buffer.concat(cells.map(([, c]) => c)));
  const figures = execFileSync(reference_program(), ['figures', file], { encoding: 'utf8' }).trim().split('\n');
  rmSync(folder, { recursive: true, force: true });
  const by_label = new Map();
  cells.forEach(([label], i) => {
    if (figures[i] === '?') throw new Error(`the timing text of a ${label} screen is no figure below 100 ms`);
    if (!by_label.has(label)) by_label.set(label, []);
    by_label.get(label).push(Number(figures[i]));
  });

  console.log(`web shown time (Chromium, ${STARTS} loads, pause ${PAUSE_MS} ms)`);
  for (const label of ['first', 'RGB', 'HSL', 'HSV', 'CMY', 'picture']) report(label, by_label.get(label) || []);
  const clicks = [...by_label.entries()].filter(([l]) => l !== 'first').flatMap(([, v]) => v);
  report('all clicks', clicks);
  report('load', loads, 0);
  report(`paint (${paints.source})`, paints, 3);

  // What a visit downloads: every file of the site, each gzipped as a server would send it.
  let plain = 0;
  let gzipped = 0;
  for (const name of readdirSync(SITE_DIR)) {
    const file = path.join(SITE_DIR, name);
    if (!statSync(file).isFile()) continue;
    const bytes = readFileSync(file);
    plain += bytes.length;
    gzipped += gzipSync(bytes, { level: 9 }).length;
  }
  console.log(`site           ${(plain / 1e6).toFixed(2)} MB, ${(gzipped / 1e6).toFixed(2)} MB gzipped`);
}

main().catch((error) => {
  console.error(`web_shown_time: ${error.message}`);
  process.exit(1);
});
