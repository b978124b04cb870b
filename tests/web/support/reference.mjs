// What the page must show and save, from the native build: the laboratory on the headless
// backend (lumivar_web_reference, tests/web/reference_screens.cpp), run on the site's own three
// pictures. Screens as 890 x 820 BGRA rows; the timing cell, which differs between runs, is
// left out of every comparison.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { BUILD_DIR, SITE_DIR } from './site.mjs';

export const WIDTH = 890;
export const HEIGHT = 820;
export const MODEL_NAMES = ['rgb', 'hsl', 'hsv', 'cmy'];
export const MODEL_LABELS = [' RGB ', ' HSL ', ' HSV ', ' CMY '];
// Where the laboratory's menu items stand (lab/lab_state.h); a click 2 pixels inside hits them.
export const MODEL_ITEMS = [{ x: 830, y: 20 }, { x: 830, y: 50 }, { x: 830, y: 80 }, { x: 830, y: 110 }];
export const PICTURE_ITEMS = [{ x: 825, y: 200 }, { x: 825, y: 230 }, { x: 825, y: 260 }];

export function reference_program() {
  return path.join(BUILD_DIR, 'tests', 'lumivar_web_reference');
}

let made = null;

// { folder, timing: {x, y, width, height}, first: Buffer, saved: Buffer, screen(picture, model) }
export function reference() {
  if (made) return made;
  const program = reference_program();
  if (!existsSync(program)) throw new Error(`no ${program}: "make build" builds it`);
  const folder = mkdtempSync(path.join(os.tmpdir(), 'lumivar-web-reference-'));
  const pictures = path.join(folder, 'pictures');
  mkdirSync(pictures);
  for (const name of ['image01.bmp', 'image02.bmp', 'image03.bmp'])
    copyFileSync(path.join(SITE_DIR, name), path.join(pictures, name));
  const out = path.join(folder, 'screens');
  execFileSync(program, ['screens', pictures, out], { stdio: ['ignore', 'ignore', 'inherit'] });
  const listing = JSON.parse(readFileSync(path.join(out, 'screens.json'), 'utf8'));
  const cache = new Map();
  const read = (name) => {
    if (!cache.has(name)) cache.set(name, readFileSync(path.join(out, name)));
    return cache.get(name);
  };
  made = {
    folder,
    timing: listing.timing,
    first: read(listing.first),
    saved: read(listing.saved),
    screen(picture, model) {
      const entry = listing.screens.find((s) => s.picture === picture && s.model === model);
      if (!entry) throw new Error(`no reference screen for picture ${picture}, model ${model}`);
      return read(entry.file);
    },
  };
  process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
  return made;
}

export function in_timing_cell(timing, x, y) {
  return x >= timing.x && x < timing.x + timing.width && y >= timing.y && y < timing.y + timing.height;
}

// The bytes of a saved 24-bit BMP of the (width+1) x (height+1) copy that hold the timing cell.
export function bmp_timing_bytes(timing, bmp) {
  const width = bmp.readInt32LE(18);
  const height = bmp.readInt32LE(22);
  const offset = bmp.readUInt32LE(10);
  const row_bytes = Math.floor((24 * width + 31) / 32) * 4;
  const masked = new Set();
  for (let y = timing.y; y < timing.y + timing.height; ++y) {
    const row = offset + (height - 1 - y) * row_bytes;
    for (let x = timing.x; x < timing.x + timing.width; ++x)
      for (let c = 0; c < 3; ++c) masked.add(row + x * 3 + c);
  }
  return masked;
}
