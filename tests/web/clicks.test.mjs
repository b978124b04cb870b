// Clicks land on the page pixel under the pointer wherever the canvas is shown: at half its
// size by CSS, at devicePixelRatio 2, and both at once.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { click_pixel, describe, open_lab, wait_for_one_of, wait_for_screen } from './support/lab_page.mjs';
import { MODEL_ITEMS, PICTURE_ITEMS, reference } from './support/reference.mjs';
import { site_and_browser } from './support/session.mjs';

const site = site_and_browser();

const CASES = [
  { name: 'CSS scale 0.5', scale: 0.5, deviceScaleFactor: 1 },
  { name: 'devicePixelRatio 2', scale: 1, deviceScaleFactor: 2 },
  { name: 'CSS scale 0.5 at devicePixelRatio 2', scale: 0.5, deviceScaleFactor: 2 },
];

for (const c of CASES) {
  test(`clicks hit their items with the canvas at ${c.name}`, async () => {
    const r = reference();
    const lab = await open_lab(site.browser, site.server.url, { deviceScaleFactor: c.deviceScaleFactor });
    try {
      const page = lab.page;
      await page.evaluate((scale) => {
        const canvas = document.getElementById('screen');
        canvas.style.width = `${890 * scale}px`;
        canvas.style.height = `${820 * scale}px`;
      }, c.scale);
      assert.equal(await page.evaluate(() => window.devicePixelRatio), c.deviceScaleFactor);
      const box = await page.locator('#screen').boundingBox();
      assert.ok(Math.abs(box.width - 890 * c.scale) < 0.01, `the canvas is shown ${box.width} px wide`);

      // " HSL ", then "Obraz 3": the screens of those choices.
      await click_pixel(page, MODEL_ITEMS[1].x + 2, MODEL_ITEMS[1].y + 2);
      assert.equal(describe(await wait_for_screen(page, r.screen(1, 1), r.timing)), 'the same', 'after HSL');
      await click_pixel(page, PICTURE_ITEMS[2].x + 2, PICTURE_ITEMS[2].y + 2);
      assert.equal(describe(await wait_for_screen(page, r.screen(3, 1), r.timing)), 'the same', 'after Obraz 3');

      // Three page pixels left of " HSV " is no model. Then "Obraz 1": picture 1 shows in HSL
      // if that click missed, in HSV if it hit; it cannot show before that click was handled.
      await click_pixel(page, MODEL_ITEMS[2].x - 3, MODEL_ITEMS[2].y + 2);
      await click_pixel(page, PICTURE_ITEMS[0].x + 2, PICTURE_ITEMS[0].y + 2);
      const after_miss = await wait_for_one_of(page, [r.screen(1, 1), r.screen(1, 2)], r.timing);
      assert.equal(after_miss.index, 0, after_miss.index === 1 ? 'the click left of " HSV " chose it'
                                                              : describe(after_miss.differences));
      const shown = await page.evaluate(() => document.body.dataset.state);
      assert.equal(shown, 'running');
      assert.deepEqual(lab.problems, []);
    } finally {
      await lab.context.close();
    }
  });
}
