// Esc ends the program: the page says so and offers to start it again, which brings the first
// screen back.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { click_pixel, describe, open_lab, wait_for_screen, wait_for_state } from './support/lab_page.mjs';
import { MODEL_ITEMS, reference } from './support/reference.mjs';
import { site_and_browser } from './support/session.mjs';

const site = site_and_browser();

test('Esc ends the program, and "start again" starts it afresh', async () => {
  const r = reference();
  const lab = await open_lab(site.browser, site.server.url);
  try {
    const page = lab.page;
    assert.ok(await page.locator('#ended').isHidden(), '#ended is hidden while the program runs');
    await click_pixel(page, MODEL_ITEMS[2].x + 2, MODEL_ITEMS[2].y + 2);  // " HSV "
    assert.equal(describe(await wait_for_screen(page, r.screen(1, 2), r.timing)), 'the same');

    await page.keyboard.press('Escape');
    await wait_for_state(page, 'ended', lab.problems);
    const ended = page.locator('#ended');
    await ended.waitFor({ state: 'visible' });
    assert.match(await ended.innerText(), /Lumivar has ended\./);

    await page.locator('#start-again').click();
    await wait_for_state(page, 'running', lab.problems);
    assert.ok(await ended.isHidden(), '#ended is hidden again');
    // A fresh start: picture 1 in RGB, not the HSV of before.
    assert.equal(describe(await wait_for_screen(page, r.first, r.timing)), 'the same');
    await click_pixel(page, MODEL_ITEMS[3].x + 2, MODEL_ITEMS[3].y + 2);  // the new run takes clicks
    assert.equal(describe(await wait_for_screen(page, r.screen(1, 3), r.timing)), 'the same');
    assert.deepEqual(lab.problems, []);
  } finally {
    await lab.context.close();
  }
});
