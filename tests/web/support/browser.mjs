// Debian's Chromium, headless, driven by playwright-core: nothing here downloads a browser.
// The executable: LUMIVAR_CHROMIUM, else "chromium" on PATH, else /usr/bin/chromium.
// Playwright passes --no-sandbox itself where the sandbox cannot run (as root).
import { accessSync, constants } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

export function chromium_path() {
  if (process.env.LUMIVAR_CHROMIUM) return process.env.LUMIVAR_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    if (!dir) continue;
    const candidate = path.join(dir, 'chromium');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  return '/usr/bin/chromium';
}

export async function launch_browser() {
  return chromium.launch({ executablePath: chromium_path(), headless: true });
}
