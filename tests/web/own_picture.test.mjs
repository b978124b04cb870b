// A picture of the user's own, chosen with "Open a picture..." (the file input, as on a
// tablet) or dropped on the canvas, takes the place of the picture square; the channels
// follow it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { open_lab, read_canvas } from './support/lab_page.mjs';
import { site_and_browser } from './support/session.mjs';

const site = site_and_browser();

// A 24-bit BMP of one colour.
function solid_bmp(width, height, [r, g, b]) {
  const row = Math.ceil((width * 3) / 4) * 4;
  const file = Buffer.alloc(54 + row * height);
  file.write('BM', 0, 'latin1');
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(width, 18);
  file.writeInt32LE(height, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(24, 28);
  file.writeUInt32LE(row * height, 34);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) file.set([b, g, r], 54 + y * row + x * 3);
  return file;
}

function pixel(rgba, x, y) {
  const i = (y * 890 + x) * 4;
  return (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2];
}

// Whether every pixel of the 401 x 401 square at (left, top) is the colour, except a 20 x 20
// corner where a channel letter stands.
function square_is(rgba, left, top, rgb) {
  for (let y = top; y < top + 401; ++y)
    for (let x = left; x < left + 401; ++x) {
      if (x < left + 25 && y < top + 25) continue;
      if (pixel(rgba, x, y) !== rgb) return `(${x}, ${y}) is #${pixel(rgba, x, y).toString(16).padStart(6, '0')}`;
    }
  return '';
}

// Waits until the four squares show a one-colour picture in RGB and its three channels.
async function wait_for_picture(page, [r, g, b]) {
  const rgb = (r << 16) | (g << 8) | b;
  const grey = (v) => v * 0x010101;
  let verdict = 'not checked';
  for (const until = Date.now() + 10000; Date.now() < until; ) {
    const shown = await read_canvas(page);
    verdict = [square_is(shown, 5, 5, rgb), square_is(shown, 410, 5, grey(r)),
               square_is(shown, 5, 410, grey(g)), square_is(shown, 410, 410, grey(b))].join(' ').trim();
    if (verdict === '') return '';
    await page.waitForTimeout(50);
  }
  return verdict;
}

test('a picture chosen with "Open a picture..." replaces the picture square', async () => {
  const lab = await open_lab(site.browser, site.server.url);
  try {
    const page = lab.page;
    const button = page.locator('#open-picture');
    assert.equal((await button.innerText()).trim(), 'Open a picture...');
    assert.ok(await button.isVisible());
    assert.ok(await button.isEnabled(), "the button is enabled: the program takes pictures of the user's own");

    const orange = [0xff, 0x80, 0x00];
    await page.locator('#open-picture-input').setInputFiles({
      name: 'orange.bmp', mimeType: 'image/bmp', buffer: solid_bmp(64, 48, orange),
    });
    assert.equal(await wait_for_picture(page, orange), '', 'the squares show the picture and its channels');
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
    assert.deepEqual(lab.problems, []);
  } finally {
    await lab.context.close();
  }
});

test('a picture file dropped on the canvas replaces the picture square', async () => {
  const lab = await open_lab(site.browser, site.server.url);
  try {
    const page = lab.page;
    const teal = [0x00, 0x80, 0x80];
    const bytes = [...solid_bmp(30, 20, teal)];
    await page.evaluate((data) => {
      const canvas = document.getElementById('screen');
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'teal.bmp', { type: 'image/bmp' }));
      const box = canvas.getBoundingClientRect();
      const at = { clientX: box.left + box.width / 3, clientY: box.top + box.height / 3 };
      for (const type of ['dragenter', 'dragover', 'drop'])
        canvas.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer, ...at }));
    }, bytes);
    assert.equal(await wait_for_picture(page, teal), '', 'the squares show the dropped picture and its channels');
    assert.deepEqual(lab.problems, []);
  } finally {
    await lab.context.close();
  }
});
