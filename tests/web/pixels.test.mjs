// The canvas, pixel for pixel, against glyphs rasterised here from the font
// (font_glyphs.py), apart from the page's own bitmaps: the title screen as
// drawn and as shown at device pixel ratios 1 and 2, every glyph in the 16
// colours, and the whole device pixels of the scale at 1.25 and 1.5.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {join} from 'node:path';
import {after, test} from 'node:test';
import {fileURLToPath, pathToFileURL} from 'node:url';

import {launch, openSite, serve, site, skipUnlessBrowser} from './browser.mjs';
import {decodePng} from './png.mjs';

skipUnlessBrowser();

const rasteriser = fileURLToPath(new URL('font_glyphs.py', import.meta.url));
const made = spawnSync(process.env.QVU_PYTHON || 'python3', [rasteriser, process.env.QVU_GLYPH_FONT],
                       {encoding: 'utf8', maxBuffer: 1 << 24});
assert.equal(made.status, 0, made.stderr);
const glyphs = JSON.parse(made.stdout);

// The PC's text colours as the VGA's palette gives them.
const Colours = [
  [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170], [170, 85, 0],
  [170, 170, 170], [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255], [255, 85, 85],
  [255, 85, 255], [255, 255, 85], [255, 255, 255],
];
// The cursor's scan lines in a cell of 16: underline 13-14, half block 8-15.
const CursorLines = {1: [13, 14], 2: [8, 15]};

// The 80 x 25 cells as they should look, each glyph pixel scale x scale.
function expectedImage(cells, scale, cursor = null) {
  const width = 720 * scale, height = 400 * scale;
  const out = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const gx = Math.floor(x / scale), gy = Math.floor(y / scale);
      const column = Math.floor(gx / 9), row = Math.floor(gy / 16);
      const cell = (row * 80 + column) * 2;
      const attribute = cells[cell + 1];
      let on = (glyphs[cells[cell]][gy % 16] >> (8 - (gx % 9))) & 1;
      if (cursor && cursor.column === column + 1 && cursor.row === row + 1) {
        const [first, last] = CursorLines[cursor.shape];
        if (gy % 16 >= first && gy % 16 <= last) on = 1;
      }
      const [r, g, b] = Colours[on ? attribute & 0x0f : (attribute >> 4) & 0x07];
      out.set([r, g, b, 255], (y * width + x) * 4);
    }
  }
  return out;
}

// Where the two images first differ, by cell and glyph pixel; null if nowhere.
function firstDifference(actual, expected, width, scale) {
  for (let i = 0; i < expected.length; i += 4) {
    if (actual[i] !== expected[i] || actual[i + 1] !== expected[i + 1] ||
        actual[i + 2] !== expected[i + 2]) {
      const x = (i / 4) % width, y = Math.floor(i / 4 / width);
      return `device pixel (${x}, ${y}), in the cell of row ${Math.floor(y / scale / 16) + 1} ` +
             `column ${Math.floor(x / scale / 9) + 1}: shown ${actual.subarray(i, i + 3).join(',')}, ` +
             `expected ${expected.subarray(i, i + 3).join(',')}`;
    }
  }
  return null;
}

