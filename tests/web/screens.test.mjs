// The page shows exactly the Linux headless screen: the first screen, then every model on
// every sample picture, chosen by clicks on the canvas; the timing cell aside.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { click_pixel, describe, open_lab, wait_for_screen } from './support/lab_page.mjs';
import { MODEL_ITEMS, MODEL_NAMES, PICTURE_ITEMS, reference } from './support/reference.mjs';
import { site_and_browser } from './support/session.mjs';

const site = site_and_browser();
let lab;
before(async () => {
  await site.start();
  lab = await open_lab(site.browser, site.server.url);
});

test('the first screen is picture 1 in RGB, as on Linux', async () => {
  const r = reference();
  assert.equal(describe(await wait_for_screen(lab.page, r.first, r.timing)), 'the same');
});

test('every model on every picture is the Linux screen, pixel for pixel', async () => {
  const r = reference();
  for (let picture = 1; picture <= 3; ++picture) {
    const p = PICTURE_ITEMS[picture - 1];
    await click_pixel(lab.page, p.x + 2, p.y + 2);
    for (let model = 0; model < 4; ++model) {
      const m = MODEL_ITEMS[model];
      await click_pixel(lab.page, m.x + 2, m.y + 2);
      const shown = await wait_for_screen(lab.page, r.screen(picture, model), r.timing);
      assert.equal(describe(shown), 'the same', `picture ${picture}, ${MODEL_NAMES[model]}`);
    }
  }
  assert.deepEqual(lab.problems, []);
});
