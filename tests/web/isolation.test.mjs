// Cross-origin isolation. Served without the two headers, the page installs its own service
// worker that adds them and reloads once; where that cannot work it says in #no-isolation what
// is wrong and what to do, instead of staying blank.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { launch_browser } from './support/browser.mjs';
import { open_lab, wait_for_state } from './support/lab_page.mjs';
import { SITE_DIR, start_server } from './support/site.mjs';

let browser;
let plain;     // without the headers
let isolated;  // with them
before(async () => {
  browser = await launch_browser();
  plain = await start_server({ isolation: false });
  isolated = await start_server();
});
after(async () => {
  await browser?.close();
  await plain?.stop();
  await isolated?.stop();
});

async function message_of(page) {
  const box = page.locator('#no-isolation');
  await box.waitFor({ state: 'visible', timeout: 15000 });
  return box.innerText();
}

function assert_tells_what_to_do(text) {
  assert.match(text, /Lumivar cannot start/);
  assert.match(text, /Cross-Origin-Opener-Policy: same-origin/);
  assert.match(text, /Cross-Origin-Embedder-Policy: require-corp/);
  assert.match(text, /make serve-web/);
}

test('with the headers the page is isolated at once and installs no worker', async () => {
  const lab = await open_lab(browser, isolated.url);
  try {
    assert.equal(await lab.page.evaluate(() => self.crossOriginIsolated), true);
    assert.equal(await lab.page.locator('#no-isolation').isVisible(), false);
    const workers = await lab.page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length);
    assert.equal(workers, 0);
  } finally {
    await lab.context.close();
  }
});

test('without the headers and without service workers the page says what is wrong', async () => {
  const lab = await open_lab(browser, plain.url, { serviceWorkers: 'block', wait: false });
  try {
    const text = await message_of(lab.page);
    assert_tells_what_to_do(text);
    assert.equal(await lab.page.evaluate(() => self.crossOriginIsolated), false);
    assert.notEqual(await lab.page.evaluate(() => document.body.dataset.state), 'running');
    assert.equal(await lab.page.locator('#screen').isVisible(), false, 'the message takes the black canvas\'s place');
  } finally {
    await lab.context.close();
  }
});

test('without the headers the service worker adds them, after one reload', async () => {
  const context = await browser.newContext({ serviceWorkers: 'allow' });
  try {
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(String(error)));
    // Documents asked for, not load events: the worker's reload may come before the first
    // load event, which then never fires (seen on 2 busy cores).
    let loads = 0;
    page.on('request', (request) => {
      if (request.isNavigationRequest() && request.frame() === page.mainFrame()) ++loads;
    });
    await page.goto(plain.url);
    await wait_for_state(page, 'running', problems);
    assert.equal(await page.evaluate(() => self.crossOriginIsolated), true);
    assert.equal(await page.evaluate(() => typeof SharedArrayBuffer), 'function');
    assert.equal(loads, 2, 'the page and one reload');
    assert.equal(await page.locator('#no-isolation').isVisible(), false);
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
    // The next visit is isolated straight away, through the worker.
    await page.reload();
    await wait_for_state(page, 'running', problems);
    assert.equal(await page.evaluate(() => self.crossOriginIsolated), true);
    assert.equal(loads, 3);
  } finally {
    await context.close();
  }
});

test('opened as a file the page says so', async () => {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(pathToFileURL(path.join(SITE_DIR, 'index.html')).href);
    const text = await message_of(page);
    assert_tells_what_to_do(text);
    assert.match(text, /file:\/\//);
  } finally {
    await context.close();
  }
});

test('the site carries a _headers file that asks for both headers on every file', () => {
  // As such hosts read it: a path pattern at the line start, its headers indented below it.
  const rules = new Map();
  let pattern = null;
  for (const line of readFileSync(path.join(SITE_DIR, '_headers'), 'utf8').split('\n')) {
    if (/^\s*(#|$)/.test(line)) continue;
    if (!/^\s/.test(line)) {
      pattern = line.trim();
      rules.set(pattern, {});
    } else if (pattern) {
      const [name, ...value] = line.trim().split(':');
      rules.get(pattern)[name.trim()] = value.join(':').trim();
    }
  }
  assert.deepEqual(rules.get('/*'), {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
  });
});