// The canvas's own pixels, losslessly.
async function canvasPixels(page, selector) {
  const url = await page.$eval(selector, (canvas) => canvas.toDataURL('image/png'));
  return decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

// What the screen shows of the element, in device pixels.
async function shownPixels(page, selector) {
  const box = await page.$eval(selector, (element) => {
    const rect = element.getBoundingClientRect();
    return {x: rect.left, y: rect.top, width: rect.width, height: rect.height};
  });
  return decodePng(Buffer.from(await page.screenshot({clip: box, type: 'png'})));
}

const server = await serve(site);
const browser = await launch();
after(async () => {
  await browser.close();
  server.close();
});

for (const ratio of [1, 2]) {
  test(`the title screen at device pixel ratio ${ratio}, drawn and shown`, async () => {
    const {page, errors} = await openSite(browser, server.url,
                                          {width: 1000, height: 760, deviceScaleFactor: ratio});
    const cells = await page.evaluate(() => window.qvuTest.cells());
    assert.equal(await page.evaluate(() => window.qvuTest.scale()), ratio);
    const expected = expectedImage(cells, ratio);
    for (const [what, image] of [['drawn', await canvasPixels(page, '#screen')],
                                 ['shown', await shownPixels(page, '#screen')]]) {
      assert.deepEqual([image.width, image.height], [720 * ratio, 400 * ratio], what);
      assert.equal(firstDifference(image.pixels, expected, image.width, ratio), null, what);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test('every glyph in every colour, and the two cursors, at scales 1 and 3', async () => {
  const page = await browser.newPage();
  await page.goto(`${server.url}licence.html`);
  await page.addScriptTag({url: `${server.url}screen_canvas.js`});
  // 2,000 cells: every attribute byte (blink bit too, which shows nothing),
  // every character, not in step with each other.
  const cells = Array.from({length: 4000}, (_, i) => (i % 2 ? (i >> 1) % 256 : ((i >> 1) * 7) % 256));
  for (const [scale, cursor] of [[1, {column: 3, row: 2, shape: 1}], [3, {column: 80, row: 25, shape: 2}]]) {
    await page.evaluate(async (cellList, s, c) => {
      const buffer = await (await fetch('glyphs.bin')).arrayBuffer();
      let canvas = document.getElementById('pattern');
      if (!canvas) {
        canvas = document.createElement('canvas');
        canvas.id = 'pattern';
        document.body.append(canvas);
      }
      const screen = new QvuScreenCanvas.ScreenCanvas(canvas, QvuScreenCanvas.parseGlyphs(buffer));
      screen.setScale(s);
      screen.draw(new Uint8Array(cellList), 1, 1, 0);
      screen.draw(new Uint8Array(cellList), c.column, c.row, c.shape);
    }, cells, scale, cursor);
    const image = await canvasPixels(page, '#pattern');
    assert.equal(firstDifference(image.pixels, expectedImage(cells, scale, cursor), image.width, scale),
                 null, `scale ${scale}`);
  }
  await page.close();
});

// The viewports and the whole number of device pixels per glyph pixel that
// fits each: 720 x 400 device pixels and more, never resampled.
for (const [ratio, width, height, scale] of [[1.25, 1000, 760, 1], [1.5, 900, 700, 1],
                                             [1.5, 1100, 900, 2], [1.25, 1300, 1000, 2]]) {
  test(`at device pixel ratio ${ratio} in ${width} x ${height}, ${scale} device pixels a pixel`,
       async () => {
    const {page} = await openSite(browser, server.url, {width, height, deviceScaleFactor: ratio});
    assert.equal(await page.evaluate(() => window.qvuTest.scale()), scale);
    const placed = await page.$eval('#screen', (canvas) => {
      const rect = canvas.getBoundingClientRect();
      const r = window.devicePixelRatio;
      return {width: canvas.width, height: canvas.height, shownWidth: rect.width * r,
              shownHeight: rect.height * r, left: rect.left * r, top: rect.top * r};
    });
    assert.deepEqual([placed.width, placed.height], [720 * scale, 400 * scale]);
    // Layout keeps sizes in 64ths of a CSS pixel: within that, the canvas
    // takes as many device pixels as it has, from a whole one on.
    const layoutUnit = ratio / 64;
    assert.ok(Math.abs(placed.shownWidth - placed.width) < layoutUnit, `width ${placed.shownWidth}`);
    assert.ok(Math.abs(placed.shownHeight - placed.height) < layoutUnit, `height ${placed.shownHeight}`);
    for (const key of ['left', 'top']) {
      assert.ok(Math.abs(placed[key] - Math.round(placed[key])) < layoutUnit, `${key} ${placed[key]}`);
    }
    const cells = await page.evaluate(() => window.qvuTest.cells());
    const shown = await shownPixels(page, '#screen');
    assert.equal(firstDifference(shown.pixels, expectedImage(cells, scale), shown.width, scale), null);
    await page.close();
  });
}

test('a page opened as a file says to serve it', async () => {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(site, 'index.html')).href);
  assert.equal(await page.$eval('#file-url', (element) => element.hidden), false);
  assert.match(await page.$eval('#file-url', (element) => element.textContent), /http\.server/);
  assert.equal(await page.$eval('#screen-box', (element) => element.hidden), true);
  await page.close();
});
