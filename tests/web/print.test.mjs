// Printing: the print entries lay the page out for print (the heading "Lumivar" and the
// window's picture exactly 2, 4.5 or 7 inches wide, its proportions kept) and call
// window.print(), stubbed here; Chromium's PDF of the page, on A4 and on Letter, is measured.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { open_lab } from './support/lab_page.mjs';
import { placed_images } from './support/pdf.mjs';
import { site_and_browser } from './support/session.mjs';

const POINTS_PER_INCH = 72;
// The copy printed: the window's 890 x 820 client area and one column and row more.
const COPY = { width: 891, height: 821 };

const site = site_and_browser();
let lab;
before(async () => {
  await site.start();
  lab = await open_lab(site.browser, site.server.url, { stub_print: true });
});

async function print_from_menu(page, label) {
  const before = await page.evaluate(() => window.lumivar_test_prints);
  await page.keyboard.press('F10');
  await page.locator('#system-menu [role="menuitem"]', { hasText: label }).click();
  await page.waitForFunction((n) => window.lumivar_test_prints > n, before, { timeout: 10000 });
  await page.waitForFunction(() => {
    const img = document.getElementById('print-picture');
    return img && img.complete && img.naturalWidth > 0;
  });
}

for (const [label, inches] of [['Print 2" wide...', 2], ['Print 4.5" wide...', 4.5], ['Print 7" wide...', 7]]) {
  test(`${label} lays the picture out ${inches} in wide, on A4 and on Letter`, async () => {
    const page = lab.page;
    await print_from_menu(page, label);
    const layout = await page.evaluate(() => {
      const img = document.getElementById('print-picture');
      const heading = document.querySelector('#print-page h1, #print-page h2, #print-page h3, #print-page header');
      return {
        natural: { width: img.naturalWidth, height: img.naturalHeight },
        heading: heading ? heading.textContent.trim() : null,
        page_text: document.getElementById('print-page').textContent,
      };
    });
    assert.deepEqual(layout.natural, COPY, 'the picture is the copy of the window');
    assert.match(layout.page_text, /Lumivar/);
    if (layout.heading !== null) assert.equal(layout.heading, 'Lumivar');

    for (const format of ['A4', 'Letter']) {
      const pages = placed_images(await page.pdf({ format }));
      assert.equal(pages.length, 1, `${format}: one page`);
      const images = pages[0].images;
      assert.equal(images.length, 1, `${format}: one picture on the page`);
      const width = images[0].width / POINTS_PER_INCH;
      const height = images[0].height / POINTS_PER_INCH;
      assert.ok(Math.abs(width - inches) < 0.0005, `${format}: the picture is ${width.toFixed(4)} in wide`);
      // Where the window's printing puts it: 0.75 in from the printable area's left edge and
      // 1.0 in below its top (under the heading). page.pdf() adds no margins, so the printable
      // area is what the page's own print style leaves of the paper.
      const margins = await page.evaluate(() => {
        const rules = [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules]);
        const page_rules = rules.flatMap((r) => (r instanceof CSSMediaRule ? [...r.cssRules] : [r]))
          .filter((r) => r instanceof CSSPageRule);
        const PX = { px: 1, in: 96, cm: 96 / 2.54, mm: 96 / 25.4, pt: 96 / 72 };
        const px = (value) => {
          const m = /^(-?[\d.]+)([a-z]*)$/.exec(value || '0px');
          return m ? Number(m[1]) * (PX[m[2] || 'px'] ?? NaN) : NaN;
        };
        const last = page_rules[page_rules.length - 1];
        return last ? { left: px(last.style.marginLeft), top: px(last.style.marginTop) } : { left: 0, top: 0 };
      });
      const left = (images[0].left / POINTS_PER_INCH) - margins.left / 96;
      const top = ((pages[0].height - images[0].top) / POINTS_PER_INCH) - margins.top / 96;
      assert.ok(Math.abs(left - 0.75) < 0.0005, `${format}: the picture's left edge is ${left.toFixed(4)} in in`);
      assert.ok(Math.abs(top - 1.0) < 0.0005, `${format}: the picture's top is ${top.toFixed(4)} in down`);
      // The browser lays the height out in whole CSS pixels (1/96 in); the width is exact.
      const proportional = (inches * COPY.height) / COPY.width;
      assert.ok(Math.abs(height - proportional) <= 1 / 96,
                `${format}: the picture is ${height.toFixed(4)} in high, not ${proportional.toFixed(4)}`);
    }
  });
}

test('the page shows no print layout on the screen', async () => {
  const page = lab.page;
  assert.equal(await page.locator('#print-page').isVisible(), false);
  assert.equal(await page.locator('#screen').isVisible(), true);
  assert.deepEqual(lab.problems, []);
});
