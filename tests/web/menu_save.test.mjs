// The system menu: a right click, F10, Shift+F10 and the Menu key open ours and never the
// browser's; the keys move in it; "Save image as..." downloads the very file that the Linux
// build saves of the same screen.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { before, test } from 'node:test';
import { click_pixel, describe, open_lab, wait_for_screen } from './support/lab_page.mjs';
import { bmp_timing_bytes, reference } from './support/reference.mjs';
import { site_and_browser } from './support/session.mjs';

const ITEMS = ['Save image as...', 'Print 2" wide...', 'Print 4.5" wide...', 'Print 7" wide...'];

const site = site_and_browser();
let lab;
before(async () => {
  await site.start();
  lab = await open_lab(site.browser, site.server.url);
  // After the page's own listeners: whether a context menu's default was prevented.
  await lab.page.evaluate(() => {
    window.lumivar_test_context_menus = [];
    window.addEventListener('contextmenu', (e) => window.lumivar_test_context_menus.push(e.defaultPrevented));
  });
});

async function menu_state(page) {
  return page.evaluate(() => {
    const menu = document.getElementById('system-menu');
    const items = [...menu.querySelectorAll('[role="menuitem"]')];
    return {
      role: menu.getAttribute('role'),
      hidden: menu.hidden,
      visible: !menu.hidden && menu.getClientRects().length > 0,
      items: items.map((i) => i.textContent.trim()),
      chosen: items.filter((i) => i.getAttribute('aria-selected') === 'true').map((i) => i.textContent.trim()),
    };
  });
}

async function close_menu(page) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('system-menu').hidden);
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running', 'Esc in the menu only closes it');
}

const OPENERS = [
  ['a right click in the canvas', (page) => click_pixel(page, 600, 600, 'right')],
  ['F10', (page) => page.keyboard.press('F10')],
  ['Shift+F10', (page) => page.keyboard.press('Shift+F10')],
  ['the Menu key', (page) => page.keyboard.press('ContextMenu')],
];

test('the system menu is closed at the start', async () => {
  const menu = await menu_state(lab.page);
  assert.equal(menu.role, 'menu');
  assert.equal(menu.hidden, true);
  assert.equal(menu.visible, false);
});

for (const [name, open] of OPENERS) {
  test(`${name} opens our menu with its four entries`, async () => {
    const page = lab.page;
    await page.evaluate(() => (window.lumivar_test_context_menus.length = 0));
    await open(page);
    await page.waitForFunction(() => !document.getElementById('system-menu').hidden);
    const menu = await menu_state(page);
    assert.equal(menu.visible, true);
    assert.deepEqual(menu.items, ITEMS);
    const context_menus = await page.evaluate(() => window.lumivar_test_context_menus);
    assert.ok(context_menus.every((prevented) => prevented), "the browser's own menu was not prevented");
    if (name === 'a right click in the canvas') assert.ok(context_menus.length > 0, 'no contextmenu event');
    await close_menu(page);
  });
}

test('Up with nothing chosen picks the last entry; Down goes round to the first; Return runs it', async () => {
  const page = lab.page;
  await click_pixel(page, 100, 600, 'right');
  await page.waitForFunction(() => !document.getElementById('system-menu').hidden);
  await page.mouse.move(2, 2);  // off the menu: nothing under the pointer
  assert.deepEqual((await menu_state(page)).chosen, []);
  await page.keyboard.press('ArrowUp');
  assert.deepEqual((await menu_state(page)).chosen, [ITEMS[3]]);
  await page.keyboard.press('ArrowUp');
  assert.deepEqual((await menu_state(page)).chosen, [ITEMS[2]]);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual((await menu_state(page)).chosen, [ITEMS[0]], 'Down from the last entry');
  await page.keyboard.press('Enter');
  await page.locator('#save-dialog').waitFor({ state: 'visible' });
  assert.ok(await page.evaluate(() => document.getElementById('system-menu').hidden), 'the menu closed');
  await page.locator('#save-dialog button', { hasText: 'Cancel' }).click();
  await page.waitForFunction(() => !document.getElementById('save-dialog').open);
});

test('Save image as... downloads the BMP that Linux saves of the same screen', async () => {
  const r = reference();
  const page = lab.page;
  assert.equal(describe(await wait_for_screen(page, r.first, r.timing)), 'the same');
  await click_pixel(page, 600, 600, 'right');
  await page.locator('#system-menu [role="menuitem"]', { hasText: 'Save image as...' }).click();
  const dialog = page.locator('#save-dialog');
  await dialog.waitFor({ state: 'visible' });
  assert.ok(await page.evaluate(() => document.getElementById('save-dialog').open));
  assert.ok(await page.locator('#save-dialog button', { hasText: 'Save' }).isVisible());
  assert.ok(await page.locator('#save-dialog button', { hasText: 'Cancel' }).isVisible());

  await page.locator('#save-name').fill('shot');
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#save-name').press('Enter')]);
  assert.equal(download.suggestedFilename(), 'shot.BMP', 'the extension rule of the desktops');
  const saved = readFileSync(await download.path());
  const expected = r.saved;
  assert.equal(saved.length, 2197050);
  assert.equal(saved.length, expected.length);
  assert.deepEqual(saved.subarray(0, 54), expected.subarray(0, 54), 'the headers');
  const timing = bmp_timing_bytes(r.timing, expected);
  let differing = 0;
  let first = -1;
  for (let i = 54; i < expected.length; ++i) {
    if (timing.has(i) || saved[i] === expected[i]) continue;
    if (differing++ === 0) first = i;
  }
  assert.equal(differing, 0, `${differing} bytes differ outside the timing cell, the first at offset ${first}`);
  assert.ok(await page.evaluate(() => !document.getElementById('save-dialog').open), 'the dialog closed');
});

test('Cancel in the save dialog saves nothing', async () => {
  const page = lab.page;
  let downloads = 0;
  page.on('download', () => ++downloads);
  await page.keyboard.press('F10');
  await page.locator('#system-menu [role="menuitem"]', { hasText: 'Save image as...' }).click();
  await page.locator('#save-dialog').waitFor({ state: 'visible' });
  await page.locator('#save-dialog button', { hasText: 'Cancel' }).click();
  await page.waitForFunction(() => !document.getElementById('save-dialog').open);
  // The program goes on: a click still redraws.
  await click_pixel(page, 832, 52);
  const r = reference();
  assert.equal(describe(await wait_for_screen(page, r.screen(1, 1), r.timing)), 'the same');
  assert.equal(downloads, 0);
  assert.deepEqual(lab.problems, []);
});
